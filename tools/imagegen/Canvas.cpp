/*
 * Implements the cairo drawing helpers and PNG output. Each filmstrip frame is drawn on one reused
 * frame-sized surface, cleared first, and its rows are copied into one contiguous premultiplied
 * ARGB buffer. WritePng then unpremultiplies those words to straight RGBA, hands libpng one
 * pointer per row, and writes a ".tmp" file that is renamed into place only on success. The text
 * helpers select the font and measure the text; tracked fonts are measured and drawn one UTF-8
 * character at a time. RoundedRect and DialArc only build paths, so callers set the source and
 * then fill or stroke.
 */
#include "Canvas.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace imagegen {

void SetColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

Surface MakeSurface(int w, int h) {
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
}

Context MakeContext(cairo_surface_t* s) {
  Context cr(cairo_create(s));
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_subpixel_order(opts, CAIRO_SUBPIXEL_ORDER_RGB);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
  // cairo_set_font_options copies the options into the context, so they can be destroyed right
  // after.
  cairo_set_font_options(cr.get(), opts);
  cairo_font_options_destroy(opts);
  return cr;
}

Image DrawFilmstrip(int frameW, int frameH, int frames,
                    const std::function<void(cairo_t*, int frame)>& drawFrame) {
  Image image;
  image.width = frameW;
  image.height = frameH * frames;
  // The size is computed in size_t so a tall strip cannot overflow int; 8 by 424 with 100 frames
  // gives 339200 words.
  image.argb.assign(size_t(image.width) * image.height, 0u);

  Surface s = MakeSurface(frameW, frameH);
  for (int k = 1; k <= frames; ++k) {
    {
      // The context lives only in this block, so it is destroyed before the surface is flushed and
      // read. The CLEAR paint wipes the previous frame's pixels, and OVER is restored before the
      // callback draws.
      Context cr = MakeContext(s.get());
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
      cairo_paint(cr.get());
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
      drawFrame(cr.get(), k);
    }
    cairo_surface_flush(s.get());
    // A failed surface yields an empty Image, which WritePng rejects because its width is 0.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return Image{};
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < frameH; ++y) {
      // Rows are copied one at a time because the stride may exceed frameW * 4. With frameH 424,
      // row y of frame 3 lands at word (2 * 424 + y) * frameW.
      const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
      std::copy(row, row + frameW, image.argb.begin() + (size_t(k - 1) * frameH + y) * frameW);
    }
  }
  return image;
}

namespace {

void SelectFont(cairo_t* cr, const Font& font) {
  // "Arial" through fontconfig: metric-compatible Liberation Sans on Debian.
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font.size);
}

// Splits UTF-8 text into its characters, for tracked drawing.
template <typename F>
void ForEachChar(const std::string& text, F f) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    // A sequence cut off by the end of the string is clamped to the bytes that remain.
    if (i + len > text.size()) len = text.size() - i;
    f(text.substr(i, len));
    i += len;
  }
}

}  // namespace

double TextWidth(cairo_t* cr, const std::string& text, const Font& font) {
  SelectFont(cr, font);
  if (font.tracking == 0.0) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    return e.x_advance;
  }
  double w = 0.0;
  int n = 0;
  ForEachChar(text, [&](const std::string& ch) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, ch.c_str(), &e);
    w += e.x_advance;
    ++n;
  });
  // Tracking falls only between characters, so there are n - 1 gaps. Advances 5, 6 and 5 with
  // tracking 1.4 give 16 + 2.8 = 18.8. Empty text gives 0.
  return n > 0 ? w + font.tracking * (n - 1) : 0.0;
}

