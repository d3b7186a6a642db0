#pragma once
// Shared helpers of the editor tests: a plug-in whose host side is recorded,
// a small plug-in of our own for the framework's generic behaviour, block
// processing as the format adapters do it, and reference images decoded
// straight from the PNG files.
#include "IGraphics.h"
#include "IKnobMultiControlText.h"
#include "IReadOutControl.h"

#include <cairo.h>
#include "OrvaneLumetrim.h"

#include <memory>
#include <string>
#include <vector>

// One host-side event: what, which parameter, which value.
struct HostEvent
{
  enum Kind { kBegin, kInform, kEnd, kMenu, kParamChange } kind;
  int idx;
  double value; // normalised value (kInform), source (kParamChange)
};

// The plug-in with its host calls recorded.
class SpyPlug : public OrvaneLumetrim
{
public:
  SpyPlug() : OrvaneLumetrim(IPlugInstanceInfo()) {}
  void BeginInformHostOfParamChange(int idx) override { events.push_back({HostEvent::kBegin, idx, 0}); }
  void InformHostOfParamChange(int idx, double v) override { events.push_back({HostEvent::kInform, idx, v}); }
  void EndInformHostOfParamChange(int idx) override { events.push_back({HostEvent::kEnd, idx, 0}); }
  bool PopupHostContextMenuForParam(int idx, int x, int y) override
  {
    events.push_back({HostEvent::kMenu, idx, 0});
    menuX = x;
    menuY = y;
    return hostShowsMenu;
  }
  void OnParamChange(int idx, ParamChangeSource source) override
  {
    if (recordParamChanges) events.push_back({HostEvent::kParamChange, idx, static_cast<double>(source)});
    OrvaneLumetrim::OnParamChange(idx, source);
  }

  std::vector<HostEvent> events;
  bool hostShowsMenu = false;
  bool recordParamChanges = true;
  int menuX = -1, menuY = -1;
};

// Sets a parameter as a host does (value, editor controls, OnParamChange).
void HostSet(IPlugBase* plug, int idx, double plain);
// One block of constant samples on both channels, as the adapters call it.
void ProcessConst(IPlugBase* plug, double value, int nFrames);
// Prepares sample rate and block size and resets.
void PrepareAudio(IPlugBase* plug, double sampleRate, int blockSize);

// Mouse helpers in editor pixels.
void Click(IGraphics* g, int x, int y, IMouseMod mod = IMouseMod(true));
void DoubleClick(IGraphics* g, int x, int y);
void Drag(IGraphics* g, int x, int y, int dy, IMouseMod mod = IMouseMod(true), int steps = 1);
void Type(IGraphics* g, const char* keys);

// A decoded PNG: straight RGBA, 8 bits per channel.
struct RefImage
{
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  bool Load(const std::string& path);
};
std::string ImagePath(const char* fileName); // file name as in resource.h
// A test case's name from its description: letters and digits, '-' as
// "minus", anything else as one '_'.
std::string CaseName(const std::string& what);
bool HaveImages();

// An RGB picture with compositing helpers for expected pixels.
struct Rgb
{
  int r, g, b;
};
struct Picture
{
  int w = 0, h = 0;
  std::vector<Rgb> px;
  Rgb At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  Rgb& At(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};
Picture FromSurface(cairo_surface_t* s); // un-premultiplied onto black
Picture BackgroundPicture();              // background.png as drawn
// Draws frame (from 1) of a filmstrip over pic at (x, y), alpha-blended.
void Over(Picture& pic, const RefImage& strip, int nFrames, int frame, int x, int y);
// Largest channel difference over the rectangle, and where.
int MaxDiff(const Picture& a, const Picture& b, const IRECT& r, int* atX = nullptr, int* atY = nullptr);
// Bounding box of pixels in r that differ from ref by more than tol.
IRECT InkBox(const Picture& pic, const Picture& ref, const IRECT& r, int tol = 24);
