/*
 * Host-side parameter and audio calls, each made under the plug-in's mutex lock, synthetic mouse
 * and key sequences fed straight to IGraphics, PNG decoding through libpng's simplified API, and
 * RGB pictures taken from cairo surfaces or the background PNG. Expected pictures are built with
 * BackgroundPicture, then Over for each filmstrip frame drawn on top, and compared against a
 * FromSurface picture of a rendered snapshot with MaxDiff or InkBox. Every pixel helper indexes
 * Picture::At directly, so the rectangles and positions passed in must lie inside both pictures.
 */
#include "EditorFixture.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

// The plain value is stored first so that the normalised value pushed to the editor controls
// matches it; OnParamChange runs last, tagged as coming from the host, with the lock still held.
void HostSet(IPlugBase* plug, int idx, double plain)
{
  IPlugBase::IMutexLock lock(plug);
  plug->GetParam(idx)->Set(plain);
  if (plug->GetGUI()) plug->GetGUI()->SetParameterFromPlug(idx, plug->GetParam(idx)->GetNormalized(), true);
  plug->OnParamChange(idx, IPlugBase::kSourceHost);
}

// Reset runs after rate, block size and buffers are set, so it sees the new values.
void PrepareAudio(IPlugBase* plug, double sampleRate, int blockSize)
{
  IPlugBase::IMutexLock lock(plug);
  plug->SetSampleRate(sampleRate);
  plug->SetBlockSize(blockSize);
  plug->PrepareBuffers(blockSize);
  plug->Reset();
}

// Both input channels hold the constant and the outputs start at zero; the lock is taken only
// after the vectors are built, so allocation happens outside it.
void ProcessConst(IPlugBase* plug, double value, int nFrames)
{
  std::vector<double> inL(static_cast<size_t>(nFrames), value), inR(inL), outL(inL.size()), outR(inL.size());
  double* in[2] = {inL.data(), inR.data()};
  double* out[2] = {outL.data(), outR.data()};
  IPlugBase::IMutexLock lock(plug);
  plug->ProcessBuffers(in, 2, out, 2, nFrames, false);
}

void Click(IGraphics* g, int x, int y, IMouseMod mod)
{
  g->OnMouseDown(x, y, mod);
  g->OnMouseUp(x, y, mod);
}

// The second press of a double click arrives as OnMouseDblClick rather than OnMouseDown, followed
// by its own release.
void DoubleClick(IGraphics* g, int x, int y)
{
  const IMouseMod mod(true);
  g->OnMouseDown(x, y, mod);
  g->OnMouseUp(x, y, mod);
  g->OnMouseDblClick(x, y, mod);
  g->OnMouseUp(x, y, mod);
}

void Drag(IGraphics* g, int x, int y, int dy, IMouseMod mod, int steps)
{
  g->OnMouseDown(x, y, mod);
  // Integer steps towards the end point: dy -384 over 4 steps drags to y-96, y-192, y-288 and
  // y-384, and the release lands on the last of these.
  for (int i = 1; i <= steps; ++i) g->OnMouseDrag(x, y + dy * i / steps, mod);
  g->OnMouseUp(x, y + dy, mod);
}

void Type(IGraphics* g, const char* keys)
{
  for (const char* k = keys; *k; ++k) g->OnKeyDown(*k);
}

// The format is set after the header is read, so libpng converts any source format to 8-bit RGBA;
// false on a missing file or a decode failure.
bool RefImage::Load(const std::string& path)
{
  png_image img;
  std::memset(&img, 0, sizeof(img));
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGBA;
  w = static_cast<int>(img.width);
  h = static_cast<int>(img.height);
  rgba.resize(PNG_IMAGE_SIZE(img));
  return png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr) != 0;
}

std::string ImagePath(const char* fileName)
{
  const char* base = std::strrchr(fileName, '/');
  // Only the part after the last '/' is kept, so "img/bg.png" becomes OL_IMAGE_DIR + "/bg.png".
  return std::string(OL_IMAGE_DIR) + "/" + (base ? base + 1 : fileName);
}

