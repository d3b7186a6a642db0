// The editor's picture: the default editor, region by region, against the
// images' own frames composed over the background; texts where they belong;
// meters after audio; only the dirty area is repainted.
#include "EditorFixture.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace {

class EditorPixels : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A build without the images fails here (an instance without them is
    // tested on its own): a skip would count as a pass.
    ASSERT_TRUE(HaveImages()) << "editor images not built in " << OL_IMAGE_DIR;
    IGraphics::SetResourceSearchPath(OL_IMAGE_DIR);
    plug = std::make_unique<SpyPlug>();
    g = plug->GetGUI();
    bg = BackgroundPicture();
    for (auto& s : strips) s.second.Load(ImagePath(s.first));
  }
  Picture Snapshot()
  {
    cairo_surface_t* s = g->RenderSnapshot();
    Picture p = FromSurface(s);
    cairo_surface_destroy(s);
    return p;
  }
  const RefImage& Strip(const char* fn)
  {
    for (auto& s : strips)
      if (s.first == fn) return s.second;
    throw 0;
  }
  // The background with frame f of the strip at (x, y).
  Picture Expect(const char* fn, int n, int f, int x, int y)
  {
    Picture p = bg;
    Over(p, Strip(fn), n, f, x, y);
    return p;
  }

  std::unique_ptr<SpyPlug> plug;
  IGraphics* g = nullptr;
  Picture bg;
  std::vector<std::pair<const char*, RefImage>> strips = {
    {ONOFF_FN, {}}, {CHANNELSELECTOR_FN, {}}, {PEAKRMSSELECTOR_FN, {}}, {GAINKNOB_FN, {}},
    {PANKNOB_FN, {}}, {WIDTHKNOB_FN, {}}, {METER_FN, {}}, {PEAKHOLD_FN, {}}};
};

constexpr int kTol = 2; // rounding of the compositing

TEST_F(EditorPixels, DefaultEditorMatchesTheImagesFrames)
{
  const Picture shot = Snapshot();
  ASSERT_EQ(shot.w, 264);
  ASSERT_EQ(shot.h, 513);

  struct Region
  {
    const char* name;
    const char* fn;
    int n, frame, x, y;
  };
  const Region switches[] = {
    {"dc", ONOFF_FN, 2, 1, 114, 14},   {"mute", ONOFF_FN, 2, 1, 181, 14},   {"phase L", ONOFF_FN, 2, 1, 97, 145},
    {"phase R", ONOFF_FN, 2, 1, 178, 145}, {"auto gain", ONOFF_FN, 2, 1, 93, 235}, {"clip", ONOFF_FN, 2, 1, 93, 438},
    {"limit", ONOFF_FN, 2, 1, 177, 438}, {"channel LR", CHANNELSELECTOR_FN, 4, 1, 59, 80},
    {"mode Peak", PEAKRMSSELECTOR_FN, 2, 1, 58, 207},
  };
  for (const auto& r : switches)
  {
    SCOPED_TRACE(r.name);
    const Picture want = Expect(r.fn, r.n, r.frame, r.x, r.y);
    const RefImage& s = Strip(r.fn);
    int x = 0, y = 0;
    EXPECT_LE(MaxDiff(shot, want, IRECT(r.x, r.y, r.x + s.w, r.y + s.h / r.n), &x, &y), kTol) << x << "," << y;
  }

  // Knobs at their centre frames; the value text band in the middle is left out.
  const Region knobs[] = {{"gain", GAINKNOB_FN, 121, 61, 136, 235},
                          {"pan", PANKNOB_FN, 201, 101, 59, 337},
                          {"width", WIDTHKNOB_FN, 201, 101, 140, 337}};
  for (const auto& r : knobs)
  {
    SCOPED_TRACE(r.name);
    const Picture want = Expect(r.fn, r.n, r.frame, r.x, r.y);
    EXPECT_LE(MaxDiff(shot, want, IRECT(r.x, r.y, r.x + 64, r.y + 24)), kTol);
    EXPECT_LE(MaxDiff(shot, want, IRECT(r.x, r.y + 44, r.x + 64, r.y + 64)), kTol);
    // And it is not some other frame: the neighbouring frame differs there.
    const Picture other = Expect(r.fn, r.n, r.frame == 1 ? 2 : 1, r.x, r.y);
    EXPECT_GT(MaxDiff(shot, other, IRECT(r.x, r.y, r.x + 64, r.y + 64)), 20);
  }

  // Meter bars unlit, hold markers on their bottom row (y = 441).
  for (int x : {24, 36, 238, 250})
  {
    SCOPED_TRACE(x);
    Picture want = Expect(METER_FN, 100, 1, x, 18);
    Over(want, Strip(PEAKHOLD_FN), 48, 1, x, 18);
    EXPECT_LE(MaxDiff(shot, want, IRECT(x, 18, x + 8, 442)), kTol);
  }

  // Empty readouts: the background, well beyond their rectangles.
  EXPECT_LE(MaxDiff(shot, bg, IRECT(2, 460, 52, 484)), 0);
  EXPECT_LE(MaxDiff(shot, bg, IRECT(214, 460, 262, 484)), 0);
}

