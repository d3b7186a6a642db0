#include "EditorImages.h"

#include <algorithm>
#include <cmath>

#include "resource.h"

namespace imagegen {
namespace {

// ---------------------------------------------------------------------------
// Palette: a dark grey panel, light grey labels, one amber accent for every
// "on" state, and the meter's orange / yellow-green / green zones.

constexpr Rgb kPanelTop = Rgb8(0x30, 0x33, 0x38);
constexpr Rgb kPanelBottom = Rgb8(0x2a, 0x2d, 0x31);
constexpr Rgb kPanelEdge = Rgb8(0x12, 0x13, 0x15);
constexpr Rgb kWell = Rgb8(0x1c, 0x1e, 0x21);       // meter panels, display boxes
constexpr Rgb kWellEdge = Rgb8(0x43, 0x47, 0x4e);
constexpr Rgb kBarPlace = Rgb8(0x11, 0x12, 0x14);   // under the meter bars
constexpr Rgb kLabel = Rgb8(0xc8, 0xcc, 0xd2);
constexpr Rgb kDimLabel = Rgb8(0x8e, 0x94, 0x9c);
constexpr Rgb kTitle = Rgb8(0xe8, 0xa8, 0x48);
constexpr Rgb kRule = Rgb8(0x48, 0x4c, 0x53);
constexpr Rgb kTick = Rgb8(0x6c, 0x72, 0x7a);
constexpr Rgb kBright = Rgb8(0xee, 0xf0, 0xf3);
constexpr Rgb kAccent = Rgb8(0xff, 0xa8, 0x2e);
constexpr Rgb kAccentDeep = Rgb8(0xe0, 0x7c, 0x10);
constexpr Rgb kControlFace = Rgb8(0x1d, 0x1f, 0x22);
constexpr Rgb kControlEdge = Rgb8(0x52, 0x57, 0x5f);
constexpr Rgb kTrack = Rgb8(0x3c, 0x40, 0x46);

constexpr Rgb kZoneHot = Rgb8(0xff, 0x8a, 0x1c);   // 0 to -6 dB
constexpr Rgb kZoneWarm = Rgb8(0xc6, 0xe2, 0x2e);  // -6 to -12 dB
constexpr Rgb kZoneCool = Rgb8(0x3a, 0xd0, 0x5c);  // -12 to -24 dB
constexpr Rgb kHoldLine = Rgb8(0xff, 0xe0, 0x3c);

const Font kLabelFont{11.0, false, 0.0};
const Font kSmallFont{10.0, false, 0.0};
const Font kTitleFont{9.0, true, 1.4};
const Font kScaleFont{8.0, false, 0.0};
const Font kButtonFont{11.0, true, 0.0};
const Font kSmallButtonFont{10.0, true, 0.0};
const Font kBrandFont{12.0, true, 0.0};

// ---------------------------------------------------------------------------
// Geometry shared with the editor's control layout (unscaled pixels).

struct Box {
  int l, t, r, b;
  int w() const { return r - l; }
  int h() const { return b - t; }
  double cx() const { return (l + r) / 2.0; }
  double cy() const { return (t + b) / 2.0; }
};

constexpr int kEditorW = GUI_WIDTH;
constexpr int kEditorH = GUI_HEIGHT;

constexpr Box kDcBlock{114, 14, 138, 38};
constexpr Box kMute{181, 14, 205, 38};
constexpr Box kChannelSel{59, 80, 203, 104};
constexpr Box kPhaseL{97, 145, 121, 169};
constexpr Box kPhaseR{178, 145, 202, 169};
constexpr Box kModeSel{58, 207, 202, 223};
constexpr Box kLearn{93, 235, 117, 259};
constexpr Box kGainKnob{136, 235, 200, 299};
constexpr Box kPanKnob{59, 337, 123, 401};
constexpr Box kWidthKnob{140, 337, 204, 401};
constexpr Box kClip{93, 438, 117, 462};
constexpr Box kLimit{177, 438, 201, 462};
constexpr Box kCaption{62, 276, 94, 288};
constexpr Box kPeakReadout{17, 467, 37, 477};
constexpr Box kRmsReadout{229, 467, 249, 477};
constexpr Box kPeakBars[2] = {{24, 18, 32, 442}, {36, 18, 44, 442}};
constexpr Box kRmsBars[2] = {{238, 18, 246, 442}, {250, 18, 258, 442}};

// The column between the two meter panels that holds the controls.
constexpr double kMidLeft = 54.0;
constexpr double kMidRight = 208.0;
constexpr double kMidX = 131.0;

// Meter bar and scale: 424 rows from 0 dB (row 0) to -24 dB (below row 423).
constexpr int kBarW = 8;
constexpr int kBarH = 424;
constexpr int kScaleStepPx = 53;  // per 3 dB
constexpr int kZoneWarmRow = 106; // -6 dB
constexpr int kZoneCoolRow = 212; // -12 dB

constexpr int kSwitchSize = 24;
constexpr int kKnobSize = 64;

std::string BaseName(const char* path) {
  std::string p(path);
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

void FillRect(cairo_t* cr, double x, double y, double w, double h, Rgb c, double a = 1.0) {
  cairo_rectangle(cr, x, y, w, h);
  SetColour(cr, c, a);
  cairo_fill(cr);
}

// A one-pixel horizontal line exactly on pixel row y.
void HLine(cairo_t* cr, double x0, double x1, int y, Rgb c, double a = 1.0) {
  FillRect(cr, x0, y, x1 - x0, 1, c, a);
}

// ---------------------------------------------------------------------------
// Meter bar (100 frames): frame k lights the lower ceil(424 (k - 1) / 99) rows.

int MeterLitRows(int frame, int frames) {
  return (kBarH * (frame - 1) + (frames - 2)) / (frames - 1);
}

Rgb MeterZone(int row) {
  if (row < kZoneWarmRow) return kZoneHot;
  if (row < kZoneCoolRow) return kZoneWarm;
  return kZoneCool;
}

// Brightness across the bar's width: rounded, slightly brighter left of centre.
constexpr double kBarShade[kBarW] = {0.66, 0.84, 0.96, 1.0, 0.98, 0.92, 0.80, 0.62};

void DrawMeterFrame(cairo_t* cr, int frame) {
  const int lit = MeterLitRows(frame, METER_FRAMES);
  const int firstLit = kBarH - lit;
  // Every pixel is set exactly once, so no blending with what lies below.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const int zoneEdges[] = {0, kZoneWarmRow, kZoneCoolRow, kBarH};
  for (int z = 0; z < 3; ++z) {
    const Rgb zone = MeterZone(zoneEdges[z]);
    // Unlit: the zone colour sunk into the dark bar, opaque.
    const Rgb unlit = Mix(kBarPlace, zone, 0.24);
    const int top = zoneEdges[z], bottom = zoneEdges[z + 1];
    const int unlitEnd = std::clamp(firstLit, top, bottom);
    for (int c = 0; c < kBarW; ++c) {
      if (unlitEnd > top) FillRect(cr, c, top, 1, unlitEnd - top, Scaled(unlit, kBarShade[c]));
      // Lit: the bright zone colour, slightly translucent over the bar place.
      if (bottom > unlitEnd)
        FillRect(cr, c, unlitEnd, 1, bottom - unlitEnd, Scaled(zone, kBarShade[c]), 0.88);
    }
  }
}

Image DrawMeter() {
  return DrawFilmstrip(kBarW, kBarH, METER_FRAMES, DrawMeterFrame);
}

// ---------------------------------------------------------------------------
// Peak hold marker (48 frames): a line on row 423 - 9 (k - 1), transparent
// elsewhere, softened by one faint row above it.

void DrawHoldFrame(cairo_t* cr, int frame) {
  const int row = (kBarH - 1) - 9 * (frame - 1);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  HLine(cr, 0, kBarW, row, kHoldLine);
  if (row > 0) HLine(cr, 0, kBarW, row - 1, kHoldLine, 0.35);
}

Image DrawHold() {
  return DrawFilmstrip(kBarW, kBarH, PEAKHOLD_FRAMES, DrawHoldFrame);
}

// ---------------------------------------------------------------------------
// On/off switch (2 frames): an empty ring; on, a lit dot inside it.

void DrawSwitchFrame(cairo_t* cr, int frame) {
  const double c = kSwitchSize / 2.0;
  const bool on = frame == 2;

  // Soft drop shadow and the recessed face.
  cairo_arc(cr, c, c + 1.0, 10.5, 0, 2 * M_PI);
  SetColour(cr, Rgb8(0, 0, 0), 0.35);
  cairo_fill(cr);
  cairo_arc(cr, c, c, 10.0, 0, 2 * M_PI);
  SetColour(cr, kControlFace);
  cairo_fill(cr);

  // The ring.
  cairo_set_line_width(cr, 1.6);
  cairo_arc(cr, c, c, 9.0, 0, 2 * M_PI);
  SetColour(cr, on ? Mix(kControlEdge, kAccent, 0.55) : kControlEdge);
  cairo_stroke(cr);

  if (!on) return;
  // The lit dot: a glow, then a bright core with a highlight.
  cairo_arc(cr, c, c, 6.6, 0, 2 * M_PI);
  SetColour(cr, kAccent, 0.25);
  cairo_fill(cr);
  cairo_pattern_t* p = cairo_pattern_create_radial(c - 1.5, c - 1.5, 0.5, c, c, 5.0);
  cairo_pattern_add_color_stop_rgb(p, 0.0, 1.0, 0.93, 0.74);
  cairo_pattern_add_color_stop_rgb(p, 0.55, kAccent.r, kAccent.g, kAccent.b);
  cairo_pattern_add_color_stop_rgb(p, 1.0, kAccentDeep.r, kAccentDeep.g, kAccentDeep.b);
  cairo_arc(cr, c, c, 5.0, 0, 2 * M_PI);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

Image DrawOnOff() {
  return DrawFilmstrip(kSwitchSize, kSwitchSize, ONOFF_FRAMES, DrawSwitchFrame);
}

// ---------------------------------------------------------------------------
// Selectors: buttons side by side in one frame, frame k highlighting button k.

void DrawSegmented(cairo_t* cr, int w, int h, const std::vector<std::string>& labels,
                   int highlighted, const Font& font) {
  const int n = static_cast<int>(labels.size());
  const double segW = double(w) / n;
  const double radius = h > 20 ? 4.0 : 3.0;

  RoundedRect(cr, 0.5, 0.5, w - 1.0, h - 1.0, radius);
  SetColour(cr, kControlFace);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.0);
  SetColour(cr, kControlEdge);
  cairo_stroke(cr);

  // Dividers between the buttons.
  for (int i = 1; i < n; ++i) {
    const double x = std::floor(i * segW);
    FillRect(cr, x, 3, 1, h - 6, kTrack);
  }

  for (int i = 0; i < n; ++i) {
    const double x0 = std::floor(i * segW);
    const bool lit = i == highlighted;
    if (lit) {
      cairo_pattern_t* p = cairo_pattern_create_linear(0, 2, 0, h - 2);
      cairo_pattern_add_color_stop_rgb(p, 0.0, 1.0, 0.76, 0.40);
      cairo_pattern_add_color_stop_rgb(p, 1.0, kAccentDeep.r, kAccentDeep.g, kAccentDeep.b);
      RoundedRect(cr, x0 + 2, 2, segW - 4, h - 4, radius - 1.0);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    }
    DrawText(cr, labels[i], x0 + segW / 2.0, h / 2.0, Align::Centre, font,
             lit ? Rgb8(0x1a, 0x14, 0x0c) : kDimLabel);
  }
}

Image DrawChannelSelector() {
  return DrawFilmstrip(kChannelSel.w(), kChannelSel.h(), CHANNELSELECTOR_FRAMES,
                       [](cairo_t* cr, int frame) {
                         DrawSegmented(cr, kChannelSel.w(), kChannelSel.h(),
                                       {"LR", "L", "R", "RL"}, frame - 1, kButtonFont);
                       });
}

Image DrawModeSelector() {
  return DrawFilmstrip(kModeSel.w(), kModeSel.h(), PEAKRMSSELECTOR_FRAMES,
                       [](cairo_t* cr, int frame) {
                         DrawSegmented(cr, kModeSel.w(), kModeSel.h(), {"Peak", "RMS"},
                                       frame - 1, kSmallButtonFont);
                       });
}

// ---------------------------------------------------------------------------
// Knobs: a 270 degree dial from -135 (lower left) through 0 (top) to +135
// (lower right); frame k of N stands for -135 + 270 (k - 1) / (N - 1). The
// body inside the ring is left plain for the value text drawn over it.

constexpr double kDialSweep = 135.0;
constexpr double kRingRadius = 26.5;
constexpr double kRingWidth = 4.0;
constexpr double kBodyRadius = 20.5;

void DrawKnobFrame(cairo_t* cr, int frame, int frames, bool bipolar) {
  const double c = kKnobSize / 2.0;
  const double angle = -kDialSweep + 2.0 * kDialSweep * (frame - 1) / (frames - 1);
  const double origin = bipolar ? 0.0 : -kDialSweep;

  // Dim track over the whole sweep.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr, kRingWidth);
  DialArc(cr, c, c, kRingRadius, -kDialSweep, kDialSweep);
  SetColour(cr, kTrack);
  cairo_stroke(cr);

  // Lit arc from the origin to the frame's angle, with a faint glow.
  const double from = std::min(origin, angle), to = std::max(origin, angle);
  if (to - from > 1e-9) {
    cairo_set_line_width(cr, kRingWidth + 3.0);
    DialArc(cr, c, c, kRingRadius, from, to);
    SetColour(cr, kAccent, 0.18);
    cairo_stroke(cr);
    cairo_set_line_width(cr, kRingWidth);
    DialArc(cr, c, c, kRingRadius, from, to);
    SetColour(cr, kAccent);
    cairo_stroke(cr);
  }

  // Body: shadow, shaded cap, dark rim and a soft top highlight.
  cairo_arc(cr, c, c + 1.5, kBodyRadius + 0.5, 0, 2 * M_PI);
  SetColour(cr, Rgb8(0, 0, 0), 0.40);
  cairo_fill(cr);
  cairo_pattern_t* p = cairo_pattern_create_radial(c, c - 10.0, 2.0, c, c, kBodyRadius + 4.0);
  cairo_pattern_add_color_stop_rgb(p, 0.0, 0x3f / 255.0, 0x43 / 255.0, 0x49 / 255.0);
  cairo_pattern_add_color_stop_rgb(p, 1.0, 0x1e / 255.0, 0x20 / 255.0, 0x23 / 255.0);
  cairo_arc(cr, c, c, kBodyRadius, 0, 2 * M_PI);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 1.0);
  cairo_arc(cr, c, c, kBodyRadius - 0.5, 0, 2 * M_PI);
  SetColour(cr, kPanelEdge);
  cairo_stroke(cr);
  DialArc(cr, c, c, kBodyRadius - 1.5, -60.0, 60.0);
  SetColour(cr, Rgb8(0x6a, 0x70, 0x78), 0.55);
  cairo_stroke(cr);

  // Pointer: a short light tick across the ring at the frame's angle, so the
  // position reads even where no arc is lit.
  const double rad = angle * M_PI / 180.0;
  const double sx = std::sin(rad), sy = -std::cos(rad);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2.0);
  cairo_move_to(cr, c + sx * (kRingRadius - 3.5), c + sy * (kRingRadius - 3.5));
  cairo_line_to(cr, c + sx * (kRingRadius + 3.0), c + sy * (kRingRadius + 3.0));
  SetColour(cr, kBright);
  cairo_stroke(cr);
}

Image DrawKnob(int frames, bool bipolar) {
  return DrawFilmstrip(kKnobSize, kKnobSize, frames, [=](cairo_t* cr, int frame) {
    DrawKnobFrame(cr, frame, frames, bipolar);
  });
}

Image DrawGainKnob() { return DrawKnob(GAINKNOB_FRAMES, true); }
Image DrawPanKnob() { return DrawKnob(PANKNOB_FRAMES, true); }
Image DrawWidthKnob() { return DrawKnob(WIDTHKNOB_FRAMES, false); }

// ---------------------------------------------------------------------------
// Background: panel, meter panels with scales, section titles and labels.

// A section title centred in the control column with rules either side.
void SectionTitle(cairo_t* cr, const std::string& text, int cy) {
  const double w = TextWidth(cr, text, kTitleFont);
  DrawText(cr, text, kMidX, cy, Align::Centre, kTitleFont, kTitle);
  const double gap = 6.0;
  HLine(cr, kMidLeft, std::round(kMidX - w / 2.0 - gap), cy, kRule);
  HLine(cr, std::round(kMidX + w / 2.0 + gap), kMidRight, cy, kRule);
}

// A display box (recessed) around a text area.
void DisplayBox(cairo_t* cr, double l, double t, double r, double b) {
  RoundedRect(cr, l + 0.5, t + 0.5, r - l - 1.0, b - t - 1.0, 2.5);
  SetColour(cr, kBarPlace);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.0);
  SetColour(cr, kWellEdge);
  cairo_stroke(cr);
}