// Trace for "clip at +20 dB": "clip", then '_' for the space, then "at", then '_'; '+' adds
// nothing because the name already ends in '_'; then "20_dB", giving "clip_at_20_dB". "-12 dB"
// gives "minus12_dB", and leading separators are dropped while the name is still empty.
std::string CaseName(const std::string& what)
{
  std::string name;
  for (char ch : what)
  {
    if (std::isalnum(static_cast<unsigned char>(ch)))
      name += ch;
    else if (ch == '-')
      name += "minus";
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

bool HaveImages()
{
  RefImage bg;
  // True only when the background image can be decoded, so tests can skip themselves when the
  // images are absent.
  return bg.Load(ImagePath(BACKGROUND_FN));
}

Picture FromSurface(cairo_surface_t* s)
{
  cairo_surface_flush(s);
  Picture p;
  p.w = cairo_image_surface_get_width(s);
  p.h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  p.px.resize(static_cast<size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
    {
      uint32_t v;
      // Each pixel is read as one native 32-bit word, so the shifts pick red, green and blue
      // whatever the byte order; memcpy keeps the read from depending on the row's alignment.
      std::memcpy(&v, data + y * stride + x * 4, 4);
      // Premultiplied onto black is the colour itself.
      p.At(x, y) = {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
    }
  return p;
}

Picture BackgroundPicture()
{
  RefImage bg;
  bg.Load(ImagePath(BACKGROUND_FN));
  Picture p;
  p.w = bg.w;
  p.h = bg.h;
  p.px.resize(static_cast<size_t>(p.w) * p.h);
  for (int i = 0; i < p.w * p.h; ++i)
  {
    const unsigned char* c = &bg.rgba[static_cast<size_t>(i) * 4];
    // An opaque copy: premultiplied colour over nothing.
    p.px[static_cast<size_t>(i)] = {c[0] * c[3] / 255, c[1] * c[3] / 255, c[2] * c[3] / 255};
  }
  return p;
}

void Over(Picture& pic, const RefImage& strip, int nFrames, int frame, int x, int y)
{
  // Frames are stacked vertically with equal heights, and frame counts from 1: a strip 600 pixels
  // high with 20 frames has fh 30, so frame 3 starts at row 60.
  const int fh = strip.h / nFrames;
  for (int j = 0; j < fh; ++j)
    for (int i = 0; i < strip.w; ++i)
    {
      const unsigned char* c = &strip.rgba[(static_cast<size_t>((frame - 1) * fh + j) * strip.w + i) * 4];
      const double a = c[3] / 255.0;
      Rgb& d = pic.At(x + i, y + j);
      // Straight-alpha blending over the current pixel, rounded to the nearest integer by the
      // +0.5.
      d.r = static_cast<int>(c[0] * a + d.r * (1.0 - a) + 0.5);
      d.g = static_cast<int>(c[1] * a + d.g * (1.0 - a) + 0.5);
      d.b = static_cast<int>(c[2] * a + d.b * (1.0 - a) + 0.5);
    }
}

// The rectangle is half-open, [L,R) by [T,B). atX and atY are written only when a strictly larger
// difference is found, so they stay untouched when the pictures agree everywhere in r.
int MaxDiff(const Picture& a, const Picture& b, const IRECT& r, int* atX, int* atY)
{
  int worst = 0;
  for (int y = r.T; y < r.B; ++y)
    for (int x = r.L; x < r.R; ++x)
    {
      const Rgb p = a.At(x, y), q = b.At(x, y);
      const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      if (d > worst)
      {
        worst = d;
        if (atX) *atX = x;
        if (atY) *atY = y;
      }
    }
  return worst;
}

IRECT InkBox(const Picture& pic, const Picture& ref, const IRECT& r, int tol)
{
  IRECT box;
  bool any = false;
  for (int y = r.T; y < r.B; ++y)
    for (int x = r.L; x < r.R; ++x)
    {
      const Rgb p = pic.At(x, y), q = ref.At(x, y);
      // A pixel counts as ink only when some channel differs by more than tol; with the default of
      // 24, a difference of exactly 24 is ignored.
      if (std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) <= tol) continue;
      if (!any)
        box = IRECT(x, y, x + 1, y + 1);
      else
        box = box.Union(IRECT(x, y, x + 1, y + 1));
      any = true;
    }
  // When no pixel exceeds tol, the default-constructed IRECT comes back unchanged.
  return box;
}
