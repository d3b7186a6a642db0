#pragma once
// Small drawing helpers on top of cairo for the editor image generator:
// colours, owned surfaces, filmstrips, pixel-aligned text and PNG output.

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace imagegen {

struct Rgb {
  double r, g, b;
};

// 8-bit components, as designers write them.
constexpr Rgb Rgb8(int r, int g, int b) { return Rgb{r / 255.0, g / 255.0, b / 255.0}; }

// Scales a colour towards black (f < 1) or keeps it (f = 1).
constexpr Rgb Scaled(Rgb c, double f) { return Rgb{c.r * f, c.g * f, c.b * f}; }

// Linear mix: t = 0 gives a, t = 1 gives b.
constexpr Rgb Mix(Rgb a, Rgb b, double t) {
  return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0);

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// A transparent ARGB32 surface of w by h pixels.
Surface MakeSurface(int w, int h);

// A context on the surface with the font options every image shares, so text
// renders the same whatever the desktop's fontconfig preferences say.
Context MakeContext(cairo_surface_t* s);

// Pixels of a finished image: premultiplied ARGB words as cairo draws them,
// row after row without padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

// Draws a vertical filmstrip: frame k (1..frames) of frameW by frameH pixels
// lies at y = (k - 1) * frameH. Each frame is drawn on a surface of its own
// (a cairo image surface holds at most 32767 rows, fewer than the longest
// strip), so nothing drawn for one frame can leak into its neighbours.
Image DrawFilmstrip(int frameW, int frameH, int frames,
                    const std::function<void(cairo_t*, int frame)>& drawFrame);

enum class Align { Left, Centre, Right };

struct Font {
  double size;
  bool bold;
  double tracking;  // extra pixels between characters
};

// Width in pixels of the text in the font, tracking included.
double TextWidth(cairo_t* cr, const std::string& text, const Font& font);

// Draws one line of text whose capitals are centred vertically on cy; x is the
// left edge, centre or right edge by the alignment. The origin is rounded to a
// whole pixel so glyphs stay sharp and the output stays reproducible.
void DrawText(cairo_t* cr, const std::string& text, double x, double cy, Align align,
              const Font& font, Rgb colour, double alpha = 1.0);

// Path of a rectangle with rounded corners.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);

// Path of an arc on a knob dial. Angles are in degrees, 0 at the top,
// growing clockwise; the arc runs from `fromDeg` to `toDeg` (fromDeg < toDeg).
void DialArc(cairo_t* cr, double cx, double cy, double radius, double fromDeg, double toDeg);

// Writes the image as a PNG of 8-bit RGBA, not interlaced, with straight
// (not premultiplied) alpha. The file is written next to its final name and
// renamed into place, so an interrupted run never leaves a truncated image
// behind. Returns an empty string on success, else the reason.
std::string WritePng(const Image& image, const std::string& path);

}  // namespace imagegen