// One framed pair of meter bars with its dB scale on the left, the pair's
// label under the bars and a display box behind the readout.
void MeterPanel(cairo_t* cr, const Box (&bars)[2], const std::string& label, const Box& readout) {
  // The readout box is centred on the readout's text and wide enough for
  // "-100.00"; the panel encloses the scale, the bars and that box.
  const double boxL = readout.cx() - 21.0, boxR = readout.cx() + 21.0;
  const double l = std::min(bars[0].l - 22.0, boxL - 2.0);
  const double r = std::max(bars[1].r + 3.0, boxR + 2.0);
  const double t = 6.0, b = 484.0;

  RoundedRect(cr, l + 0.5, t + 1.5, r - l - 1.0, b - t - 1.0, 3.0);
  SetColour(cr, Rgb8(0, 0, 0), 0.35);
  cairo_fill(cr);
  RoundedRect(cr, l + 0.5, t + 0.5, r - l - 1.0, b - t - 1.0, 3.0);
  SetColour(cr, kWell);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.0);
  SetColour(cr, kWellEdge);
  cairo_stroke(cr);

  // The bar places stay one plain colour: the meter image brings its own bar.
  for (const Box& bar : bars) {
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    FillRect(cr, bar.l, bar.t, bar.w(), bar.h(), kBarPlace);
    cairo_restore(cr);
  }

  // Scale: 0 dB level with the bars' top edge, -24 dB with their bottom edge,
  // 53 pixels per 3 dB. The last tick sits on the bars' bottom row.
  for (int i = 0; i <= 8; ++i) {
    const int row = std::min(bars[0].t + kScaleStepPx * i, bars[0].b - 1);
    const bool major = i % 2 == 0;
    const double tickL = bars[0].l - (major ? 5.0 : 3.0);
    FillRect(cr, tickL, row, bars[0].l - 1 - tickL, 1, kTick);
    const std::string text = i == 0 ? "0" : "-" + std::to_string(3 * i);
    DrawText(cr, text, bars[0].l - 7.0, row + 0.5, Align::Right, kScaleFont,
             major ? kLabel : kDimLabel);
  }

  DrawText(cr, label, (bars[0].l + bars[1].r) / 2.0, 453.5, Align::Centre, kSmallFont, kLabel);

  DisplayBox(cr, boxL, 464.0, boxR, 480.0);
}

