#pragma once
// What the bundle's editor must show, known from the generated images alone:
// the background with one frame of a filmstrip over it, region by region
// (the editor's own offscreen snapshot is not reachable through VST3).
#include "EditorFixture.h"
#include "HostEditorWindow.h"

#include <string>

// A filmstrip control's place in the editor.
struct StripPlace
{
  const char* name;
  const char* file; // as in resource.h
  int frames;
  int x, y;
  int w, h; // one frame
  IRECT Rect() const { return IRECT(x, y, x + w, y + h); }
};

extern const StripPlace kDcBlockPlace, kMutePlace, kPhaseLPlace, kPhaseRPlace, kAutoGainOnOffPlace, kClipPlace,
  kLimitPlace, kChannelSelectorPlace, kAutoGainModePlace;
// The four meter bars (peak L, peak R, RMS L, RMS R) and their hold markers.
extern const StripPlace kMeters[4], kHoldMarkers[4];
// The readouts' rectangles (peak, RMS); their text is wider and centred.
extern const IRECT kReadouts[2];

// The picture of a grab.
Picture ToPicture(const olhost::RgbImage& image);

// Largest channel difference, over the strip's rectangle, between `shot`
// and the background with frame `frame` (from 1) of the strip.
int FrameDiff(const Picture& shot, const StripPlace& place, int frame);
// The same for a meter bar with frame `bar` and its hold marker with frame `hold`.
int MeterDiff(const Picture& shot, int meter, int bar, int hold);
// Where `shot` has text (ink) around a readout, or an empty rectangle.
IRECT ReadoutInk(const Picture& shot, int readout);

constexpr int kPixelTol = 2; // rounding of the compositing
