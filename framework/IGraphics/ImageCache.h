#pragma once
// The process-wide cache of decoded editor images, keyed by image ID and
// guarded by one global lock. Each image is decoded once per process; its
// pixels live until the module unloads.
#include <vector>

struct DecodedImage
{
  std::vector<unsigned int> pixels; // premultiplied ARGB, native order, w * h
  int w = 0;
  int h = 0;
};

// The cached image of id, decoding it on first use; null when it cannot be
// found or decoded (nothing is cached then, so a later call tries again).
const DecodedImage* FindOrDecodeImage(int id, const char* name);
void SetImageSearchPath(const char* path);
int ImageDecodeCount();

// Platform part: the encoded bytes of image id / name. On Linux and macOS
// builds made here: Contents/Resources/<basename> of the bundle holding this
// module, then the search path. (The Windows deliverable reads its "PNG"
// resources by ID through the module handle instead.)
bool ReadImageBytes(int id, const char* name, const char* searchPath, std::vector<unsigned char>& out);

// PNG bytes to premultiplied ARGB.
bool DecodePNG(const std::vector<unsigned char>& bytes, DecodedImage& out);