TEST_F(EditorPixels, TextsAreCentredOnTheirRectangles)
{
  const Picture shot = Snapshot();
  struct TextCase
  {
    const char* name;
    IRECT rect;
    int minW, maxW;
  };
  // Caption "-6", version label "V. 1.2.1", the knobs' "0.0 dB", "0 ", "100 %".
  const TextCase cases[] = {{"caption", IRECT(62, 276, 94, 288), 7, 18},
                            {"version", IRECT(163, 491, 243, 502), 35, 60},
                            {"gain", IRECT(136, 261, 200, 277), 25, 45},
                            {"pan", IRECT(59, 363, 123, 379), 3, 10},
                            {"width", IRECT(140, 363, 204, 379), 25, 45}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Picture ref = bg;
    if (c.rect.T > 250 && c.rect.T < 400 && std::string(c.name) != "caption")
    {
      // Knob text lies over the knob's frame.
      const bool gain = std::string(c.name) == "gain";
      const int kx = c.rect.L, ky = c.rect.T - 26;
      Over(ref, Strip(gain ? GAINKNOB_FN : std::string(c.name) == "pan" ? PANKNOB_FN : WIDTHKNOB_FN),
           gain ? 121 : 201, gain ? 61 : 101, kx, ky);
    }
    const IRECT search(c.rect.L - 12, c.rect.T - 6, c.rect.R + 12, c.rect.B + 6);
    const IRECT ink = InkBox(shot, ref, search, 40);
    ASSERT_TRUE(ink.HasArea());
    EXPECT_GE(ink.W(), c.minW);
    EXPECT_LE(ink.W(), c.maxW);
    EXPECT_NEAR(ink.MW(), c.rect.MW(), 2.0);
    EXPECT_NEAR(ink.MH(), c.rect.MH(), 2.5);
    // Light grey text: some pixel near (220, 220, 220).
    bool light = false;
    for (int y = ink.T; y < ink.B; ++y)
      for (int x = ink.L; x < ink.R; ++x)
        if (shot.At(x, y).r > 180 && shot.At(x, y).g > 180 && shot.At(x, y).b > 180) light = true;
    EXPECT_TRUE(light);
  }
}