void DrawText(cairo_t* cr, const std::string& text, double x, double cy, Align align,
              const Font& font, Rgb colour, double alpha) {
  const double w = TextWidth(cr, text, font);  // also selects the font
  cairo_text_extents_t cap;
  cairo_text_extents(cr, "H", &cap);
  // y_bearing is negative above the baseline, so negating it gives the height of "H".
  const double capHeight = -cap.y_bearing;

  double left = x;
  if (align == Align::Centre) left = x - w / 2.0;
  if (align == Align::Right) left = x - w;
  left = std::round(left);
  // With cy 10 and a cap height of 8, the baseline is round(14) = 14.
  const double baseline = std::round(cy + capHeight / 2.0);

  SetColour(cr, colour, alpha);
  if (font.tracking == 0.0) {
    cairo_move_to(cr, left, baseline);
    cairo_show_text(cr, text.c_str());
    return;
  }
  double pen = left;
  ForEachChar(text, [&](const std::string& ch) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, ch.c_str(), &e);
    cairo_move_to(cr, std::round(pen), baseline);
    cairo_show_text(cr, ch.c_str());
    // The pen accumulates unrounded advances; only each glyph's origin is rounded, so rounding
    // errors do not build up.
    pen += e.x_advance + font.tracking;
  });
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // The radius is capped at half the shorter side, so w 20, h 6, radius 4 gives r 3. The corners
  // are traced clockwise, starting at the top right.
  const double r = std::fmin(radius, std::fmin(w, h) / 2.0);
  const double deg = M_PI / 180.0;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -90 * deg, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, 90 * deg);
  cairo_arc(cr, x + r, y + h - r, r, 90 * deg, 180 * deg);
  cairo_arc(cr, x + r, y + r, r, 180 * deg, 270 * deg);
  cairo_close_path(cr);
}

void DialArc(cairo_t* cr, double cx, double cy, double radius, double fromDeg, double toDeg) {
  // Cairo measures angles from the positive x axis, clockwise on screen; the
  // dial measures from the top, so both are shifted by a quarter turn.
  const double deg = M_PI / 180.0;
  cairo_new_sub_path(cr);
  // A dial angle of -135 becomes -225 degrees for cairo, and 0 becomes -90, which is straight up.
  cairo_arc(cr, cx, cy, radius, (fromDeg - 90.0) * deg, (toDeg - 90.0) * deg);
}

namespace {

// Straight 8-bit RGBA from one premultiplied ARGB word, rounding to nearest.
void Unpremultiply(uint32_t p, unsigned char* out) {
  const unsigned a = p >> 24;
  if (a == 0) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  const unsigned ch[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
  // Adding a / 2 rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 = 128.
  for (int i = 0; i < 3; ++i) out[i] = static_cast<unsigned char>((ch[i] * 255 + a / 2) / a);
  out[3] = static_cast<unsigned char>(a);
}

struct PngWriteError {
  std::string message;
};

void OnPngError(png_structp png, png_const_charp msg) {
  // The error pointer is the PngWriteError given to png_create_write_struct. png_longjmp returns
  // control to the setjmp in WritePngFile.
  auto* err = static_cast<PngWriteError*>(png_get_error_ptr(png));
  err->message = msg ? msg : "libpng error";
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything that a longjmp may skip over lives outside this function.
bool WritePngFile(FILE* f, const Image& image, const std::vector<png_bytep>& rows,
                  PngWriteError& err) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, OnPngError, OnPngWarning);
  if (!png) {
    err.message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero after OnPngError jumps back, and then the message that was stored is
  // kept. A null info leaves the message empty, so it reads "out of memory".
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (err.message.empty()) err.message = "out of memory";
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // libpng takes non-const row pointers, although it only reads the rows.
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string WritePng(const Image& image, const std::string& path) {
  // This rejects an empty or inconsistent image, such as the Image{} returned by a failed
  // DrawFilmstrip.
  if (image.width <= 0 || image.height <= 0 ||
      image.argb.size() != size_t(image.width) * image.height)
    return "drawing " + path + " failed";

  std::vector<unsigned char> rgba(image.argb.size() * 4);
  for (size_t i = 0; i < image.argb.size(); ++i) Unpremultiply(image.argb[i], &rgba[i * 4]);
  std::vector<png_bytep> rows(size_t(image.height));
  // The row pointers point into rgba, which must stay alive and unresized until the write ends.
  for (int y = 0; y < image.height; ++y) rows[y] = &rgba[size_t(y) * image.width * 4];

  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return "cannot write " + tmp + ": " + std::strerror(errno);
  PngWriteError err;
  const bool written = WritePngFile(f, image, rows, err);
  // fclose is checked separately because buffered data can still fail to reach the file on close.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::remove(tmp.c_str());
    return "cannot write " + tmp + ": " + (written ? std::string("close failed") : err.message);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    // errno is saved before remove, which may overwrite it.
    const std::string why = std::strerror(errno);
    std::remove(tmp.c_str());
    return "cannot rename " + tmp + " to " + path + ": " + why;
  }
  return std::string();
}

}  // namespace imagegen