void DrawBackgroundFrame(cairo_t* cr, int) {
  // Panel: a gentle vertical gradient, a lighter top edge and a dark frame.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, kEditorH);
  cairo_pattern_add_color_stop_rgb(g, 0.0, kPanelTop.r, kPanelTop.g, kPanelTop.b);
  cairo_pattern_add_color_stop_rgb(g, 1.0, kPanelBottom.r, kPanelBottom.g, kPanelBottom.b);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, 0.5, 0.5, kEditorW - 1.0, kEditorH - 1.0);
  SetColour(cr, kPanelEdge);
  cairo_stroke(cr);
  HLine(cr, 1, kEditorW - 1, 1, Rgb8(0x4a, 0x4e, 0x55));

  MeterPanel(cr, kPeakBars, "Peak", kPeakReadout);
  MeterPanel(cr, kRmsBars, "RMS", kRmsReadout);

  // Input: DC block and mute, each labelled on its left.
  DrawText(cr, "DC Block", kDcBlock.l - 5, kDcBlock.cy(), Align::Right, kLabelFont, kLabel);
  DrawText(cr, "Mute", kMute.l - 5, kMute.cy(), Align::Right, kLabelFont, kLabel);

  SectionTitle(cr, "CHANNELS", 62);

  SectionTitle(cr, "POLARITY", 126);
  DrawText(cr, "Left", kPhaseL.l - 5, kPhaseL.cy(), Align::Right, kLabelFont, kLabel);
  DrawText(cr, "Right", kPhaseR.l - 5, kPhaseR.cy(), Align::Right, kLabelFont, kLabel);

  SectionTitle(cr, "AUTO GAIN", 189);
  DrawText(cr, "Learn", kLearn.l - 5, kLearn.cy(), Align::Right, kLabelFont, kLabel);
  // The learning target's value box with its unit; the value is drawn live.
  DrawText(cr, "Target", kCaption.cx(), 266.5, Align::Centre, kSmallFont, kLabel);
  DisplayBox(cr, kCaption.l - 3, kCaption.t - 3, kCaption.r + 3, kCaption.b + 3);
  DrawText(cr, "dB", kCaption.r + 6, kCaption.cy(), Align::Left, kSmallFont, kLabel);
  DrawText(cr, "Gain", kGainKnob.cx(), kGainKnob.b + 6.5, Align::Centre, kLabelFont, kLabel);

  SectionTitle(cr, "STEREO", 322);
  DrawText(cr, "Pan", kPanKnob.cx(), kPanKnob.b + 6.5, Align::Centre, kLabelFont, kLabel);
  DrawText(cr, "Width", kWidthKnob.cx(), kWidthKnob.b + 6.5, Align::Centre, kLabelFont, kLabel);

  SectionTitle(cr, "OUTPUT", 425);
  DrawText(cr, "Clip", kClip.l - 5, kClip.cy(), Align::Right, kLabelFont, kLabel);
  DrawText(cr, "Limit", kLimit.l - 5, kLimit.cy(), Align::Right, kLabelFont, kLabel);

  // Footer: an engraved rule, the product name at the left; the version
  // label is drawn live on the right.
  HLine(cr, 1, kEditorW - 1, 487, kPanelEdge);
  HLine(cr, 1, kEditorW - 1, 488, Rgb8(0x3c, 0x40, 0x46));
  const double nameX = 9.0, nameCy = 497.0;
  DrawText(cr, "Orvane", nameX, nameCy, Align::Left, kBrandFont, kBright);
  DrawText(cr, "Lumetrim", nameX + TextWidth(cr, "Orvane", kBrandFont), nameCy, Align::Left,
           kBrandFont, kAccent);
}

