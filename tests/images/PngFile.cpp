/*
 * ReadPng opens the file and hands it to Decode, which drives libpng. Decode always copies the
 * header fields into the PngFile, but reads pixels only for 8-bit, non-interlaced RGBA. A libpng
 * error goes to OnError, which stores the message in the result's error string and jumps back to
 * Decode's setjmp. Decode then frees the libpng structs and returns false. ReadBytes reads a
 * file's raw bytes and does not use libpng.
 */
#include "PngFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// The error pointer is the address of out.error that Decode registers, so the message ends up in
// the returned PngFile. png_longjmp does not return.
void OnError(png_structp png, png_const_charp msg) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = msg ? msg : "libpng error";
  png_longjmp(png, 1);
}
// An empty handler drops warnings, and decoding carries on.
void OnWarning(png_structp, png_const_charp) {}

// Kept apart from ReadPng so nothing with a destructor lives across setjmp.
bool Decode(FILE* f, PngFile& out, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out.error, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns zero on the first pass. It returns nonzero only after OnError has jumped back,
  // and then out.error already holds the message.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.colorType = png_get_color_type(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  out.interlace = png_get_interlace_type(png, info);
  // Any other format still returns true, with the header fields filled and rgba left empty.
  if (out.colorType == PNG_COLOR_TYPE_RGB_ALPHA && out.bitDepth == 8 &&
      out.interlace == PNG_INTERLACE_NONE) {
    out.rgba.resize(size_t(out.width) * out.height * 4);
    rows.resize(out.height);
    // Each row pointer points into rgba at byte y*width*4. For example, with width 3, row 1 starts
    // at byte 12.
    for (uint32_t y = 0; y < out.height; ++y) rows[y] = &out.rgba[size_t(y) * out.width * 4];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

PngFile ReadPng(const std::string& path) {
  PngFile out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    out.error = "cannot open " + path;
    return out;
  }
  std::vector<png_bytep> rows;
  // ok stays false when the open above fails, and also when Decode returns false.
  out.ok = Decode(f, out, rows);
  std::fclose(f);
  return out;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // If the file cannot be opened, the begin iterator already equals the end iterator, so the
  // vector is empty.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
