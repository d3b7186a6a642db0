// Checks the generated editor images as the editor will read them: through
// libpng, against the sizes, frame counts and frame contents the editor's
// layout relies on.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "PngFile.h"

namespace {

const std::string kImageDir = OL_TEST_IMAGE_DIR;
const std::string kGenerator = OL_TEST_IMAGEGEN;

struct ExpectedImage {
  const char* file;
  int width;
  int frameHeight;
  int frames;
};

// Keeps test names and messages readable.
void PrintTo(const ExpectedImage& expected, std::ostream* os) { *os << expected.file; }

const ExpectedImage kImages[] = {
    {"background.png", 264, 513, 1},        {"meter.png", 8, 424, 100},
    {"peak-hold.png", 8, 424, 48},          {"onoff.png", 24, 24, 2},
    {"channel-selector.png", 144, 24, 4},   {"peak-rms-selector.png", 144, 16, 2},
    {"gain-knob.png", 64, 64, 121},         {"pan-knob.png", 64, 64, 201},
    {"width-knob.png", 64, 64, 201},
};

// Each image is read once for the whole test program.
const PngFile& Load(const std::string& file) {
  static std::map<std::string, PngFile> cache;
  auto it = cache.find(file);
  if (it == cache.end()) it = cache.emplace(file, ReadPng(kImageDir + "/" + file)).first;
  return it->second;
}

// One frame of a vertical filmstrip.
struct Frame {
  const PngFile* png;
  int height;
  int index;  // 1-based
  Rgba At(int x, int y) const { return png->At(x, (index - 1) * height + y); }
  int Width() const { return int(png->width); }
};

Frame FrameOf(const std::string& file, int frameHeight, int index) {
  const PngFile& png = Load(file);
  EXPECT_TRUE(png.ok && !png.rgba.empty()) << file << ": " << png.error;
  EXPECT_GE(int(png.height), frameHeight * index) << file;
  return Frame{&png, frameHeight, index};
}

int MaxChannel(Rgba p) { return std::max({p.r, p.g, p.b}); }
int Luma(Rgba p) { return (p.r * 299 + p.g * 587 + p.b * 114) / 1000; }

// Hue in degrees (0 red, 60 yellow, 120 green), -1 for greys.
double Hue(Rgba p) {
  const int mx = MaxChannel(p), mn = std::min({p.r, p.g, p.b});
  if (mx - mn < 8) return -1.0;
  const double d = mx - mn;
  double h;
  if (mx == p.r) h = 60.0 * std::fmod((p.g - p.b) / d + 6.0, 6.0);
  else if (mx == p.g) h = 60.0 * ((p.b - p.r) / d + 2.0);
  else h = 60.0 * ((p.r - p.g) / d + 4.0);
  return h;
}

enum class Zone { Orange, YellowGreen, Green, Other };

Zone ZoneOf(Rgba p) {
  const double h = Hue(p);
  if (h >= 15 && h <= 45) return Zone::Orange;
  if (h >= 55 && h <= 95) return Zone::YellowGreen;
  if (h >= 105 && h <= 160) return Zone::Green;
  return Zone::Other;
}

// The amber of lit controls: strongly warm and not faint.
bool IsAccent(Rgba p) { return p.a > 30 && p.r > 150 && p.r - p.b > 100; }

int RunGenerator(const std::string& args) {
  const std::string cmd = "'" + kGenerator + "' " + args + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string MakeTempDir() {
  char tmpl[] = "/tmp/ol_images_test_XXXXXX";
  const char* dir = mkdtemp(tmpl);
  return dir ? std::string(dir) : std::string();
}

// ---------------------------------------------------------------------------

class ImageFormat : public ::testing::TestWithParam<ExpectedImage> {};

TEST_P(ImageFormat, IsAnRgbaFilmstripOfTheLayoutSize) {
  const ExpectedImage& expected = GetParam();
  const PngFile& png = Load(expected.file);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
  EXPECT_EQ(int(png.width), expected.width);
  EXPECT_EQ(int(png.height), expected.frameHeight * expected.frames);
  EXPECT_EQ(png.height % expected.frames, 0u);
  EXPECT_FALSE(png.rgba.empty());
}

INSTANTIATE_TEST_SUITE_P(AllImages, ImageFormat, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<ExpectedImage>& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// ---------------------------------------------------------------------------
// Meter bar: 100 frames of 8 x 424.

constexpr int kBarH = 424;

bool MeterRowLit(const Frame& f, int row) {
  // Judged on a middle column: lit rows are bright and translucent.
  const Rgba p = f.At(3, row);
  return p.a < 255 && MaxChannel(p) > 150;
}

TEST(MeterImage, FirstFrameIsUnlitDarkAndOpaque) {
  const Frame f = FrameOf("meter.png", kBarH, 1);
  for (int y = 0; y < kBarH; ++y)
    for (int x = 0; x < 8; ++x) {
      const Rgba p = f.At(x, y);
      ASSERT_EQ(p.a, 255) << "x " << x << " row " << y;
      ASSERT_LT(MaxChannel(p), 100) << "x " << x << " row " << y;
    }
}

TEST(MeterImage, FrameLightsItsRowsFromTheBottom) {
  // frame -> lit rows, ceil(424 (k - 1) / 99)
  const std::pair<int, int> cases[] = {{1, 0}, {2, 5}, {50, 210}, {51, 215}, {99, 420}, {100, 424}};
  for (auto [frame, lit] : cases) {
    const Frame f = FrameOf("meter.png", kBarH, frame);
    int litRows = 0;
    for (int y = 0; y < kBarH; ++y) {
      const bool expectLit = y >= kBarH - lit;
      EXPECT_EQ(MeterRowLit(f, y), expectLit) << "frame " << frame << " row " << y;
      litRows += MeterRowLit(f, y);
    }
    EXPECT_EQ(litRows, lit) << "frame " << frame;
  }
}

TEST(MeterImage, LitRowCountNeverFallsAndEveryFrameIsCovered) {
  int previous = -1;
  for (int frame = 1; frame <= 100; ++frame) {
    const Frame f = FrameOf("meter.png", kBarH, frame);
    int lit = 0;
    for (int y = 0; y < kBarH; ++y) {
      // A row is lit or unlit across the whole width: unlit rows opaque, lit
      // rows partly translucent, none transparent.
      const bool rowLit = MeterRowLit(f, y);
      for (int x = 0; x < 8; ++x) {
        const Rgba p = f.At(x, y);
        ASSERT_GT(p.a, 0) << "transparent pixel, frame " << frame << " x " << x << " row " << y;
        if (rowLit) {
          ASSERT_LT(p.a, 255) << "frame " << frame << " x " << x << " row " << y;
        } else {
          ASSERT_EQ(p.a, 255) << "frame " << frame << " x " << x << " row " << y;
        }
      }
      lit += rowLit;
    }
    EXPECT_EQ(lit, (kBarH * (frame - 1) + 98) / 99) << "frame " << frame;
    EXPECT_GE(lit, previous) << "frame " << frame;
    previous = lit;
  }
}

TEST(MeterImage, ColourZonesByHeightLitAndUnlit) {
  struct Case {
    int row;
    Zone zone;
  };
  const Case cases[] = {{0, Zone::Orange},         {50, Zone::Orange},       {105, Zone::Orange},
                        {106, Zone::YellowGreen},  {150, Zone::YellowGreen}, {211, Zone::YellowGreen},
                        {212, Zone::Green},        {300, Zone::Green},       {423, Zone::Green}};
  const Frame unlit = FrameOf("meter.png", kBarH, 1);
  const Frame lit = FrameOf("meter.png", kBarH, 100);
  for (const Case& c : cases) {
    for (int x = 1; x < 7; ++x) {
      EXPECT_EQ(ZoneOf(lit.At(x, c.row)), c.zone) << "lit row " << c.row << " x " << x;
      EXPECT_EQ(ZoneOf(unlit.At(x, c.row)), c.zone) << "unlit row " << c.row << " x " << x;
    }
    // The unlit bar is the same zone, darkened.
    EXPECT_LT(MaxChannel(unlit.At(3, c.row)) * 2, MaxChannel(lit.At(3, c.row))) << c.row;
  }
}

// ---------------------------------------------------------------------------
// Hold marker: 48 frames of 8 x 424, a line on row 423 - 9 (k - 1).

TEST(HoldImage, LineSitsOnItsRowAndNothingElseIsDrawn) {
  for (int frame = 1; frame <= 48; ++frame) {
    const int lineRow = 423 - 9 * (frame - 1);
    const Frame f = FrameOf("peak-hold.png", kBarH, frame);
    for (int x = 0; x < 8; ++x) {
      const Rgba p = f.At(x, lineRow);
      EXPECT_EQ(p.a, 255) << "frame " << frame << " x " << x;
      EXPECT_GT(p.r, 200) << "frame " << frame;
      EXPECT_GT(p.g, 180) << "frame " << frame;
      EXPECT_LT(p.b, 120) << "frame " << frame;  // yellow
    }
    int softened = 0;
    for (int y = 0; y < kBarH; ++y) {
      if (y == lineRow) continue;
      int maxAlpha = 0;
      for (int x = 0; x < 8; ++x) maxAlpha = std::max(maxAlpha, f.At(x, y).a);
      if (std::abs(y - lineRow) > 1) {
        ASSERT_EQ(maxAlpha, 0) << "frame " << frame << " row " << y;
      } else if (maxAlpha > 0) {
        EXPECT_LT(maxAlpha, 255) << "frame " << frame << " row " << y;
        ++softened;
      }
    }
    EXPECT_LE(softened, 1) << "frame " << frame;
  }
}

TEST(HoldImage, NamedFramesMatchTheMeterScale) {
  // Frame 1 on the bottom row, frame 25 (-12 dB) on row 207, frame 48 on the top row.
  const std::pair<int, int> cases[] = {{1, 423}, {25, 207}, {48, 0}};
  for (auto [frame, row] : cases) {
    const Frame f = FrameOf("peak-hold.png", kBarH, frame);
    int strongest = -1, bestAlpha = -1;
    for (int y = 0; y < kBarH; ++y)
      if (f.At(4, y).a > bestAlpha) bestAlpha = f.At(4, y).a, strongest = y;
    EXPECT_EQ(strongest, row) << "frame " << frame;
  }
}

// ---------------------------------------------------------------------------
// On/off switch: 2 frames of 24 x 24.

TEST(OnOffImage, OffIsAnEmptyRingAndOnHasALitDot) {
  const Frame off = FrameOf("onoff.png", 24, 1);
  const Frame on = FrameOf("onoff.png", 24, 2);
  // The centre: dark in the off frame, a bright amber dot in the on frame.
  for (int y = 10; y <= 13; ++y)
    for (int x = 10; x <= 13; ++x) {
      EXPECT_LT(MaxChannel(off.At(x, y)), 70) << x << "," << y;
      EXPECT_FALSE(IsAccent(off.At(x, y))) << x << "," << y;
      const Rgba dot = on.At(x, y);  // amber, with a paler highlight
      EXPECT_GT(dot.r, 200) << x << "," << y;
      EXPECT_GT(dot.r - dot.b, 40) << x << "," << y;
      EXPECT_EQ(dot.a, 255) << x << "," << y;
    }
  // Both frames show the ring, top, bottom, left and right.
  const std::pair<int, int> ring[] = {{12, 3}, {12, 20}, {3, 12}, {20, 12}};
  for (auto [x, y] : ring) {
    EXPECT_GT(MaxChannel(off.At(x, y)), 70) << x << "," << y;
    EXPECT_GT(MaxChannel(on.At(x, y)), 70) << x << "," << y;
  }
  // Outside the ring the switch leaves the background visible.
  EXPECT_EQ(off.At(0, 0).a, 0);
  EXPECT_EQ(on.At(23, 23).a, 0);
}

// ---------------------------------------------------------------------------
// Selectors: frame k highlights button k.

double MeanRed(const Frame& f, int x0, int x1, int y0, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += f.At(x, y).r * f.At(x, y).a / 255.0, ++n;
  return sum / n;
}

TEST(SelectorImages, FrameKHighlightsButtonK) {
  struct Case {
    const char* file;
    int frameH;
    int buttons;
  };
  const Case cases[] = {{"channel-selector.png", 24, 4}, {"peak-rms-selector.png", 16, 2}};
  for (const Case& c : cases) {
    const int buttonW = 144 / c.buttons;
    for (int frame = 1; frame <= c.buttons; ++frame) {
      const Frame f = FrameOf(c.file, c.frameH, frame);
      for (int b = 0; b < c.buttons; ++b) {
        const double red = MeanRed(f, b * buttonW + 4, (b + 1) * buttonW - 4, 3, c.frameH - 3);
        if (b == frame - 1) {
          EXPECT_GT(red, 170) << c.file << " frame " << frame << " button " << b + 1;
        } else {
          EXPECT_LT(red, 90) << c.file << " frame " << frame << " button " << b + 1;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Knobs: 64 x 64 frames, a 270 degree ring from -135 through 0 (top) to +135.

constexpr double kRing = 26.5;

Rgba RingAt(const Frame& f, double degrees) {
  const double a = degrees * M_PI / 180.0;
  const int x = int(std::floor(32.0 + kRing * std::sin(a)));
  const int y = int(std::floor(32.0 - kRing * std::cos(a)));
  return f.At(x, y);
}

bool AnyAccent(const Frame& f) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (IsAccent(f.At(x, y))) return true;
  return false;
}

TEST(KnobImages, UnlitFramesLightNothing) {
  // The bipolar knobs' centre frames and the width knob's first frame.
  const std::pair<const char*, int> cases[] = {
      {"gain-knob.png", 61}, {"pan-knob.png", 101}, {"width-knob.png", 1}};
  for (auto [file, frame] : cases) {
    const Frame f = FrameOf(file, 64, frame);
    EXPECT_FALSE(AnyAccent(f)) << file << " frame " << frame;
    // The dim ring is still there, all along the sweep.
    for (int deg = -130; deg <= 130; deg += 20) {
      if (std::abs(deg) < 6) continue;  // the pointer of the centre frames
      const Rgba p = RingAt(f, deg);
      EXPECT_GT(p.a, 200) << file << " at " << deg;
      EXPECT_GT(MaxChannel(p), 40) << file << " at " << deg;
      EXPECT_LT(MaxChannel(p), 110) << file << " at " << deg;
    }
  }
}

TEST(KnobImages, LitArcFollowsTheFrameAngle) {
  struct Case {
    const char* file;
    int frame;
    int litFrom, litTo;  // degrees that must be lit; the rest of the sweep must not
  };
  const Case cases[] = {
      {"gain-knob.png", 121, 0, 135},  {"gain-knob.png", 1, -135, 0},
      {"gain-knob.png", 91, 0, 67},    {"pan-knob.png", 201, 0, 135},
      {"pan-knob.png", 1, -135, 0},    {"pan-knob.png", 51, -67, 0},
      {"width-knob.png", 201, -135, 135}, {"width-knob.png", 101, -135, 0},
  };
  for (const Case& c : cases) {
    const Frame f = FrameOf(c.file, 64, c.frame);
    for (int deg = -130; deg <= 130; deg += 5) {
      // Leave a few degrees around the arc's ends, where the pointer sits.
      if (std::abs(deg - c.litFrom) < 6 || std::abs(deg - c.litTo) < 6) continue;
      const bool lit = deg > c.litFrom && deg < c.litTo;
      EXPECT_EQ(IsAccent(RingAt(f, deg)), lit) << c.file << " frame " << c.frame << " at " << deg;
    }
  }
}

TEST(KnobImages, CentreStaysFreeForTheValueText) {
  // In every frame the middle of the knob is a dark, opaque, unmarked face,
  // wide enough for a value like "-60.0 dB" in 12-pixel text.
  const std::pair<const char*, int> knobs[] = {
      {"gain-knob.png", 121}, {"pan-knob.png", 201}, {"width-knob.png", 201}};
  for (auto [file, frames] : knobs) {
    for (int frame = 1; frame <= frames; ++frame) {
      const Frame f = FrameOf(file, 64, frame);
      for (int y = 25; y < 41; ++y)
        for (int x = 15; x < 49; ++x) {
          const double dx = x + 0.5 - 32.0, dy = y + 0.5 - 32.0;
          if (dx * dx + dy * dy > 17.5 * 17.5) continue;
          const Rgba p = f.At(x, y);
          ASSERT_EQ(p.a, 255) << file << " frame " << frame << " " << x << "," << y;
          ASSERT_LT(MaxChannel(p), 100) << file << " frame " << frame << " " << x << "," << y;
        }
    }
  }
}

// ---------------------------------------------------------------------------
// Background: 264 x 513.

struct Rect {
  int l, t, r, b;
};

const Rect kMeterBars[] = {{24, 18, 32, 442}, {36, 18, 44, 442}, {238, 18, 246, 442}, {250, 18, 258, 442}};

TEST(BackgroundImage, OpaqueEverywhere) {
  const Frame bg = FrameOf("background.png", 513, 1);
  for (int y = 0; y < 513; ++y)
    for (int x = 0; x < 264; ++x) ASSERT_EQ(bg.At(x, y).a, 255) << x << "," << y;
}

TEST(BackgroundImage, MeterBarPlacesArePlain) {
  const Frame bg = FrameOf("background.png", 513, 1);
  const Rgba first = bg.At(kMeterBars[0].l, kMeterBars[0].t);
  for (const Rect& r : kMeterBars)
    for (int y = r.t; y < r.b; ++y)
      for (int x = r.l; x < r.r; ++x) {
        const Rgba p = bg.At(x, y);
        ASSERT_TRUE(p.r == first.r && p.g == first.g && p.b == first.b) << x << "," << y;
      }
}

TEST(BackgroundImage, NothingIsDrawnUnderTheControls) {
  // Every control's rectangle shows the plain panel (or a plain display box):
  // no label, title or rule runs under a control.
  const Rect controls[] = {
      {114, 14, 138, 38},  {181, 14, 205, 38},   {59, 80, 203, 104},  {97, 145, 121, 169},
      {178, 145, 202, 169}, {58, 207, 202, 223}, {93, 235, 117, 259}, {136, 235, 200, 299},
      {59, 337, 123, 401}, {140, 337, 204, 401}, {93, 438, 117, 462}, {177, 438, 201, 462},
      {62, 276, 94, 288},  {17, 467, 37, 477},   {229, 467, 249, 477}, {163, 491, 243, 502},
  };
  const Frame bg = FrameOf("background.png", 513, 1);
  for (const Rect& r : controls) {
    int lo = 255, hi = 0;
    for (int y = r.t; y < r.b; ++y)
      for (int x = r.l; x < r.r; ++x) {
        lo = std::min(lo, Luma(bg.At(x, y)));
        hi = std::max(hi, Luma(bg.At(x, y)));
      }
    EXPECT_LE(hi - lo, 4) << "control at " << r.l << "," << r.t;
  }
}

TEST(BackgroundImage, ControlsHaveLabelsBesideThem) {
  // Light text close to each switch (on its left) and each knob (below it).
  const Rect labelAreas[] = {
      {60, 18, 111, 34},   {130, 18, 178, 34},   {50, 149, 94, 165},  {124, 149, 175, 165},
      {50, 239, 90, 255},  {50, 442, 90, 458},   {124, 442, 174, 458}, {136, 300, 200, 312},
      {59, 402, 123, 414}, {140, 402, 204, 414}, {62, 260, 94, 273},  {96, 276, 114, 288},
  };
  const Frame bg = FrameOf("background.png", 513, 1);
  for (const Rect& r : labelAreas) {
    int bright = 0;
    for (int y = r.t; y < r.b; ++y)
      for (int x = r.l; x < r.r; ++x) bright += MaxChannel(bg.At(x, y)) > 150;
    EXPECT_GT(bright, 5) << "label area at " << r.l << "," << r.t;
  }
}

TEST(BackgroundImage, ScaleTicksMark3dBStepsBesideEachPair) {
  // 0 dB level with the bars' top (y = 18), 53 pixels per 3 dB, -24 dB on
  // the bars' bottom row. The tick lies left of the bars, one pixel away.
  const Frame bg = FrameOf("background.png", 513, 1);
  for (int barsLeft : {24, 238}) {
    const int x = barsLeft - 2;
    for (int i = 0; i <= 8; ++i) {
      const int row = std::min(18 + 53 * i, 441);
      const int tick = Luma(bg.At(x, row));
      EXPECT_GT(tick, Luma(bg.At(x, row - 2)) + 40) << "tick " << i << " at x " << x;
      EXPECT_GT(tick, Luma(bg.At(x, row + 2)) + 40) << "tick " << i << " at x " << x;
      // Its dB figure is written to the left of the tick.
      int bright = 0;
      for (int y = row - 5; y <= row + 5; ++y)
        for (int tx = barsLeft - 22; tx < barsLeft - 6; ++tx) bright += MaxChannel(bg.At(tx, y)) > 110;
      EXPECT_GT(bright, 2) << "figure " << i << " beside x " << barsLeft;
    }
    // Between the ticks the scale is empty.
    EXPECT_LT(Luma(bg.At(x, 18 + 26)), Luma(bg.At(x, 18)) - 40);
  }
}

// ---------------------------------------------------------------------------
// The generator itself.

TEST(ImageGenerator, SameBytesOnEveryRunAndCreatesItsFolder) {
  const std::string base = MakeTempDir();
  ASSERT_FALSE(base.empty());
  const std::string dirs[] = {base + "/one/nested", base + "/two/"};
  for (const std::string& d : dirs) ASSERT_EQ(RunGenerator("'" + d + "'"), 0) << d;
  for (const ExpectedImage& expected : kImages) {
    const std::vector<uint8_t> built = ReadBytes(kImageDir + "/" + expected.file);
    ASSERT_FALSE(built.empty()) << expected.file;
    for (const std::string& d : dirs)
      EXPECT_TRUE(ReadBytes(d + "/" + expected.file) == built) << d << " " << expected.file;
  }
  EXPECT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

TEST(ImageGenerator, ReportsFailure) {
  const std::string base = MakeTempDir();
  ASSERT_FALSE(base.empty());
  ASSERT_EQ(std::system(("touch '" + base + "/file'").c_str()), 0);
  struct Case {
    std::string args;
    int status;
  };
  const Case cases[] = {
      {"", 2},                                   // no folder given
      {"a b", 2},                                // too many arguments
      {"'" + base + "/file'", 1},                // a file, not a folder
      {"'" + base + "/file/sub'", 1},            // below a file
  };
  for (const Case& c : cases) EXPECT_EQ(RunGenerator(c.args), c.status) << c.args;
  EXPECT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

}  // namespace
