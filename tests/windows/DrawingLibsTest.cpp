// The cross-built drawing libraries as the Windows deliverable links them:
// cairo over pixman draws into an image surface and a GDI device context,
// writes PNG through libpng and zlib, and libpng reads it back. Runs under Wine.
#include <cairo-win32.h>
#include <cairo.h>
#include <png.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgba
{
  uint8_t r, g, b, a;
};

// Reads an 8-bit RGBA PNG with libpng's simplified API.
bool ReadPng(const std::string& path, int& w, int& h, std::vector<Rgba>& pixels)
{
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str()))
    return false;
  img.format = PNG_FORMAT_RGBA;
  w = static_cast<int>(img.width);
  h = static_cast<int>(img.height);
  pixels.resize(static_cast<size_t>(w) * h);
  const bool ok = png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

// A temporary file name in Wine's temp folder.
std::string TempPngPath(const char* stem)
{
  char dir[MAX_PATH];
  const DWORD n = GetTempPathA(MAX_PATH, dir);
  std::string p = (n > 0 && n < MAX_PATH) ? std::string(dir) : std::string(".\\");
  return p + stem + "-" + std::to_string(GetCurrentProcessId()) + ".png";
}

// Two filled rectangles and a half-transparent overlay: opaque fills, blending
// through pixman and the alpha channel all reach the file.
void DrawScene(cairo_t* cr)
{
  cairo_set_source_rgb(cr, 1.0, 0.0, 0.0);
  cairo_rectangle(cr, 0, 0, 32, 32);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 1.0);
  cairo_rectangle(cr, 32, 0, 32, 32);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0.0, 1.0, 0.0, 0.5);
  cairo_rectangle(cr, 16, 8, 32, 16);
  cairo_fill(cr);
}

} // namespace

TEST(DrawingLibs, ImageSurfaceRoundTripsThroughPng)
{
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 32);
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  cairo_t* cr = cairo_create(s);
  DrawScene(cr);
  ASSERT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);

  const std::string path = TempPngPath("ol-drawing-libs");
  ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);

  int w = 0, h = 0;
  std::vector<Rgba> px;
  ASSERT_TRUE(ReadPng(path, w, h, px));
  std::remove(path.c_str());
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 32);

  struct Case
  {
    int x, y;
    Rgba want;
  };
  // Green at half alpha over red gives (127|128, 127|128, 0); over blue (0, 127|128, 127|128).
  const Case cases[] = {
      {2, 2, {255, 0, 0, 255}},   // red, outside the overlay
      {60, 30, {0, 0, 255, 255}}, // blue, outside the overlay
      {20, 12, {127, 128, 0, 255}},
      {40, 12, {0, 128, 127, 255}},
  };
  for (const Case& c : cases)
  {
    const Rgba got = px[static_cast<size_t>(c.y) * w + c.x];
    SCOPED_TRACE(testing::Message() << "pixel (" << c.x << ", " << c.y << ")");
    EXPECT_NEAR(got.r, c.want.r, 1);
    EXPECT_NEAR(got.g, c.want.g, 1);
    EXPECT_NEAR(got.b, c.want.b, 1);
    EXPECT_EQ(got.a, c.want.a);
  }
}

TEST(DrawingLibs, ReadingAMissingOrCorruptPngFails)
{
  int w = 0, h = 0;
  std::vector<Rgba> px;
  EXPECT_FALSE(ReadPng("C:\\no\\such\\file.png", w, h, px));

  const std::string path = TempPngPath("ol-corrupt");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const unsigned char sig[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2};
  std::fwrite(sig, 1, sizeof sig, f);
  std::fclose(f);
  EXPECT_FALSE(ReadPng(path, w, h, px));
  std::remove(path.c_str());

  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_NE(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
}

// The Win32 surface on a DIB section: cairo draws through GDI's DC, and the
// pixels land in the DIB's memory (BGRA, top-down).
TEST(DrawingLibs, Win32SurfaceDrawsIntoADibSection)
{
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(dc, nullptr);

  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 64;
  bi.bmiHeader.biHeight = -32; // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HGDIOBJ old = SelectObject(dc, dib);

  cairo_surface_t* s = cairo_win32_surface_create(dc);
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  cairo_t* cr = cairo_create(s);
  DrawScene(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  GdiFlush();

  const uint32_t* p = static_cast<const uint32_t*>(bits);
  EXPECT_EQ(p[2 * 64 + 2] & 0xFFFFFFu, 0xFF0000u);  // red
  EXPECT_EQ(p[30 * 64 + 60] & 0xFFFFFFu, 0x0000FFu); // blue
  const uint32_t mixed = p[12 * 64 + 20];
  EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 127, 1);
  EXPECT_NEAR(static_cast<int>((mixed >> 8) & 0xFF), 128, 1);
  EXPECT_EQ(mixed & 0xFF, 0u);

  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}

// Text through the toy font API, which on Windows goes to GDI's fonts: some
// face is found for "Arial" (the face itself or the system's substitute) and
// its glyphs leave ink.
TEST(DrawingLibs, ToyFontTextLeavesInk)
{
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 20);
  cairo_t* cr = cairo_create(s);
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  cairo_text_extents_t ext{};
  cairo_text_extents(cr, "V. 1.2.1", &ext);
  EXPECT_GT(ext.width, 10.0);
  EXPECT_LT(ext.width, 80.0);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, 2, 14);
  cairo_show_text(cr, "V. 1.2.1");
  ASSERT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int inked = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x)
      if (data[y * stride + x * 4 + 3] != 0)
        ++inked;
  EXPECT_GT(inked, 20);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
