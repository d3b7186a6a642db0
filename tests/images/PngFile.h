#pragma once
// Reads a PNG with libpng as it is stored: the header facts plus, for 8-bit
// RGBA images, the pixels.

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
  int r, g, b, a;
};

struct PngFile {
  bool ok = false;
  std::string error;
  uint32_t width = 0;
  uint32_t height = 0;
  int colorType = -1;
  int bitDepth = 0;
  int interlace = -1;
  std::vector<uint8_t> rgba;  // filled only for 8-bit RGBA

  Rgba At(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
  }
};

PngFile ReadPng(const std::string& path);

// Reads a whole file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::string& path);
