// ol_imagegen <outdir>: draws the editor's nine images and writes them as
// RGBA PNG files into <outdir>, creating the folder when it is missing.
// Exits 0 when every image was written, 1 on any failure, 2 on bad usage.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "EditorImages.h"

namespace {

// mkdir -p: creates every missing folder of the path.
bool MakeDirs(const std::string& path, std::string& error) {
  std::string partial;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    partial = path.substr(0, next);
    pos = next + 1;
    if (partial.empty()) continue;  // leading slash
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
      error = "cannot create " + partial + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = path + " is not a folder";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: %s <output folder>\n", argc > 0 ? argv[0] : "ol_imagegen");
    return 2;
  }
  std::string dir = argv[1];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();

  std::string error;
  if (!MakeDirs(dir, error)) {
    std::fprintf(stderr, "ol_imagegen: %s\n", error.c_str());
    return 1;
  }

  for (const imagegen::EditorImage& image : imagegen::EditorImages()) {
    const imagegen::Image drawn = image.draw();
    const int w = drawn.width;
    const int h = drawn.height;
    if (w != image.width || h != image.frameHeight * image.frames) {
      std::fprintf(stderr, "ol_imagegen: %s drawn at %dx%d, expected %dx%d\n",
                   image.fileName.c_str(), w, h, image.width, image.frameHeight * image.frames);
      return 1;
    }
    error = imagegen::WritePng(drawn, dir + "/" + image.fileName);
    if (!error.empty()) {
      std::fprintf(stderr, "ol_imagegen: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