TEST_F(EditorPixels, MetersReadoutsAndSwitchesAfterChanges)
{
  PrepareAudio(plug.get(), 48000, 480);
  // Constant 0.25 (-12.04 dB) in: bars and markers just under -12 dB (frames 51 / 25).
  ProcessConst(plug.get(), 0.25, 480);
  HostSet(plug.get(), kDcBlock, 1.0);
  HostSet(plug.get(), kChannelSelector, 2.0);
  const Picture shot = Snapshot();

  const int bar = static_cast<IBitmapControl*>(g->GetControl(16))->CurrentFrame();
  const int hold = static_cast<IBitmapControl*>(g->GetControl(20))->CurrentFrame();
  EXPECT_EQ(bar, 50);
  EXPECT_EQ(hold, 24);
  for (int x : {24, 36, 238, 250})
  {
    SCOPED_TRACE(x);
    Picture want = Expect(METER_FN, 100, bar, x, 18);
    Over(want, Strip(PEAKHOLD_FN), 48, hold, x, 18);
    EXPECT_LE(MaxDiff(shot, want, IRECT(x, 18, x + 8, 442)), kTol);
  }
  EXPECT_LE(MaxDiff(shot, Expect(ONOFF_FN, 2, 2, 114, 14), IRECT(114, 14, 138, 38)), kTol);
  EXPECT_LE(MaxDiff(shot, Expect(CHANNELSELECTOR_FN, 4, 3, 59, 80), IRECT(59, 80, 203, 104)), kTol);

  // Both readouts now show "-12.04", centred under the meters.
  EXPECT_EQ(plug->PeakReadOut()->TextCopy(), "-12.04");
  for (const IRECT& r : {IRECT(17, 467, 37, 477), IRECT(229, 467, 249, 477)})
  {
    const IRECT ink = InkBox(shot, bg, IRECT(r.L - 16, r.T - 6, r.R + 16, r.B + 6), 40);
    ASSERT_TRUE(ink.HasArea());
    EXPECT_GT(ink.W(), r.W()); // wider than its rectangle, not clipped
    EXPECT_NEAR(ink.MW(), r.MW(), 2.0);
  }
}

TEST_F(EditorPixels, RedrawTickRepaintsOnlyTheDirtyAreaAndMatchesASnapshot)
{
  IRECT painted;
  ASSERT_TRUE(g->PaintDirty(&painted)); // first paint: everything
  EXPECT_EQ(painted, IRECT(0, 0, 264, 513));
  EXPECT_FALSE(g->PaintDirty(&painted));

  // Scribble over the picture outside the switch; a redraw of the switch
  // alone must leave the scribble there.
  cairo_t* cr = cairo_create(g->Picture());
  cairo_set_source_rgb(cr, 1, 0, 1);
  cairo_rectangle(cr, 0, 500, 10, 10);
  cairo_fill(cr);
  cairo_destroy(cr);
  HostSet(plug.get(), kMute, 1.0);
  ASSERT_TRUE(g->PaintDirty(&painted));
  EXPECT_EQ(painted, IRECT(181, 14, 205, 38));
  Picture pic = FromSurface(g->Picture());
  EXPECT_EQ(pic.At(5, 505).r, 255);
  EXPECT_EQ(pic.At(5, 505).g, 0);

  // Outside the scribble the picture equals a snapshot of the same state.
  const Picture shot = Snapshot();
  EXPECT_EQ(MaxDiff(pic, shot, IRECT(0, 0, 264, 500)), 0);
  EXPECT_EQ(MaxDiff(pic, Expect(ONOFF_FN, 2, 2, 181, 14), IRECT(181, 14, 205, 38)), MaxDiff(shot, Expect(ONOFF_FN, 2, 2, 181, 14), IRECT(181, 14, 205, 38)));

  // A snapshot written as PNG reads back as the same picture.
  const std::string path = std::string(OL_TEST_OUT_DIR) + "/editor-snapshot.png";
  ASSERT_TRUE(g->WriteSnapshotPNG(path.c_str()));
  RefImage back;
  ASSERT_TRUE(back.Load(path));
  ASSERT_EQ(back.w, 264);
  ASSERT_EQ(back.h, 513);
  const Rgb c = shot.At(120, 20);
  EXPECT_NEAR(back.rgba[(20 * 264 + 120) * 4], c.r, 1);
}

} // namespace
