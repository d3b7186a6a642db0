/*
 * Compares screenshots of the editor against pictures built from a background and image strips.
 * Each check paints the expected strip frame onto a copy of the background at its place, then
 * measures the largest difference from the shot inside that place's rectangle. The places, the
 * meters with their hold markers, and the two readout rectangles are fixed in editor coordinates,
 * and strips are cached by file name.
 */
#include "bundle_window_pictures.h"

const StripPlace kDcBlockPlace{"DC Block", ONOFF_FN, 2, 114, 14, 24, 24};
const StripPlace kMutePlace{"Mute", ONOFF_FN, 2, 181, 14, 24, 24};
const StripPlace kPhaseLPlace{"Phase Rev. L", ONOFF_FN, 2, 97, 145, 24, 24};
const StripPlace kPhaseRPlace{"Phase Rev. R", ONOFF_FN, 2, 178, 145, 24, 24};
const StripPlace kAutoGainOnOffPlace{"Auto Gain On/Off", ONOFF_FN, 2, 93, 235, 24, 24};
const StripPlace kClipPlace{"Clip", ONOFF_FN, 2, 93, 438, 24, 24};
const StripPlace kLimitPlace{"Limit", ONOFF_FN, 2, 177, 438, 24, 24};
const StripPlace kChannelSelectorPlace{"Channel Selector", CHANNELSELECTOR_FN, 4, 59, 80, 144, 24};
const StripPlace kAutoGainModePlace{"Auto Gain Mode", PEAKRMSSELECTOR_FN, 2, 58, 207, 144, 16};
const StripPlace kMeters[4] = {{"peak L", METER_FN, 100, 24, 18, 8, 424},
                               {"peak R", METER_FN, 100, 36, 18, 8, 424},
                               {"RMS L", METER_FN, 100, 238, 18, 8, 424},
                               {"RMS R", METER_FN, 100, 250, 18, 8, 424}};
const StripPlace kHoldMarkers[4] = {{"hold peak L", PEAKHOLD_FN, 48, 24, 18, 8, 424},
                                    {"hold peak R", PEAKHOLD_FN, 48, 36, 18, 8, 424},
                                    {"hold RMS L", PEAKHOLD_FN, 48, 238, 18, 8, 424},
                                    {"hold RMS R", PEAKHOLD_FN, 48, 250, 18, 8, 424}};
const IRECT kReadouts[2] = {IRECT(17, 467, 37, 477), IRECT(229, 467, 249, 477)};

// Copies the first three bytes of each pixel as red, green and blue into a picture of the image's
// size.
Picture ToPicture(const olhost::RgbImage& image)
{
  Picture p;
  p.w = image.width;
  p.h = image.height;
  p.px.resize(static_cast<size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
    {
      const uint8_t* c = image.At(x, y);
      p.At(x, y) = {c[0], c[1], c[2]};
    }
  return p;
}

namespace {
// Built once, on first use, and shared by every comparison.
const Picture& Background()
{
  static const Picture bg = BackgroundPicture();
  return bg;
}

// Looks strips up by file name in a linear scan; a file is loaded on its first request and reused
// after that.
const RefImage& Strip(const char* file)
{
  static std::vector<std::pair<std::string, RefImage>> cache;
  for (const auto& s : cache)
    if (s.first == file) return s.second;
  cache.emplace_back(file, RefImage());
  cache.back().second.Load(ImagePath(file));
  return cache.back().second;
}

bool Fits(const Picture& shot, const IRECT& r)
{
  return shot.w >= r.R && shot.h >= r.B && Background().w >= r.R && Background().h >= r.B;
}
} // namespace

int FrameDiff(const Picture& shot, const StripPlace& place, int frame)
{
  // 256 reports a rectangle that does not lie inside both the shot and the background, so no pixel
  // outside either is read.
  if (!Fits(shot, place.Rect())) return 256;
  Picture want = Background();
  Over(want, Strip(place.file), place.frames, frame, place.x, place.y);
  return MaxDiff(shot, want, place.Rect());
}

// The hold marker is painted after the bar on the same background copy, and both are compared
// within the meter's rectangle.
int MeterDiff(const Picture& shot, int meter, int bar, int hold)
{
  const StripPlace& m = kMeters[meter];
  const StripPlace& h = kHoldMarkers[meter];
  if (!Fits(shot, m.Rect())) return 256;
  Picture want = Background();
  Over(want, Strip(m.file), m.frames, bar, m.x, m.y);
  Over(want, Strip(h.file), h.frames, hold, h.x, h.y);
  return MaxDiff(shot, want, m.Rect());
}

IRECT ReadoutInk(const Picture& shot, int readout)
{
  const IRECT& r = kReadouts[readout];
  // The text may reach past the rectangle, but not past the editor.
  const IRECT around = IRECT(r.L - 16, r.T - 6, r.R + 16, r.B + 6).Intersect(IRECT(0, 0, Background().w, Background().h));
  // An empty rectangle means the widened region does not fit in the shot.
  if (!Fits(shot, around)) return IRECT();
  return InkBox(shot, Background(), around, 40);
}
