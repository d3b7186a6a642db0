/*
 * Loads PNG images by ID into a process-wide cache of premultiplied ARGB pixels. FindOrDecodeImage
 * works under one lock: a cached ID returns at once. On a miss it reads the bytes from the
 * module's resources, or else from the search path by the name's base name, decodes them with
 * DecodePNG and stores the result under the ID. A failed read or decode stores nothing, so a later
 * call tries again.
 */
#include "ImageCache.h"

#include <png.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace {
// Function-local statics are built on first use, whatever the order in which other static objects
// start up.
std::mutex& CacheLock()
{
  static std::mutex m;
  return m;
}
std::map<int, std::unique_ptr<DecodedImage>>& Cache()
{
  static std::map<int, std::unique_ptr<DecodedImage>> cache;
  return cache;
}
std::string& SearchPath()
{
  static std::string path;
  return path;
}
// Counts successful decodes only; cache hits leave it unchanged.
std::atomic<int> gDecodeCount{0};


} // namespace

const char* ImageBaseName(const char* name)
{
  const char* slash = std::strrchr(name, '/');
  const char* bslash = std::strrchr(name, '\\');
  // The later of the two separators wins, so both "a\b/c.png" and "a/b\c.png" give "c.png".
  if (bslash && (!slash || bslash > slash)) slash = bslash;
  return slash ? slash + 1 : name;
}

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& out)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  // An empty file fails just as a read error does.
  return ok && !out.empty();
}

void SetImageSearchPath(const char* path)
{
  std::lock_guard<std::mutex> lock(CacheLock());
  SearchPath() = path ? path : "";
}

int ImageDecodeCount()
{
  return gDecodeCount.load();
}

const DecodedImage* FindOrDecodeImage(int id, const char* name, void* module)
{
  // The lock stays held through reading and decoding, so two threads asking for the same ID decode
  // it only once.
  std::lock_guard<std::mutex> lock(CacheLock());
  auto it = Cache().find(id);
  if (it != Cache().end()) return it->second.get();

  std::vector<unsigned char> bytes;
  if (!name) name = "";
  // With search path "/img" and name "res/knob.png", the fallback reads "/img/knob.png".
  const bool found = ReadModuleImageBytes(id, name, module, bytes) ||
                     (!SearchPath().empty() && ReadFileBytes(SearchPath() + "/" + ImageBaseName(name), bytes));
  if (!found) return nullptr;
  auto img = std::make_unique<DecodedImage>();
  if (!DecodePNG(bytes, *img)) return nullptr;
  gDecodeCount.fetch_add(1);
  const DecodedImage* result = img.get();
  Cache()[id] = std::move(img);
  return result;
}

#if defined(_WIN32)
// The Windows loader ("PNG" resources by ID through the module handle) lives
// with the Windows window in framework/IGraphicsWin.
#else
bool ReadModuleImageBytes(int, const char* name, void*, std::vector<unsigned char>& out)
{
  const char* base = ImageBaseName(name);
  // The module's own bundle: <bundle>/Contents/<arch>/<module>.so ->
  // <bundle>/Contents/Resources/<base>.
  Dl_info info;
  // dladdr on one of this library's own functions yields the path of the shared object that holds
  // it.
  if (dladdr(reinterpret_cast<void*>(&ReadModuleImageBytes), &info) && info.dli_fname)
  {
    std::string path = info.dli_fname;
    size_t cut = path.rfind('/');
    if (cut != std::string::npos)
    {
      path.resize(cut); // .../Contents/<arch>
      cut = path.rfind('/');
      if (cut != std::string::npos)
      {
        path.resize(cut); // .../Contents
        if (ReadFileBytes(path + "/Resources/" + base, out)) return true;
      }
    }
  }
  return false;
}
#endif

bool DecodePNG(const std::vector<unsigned char>& bytes, DecodedImage& out)
{
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_BGRA; // 8-bit, not premultiplied
  const size_t w = image.width, h = image.height;
  // The size limits are checked before the pixel buffer is allocated.
  if (w == 0 || h == 0 || w > 16384 || h > 65536)
  {
    png_image_free(&image);
    return false;
  }
  std::vector<unsigned char> raw(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, raw.data(), 0, nullptr))
  {
    png_image_free(&image);
    return false;
  }
  out.w = static_cast<int>(w);
  out.h = static_cast<int>(h);
  out.pixels.resize(w * h);
  for (size_t i = 0; i < w * h; ++i)
  {
    const unsigned b = raw[i * 4], g = raw[i * 4 + 1], r = raw[i * 4 + 2], a = raw[i * 4 + 3];
    // Rounds to nearest: r = 200 and a = 128 give (25600 + 127) / 255 = 100.
    const unsigned pr = (r * a + 127) / 255, pg = (g * a + 127) / 255, pb = (b * a + 127) / 255;
    out.pixels[i] = (a << 24) | (pr << 16) | (pg << 8) | pb;
  }
  return true;
}
