#pragma once
// The process-wide cache of decoded editor images, keyed by image ID and
// guarded by one global lock. Each image is decoded once per process; its
// pixels live until the module unloads.
#include <string>
#include <vector>

struct DecodedImage
{
  std::vector<unsigned int> pixels; // premultiplied ARGB, native order, w * h
  int w = 0;
  int h = 0;
};

// The cached image of id, decoding it on first use; null when it cannot be
// found or decoded (nothing is cached then, so a later call tries again).
// module: the module handle the editor was given (Windows), else null.
const DecodedImage* FindOrDecodeImage(int id, const char* name, void* module = nullptr);
void SetImageSearchPath(const char* path);
int ImageDecodeCount();

// Platform part: the encoded bytes of image id / name from the module itself.
// Linux and macOS builds made here read Contents/Resources/<basename> of the
// bundle holding this module; the Windows deliverable reads its "PNG"
// resources by ID through the module handle it is given. When this fails,
// the cache tries <search path>/<basename>.
bool ReadModuleImageBytes(int id, const char* name, void* module, std::vector<unsigned char>& out);

// Helpers for the platform parts.
const char* ImageBaseName(const char* name); // after the last '/' or '\\'
bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& out);

// PNG bytes to premultiplied ARGB.
bool DecodePNG(const std::vector<unsigned char>& bytes, DecodedImage& out);