Image DrawBackground() { return DrawFilmstrip(kEditorW, kEditorH, 1, DrawBackgroundFrame); }

}  // namespace

const std::vector<EditorImage>& EditorImages() {
  static const std::vector<EditorImage> images = {
      {BaseName(BACKGROUND_FN), kEditorW, kEditorH, 1, DrawBackground},
      {BaseName(METER_FN), kBarW, kBarH, METER_FRAMES, DrawMeter},
      {BaseName(PEAKHOLD_FN), kBarW, kBarH, PEAKHOLD_FRAMES, DrawHold},
      {BaseName(ONOFF_FN), kSwitchSize, kSwitchSize, ONOFF_FRAMES, DrawOnOff},
      {BaseName(CHANNELSELECTOR_FN), kChannelSel.w(), kChannelSel.h(), CHANNELSELECTOR_FRAMES,
       DrawChannelSelector},
      {BaseName(PEAKRMSSELECTOR_FN), kModeSel.w(), kModeSel.h(), PEAKRMSSELECTOR_FRAMES,
       DrawModeSelector},
      {BaseName(GAINKNOB_FN), kKnobSize, kKnobSize, GAINKNOB_FRAMES, DrawGainKnob},
      {BaseName(PANKNOB_FN), kKnobSize, kKnobSize, PANKNOB_FRAMES, DrawPanKnob},
      {BaseName(WIDTHKNOB_FN), kKnobSize, kKnobSize, WIDTHKNOB_FRAMES, DrawWidthKnob},
  };
  return images;
}

}  // namespace imagegen
