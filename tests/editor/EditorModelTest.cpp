// The editor's object model: the 25 controls of the layout, their indices,
// rectangles, zones and frames, the defaults the attached editor shows, the
// knob's text rectangles, and the process-wide image cache.
#include "EditorFixture.h"
#include "IGraphicsPlatforms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <typeinfo>

namespace {

struct ControlRow
{
  int index;
  const std::type_info* type;
  int param;
  IRECT rect;
};

class EditorModel : public ::testing::Test
{
protected:
  // The search path has to be set before the plug is built, because the editor loads its images
  // while the plug is constructed.
  void SetUp() override
  {
    IGraphics::SetResourceSearchPath(OL_IMAGE_DIR);
    plug = std::make_unique<SpyPlug>();
    g = plug->GetGUI();
    // An assertion in SetUp stops the test, so no test body runs without an editor.
    ASSERT_NE(g, nullptr);
  }
  std::unique_ptr<SpyPlug> plug;
  IGraphics* g = nullptr;
};

TEST_F(EditorModel, TwentyFiveControlsInLayoutOrder)
{
  // A param of -1 marks a control with no parameter. Controls 20 to 23 reuse the rectangles of 16
  // to 19, so each hold lies over its meter bar.
  const ControlRow rows[] = {
    {0, &typeid(IBitmapControl), -1, {0, 0, 264, 513}},
    {1, &typeid(ISwitchControl), 0, {114, 14, 138, 38}},
    {2, &typeid(ISwitchControl), 1, {181, 14, 205, 38}},
    {3, &typeid(ISwitchFramesControl), 2, {59, 80, 203, 104}},
    {4, &typeid(ISwitchControl), 3, {97, 145, 121, 169}},
    {5, &typeid(ISwitchControl), 4, {178, 145, 202, 169}},
    {6, &typeid(ISwitchFramesControl), 5, {58, 207, 202, 223}},
    {7, &typeid(ISwitchControl), 6, {93, 235, 117, 259}},
    {8, &typeid(IKnobMultiControlText), 7, {136, 235, 200, 299}},
    {9, &typeid(IKnobMultiControlText), 9, {59, 337, 123, 401}},
    {10, &typeid(IKnobMultiControlText), 10, {140, 337, 204, 401}},
    {11, &typeid(ISwitchControl), 11, {93, 438, 117, 462}},
    {12, &typeid(ISwitchControl), 12, {177, 438, 201, 462}},
    {13, &typeid(ICaptionControl), 8, {62, 276, 94, 288}},
    {14, &typeid(IReadOutControl), -1, {17, 467, 37, 477}},
    {15, &typeid(IReadOutControl), -1, {229, 467, 249, 477}},
    {16, &typeid(IBitmapControl), -1, {24, 18, 32, 442}},
    {17, &typeid(IBitmapControl), -1, {36, 18, 44, 442}},
    {18, &typeid(IBitmapControl), -1, {238, 18, 246, 442}},
    {19, &typeid(IBitmapControl), -1, {250, 18, 258, 442}},
    {20, &typeid(IBitmapControl), -1, {24, 18, 32, 442}},
    {21, &typeid(IBitmapControl), -1, {36, 18, 44, 442}},
    {22, &typeid(IBitmapControl), -1, {238, 18, 246, 442}},
    {23, &typeid(IBitmapControl), -1, {250, 18, 258, 442}},
    {24, &typeid(ITextControl), -1, {163, 491, 243, 502}},
  };
  ASSERT_EQ(g->NControls(), 25);
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.index);
    IControl* c = g->GetControl(row.index);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(typeid(*c), *row.type);
    EXPECT_EQ(c->ParamIdx(), row.param);
    EXPECT_EQ(*c->GetRECT(), row.rect);
    // For every control of the layout the hit rectangle equals the drawn one. The gain, pan and
    // width knobs therefore do not reach beyond their 64 x 64 frames.
    EXPECT_EQ(*c->GetTargetRECT(), row.rect);
  }
  // The background is an opaque copy, every other image control blends.
  EXPECT_EQ(g->GetControl(0)->GetBlend()->mMethod, IChannelBlend::kBlendClobber);
  // The index is streamed into the failure message, so a failing control is named.
  for (int i = 1; i < 25; ++i) EXPECT_EQ(g->GetControl(i)->GetBlend()->mMethod, IChannelBlend::kBlendNone) << i;

  for (int m = 0; m < 4; ++m)
  {
    // The four meter bars are controls 16 to 19 and their holds are 20 to 23, in the same order.
    EXPECT_EQ(plug->MeterControlIdx(m), 16 + m);
    EXPECT_EQ(plug->HoldControlIdx(m), 20 + m);
  }
  EXPECT_EQ(plug->PeakReadOut(), g->GetControl(14));
  EXPECT_EQ(plug->RmsReadOut(), g->GetControl(15));
  EXPECT_EQ(static_cast<ITextControl*>(g->GetControl(24))->TextCopy(), "V. 1.2.1");
  // The readouts stay empty until audio has been processed.
  EXPECT_EQ(plug->PeakReadOut()->TextCopy(), "");
  EXPECT_EQ(plug->RmsReadOut()->TextCopy(), "");
  EXPECT_EQ(g->Width(), 264);
  EXPECT_EQ(g->Height(), 513);
  EXPECT_EQ(g->FPS(), 30);
}

TEST_F(EditorModel, TextStyleOfEveryTextControl)
{
  // These are all the controls that carry text: the three knobs, the caption, both readouts and
  // the version label.
  for (int idx : {8, 9, 10, 13, 14, 15, 24})
  {
    SCOPED_TRACE(idx);
    const IText* t = g->GetControl(idx)->GetText();
    EXPECT_EQ(t->mSize, 12);
    EXPECT_EQ(t->mColor, IColor(255, 220, 220, 220));
    EXPECT_STREQ(t->mFont, "Arial");
    EXPECT_EQ(t->mAlign, IText::kAlignCenter);
    EXPECT_EQ(t->mStyle, IText::kStyleNormal);
    EXPECT_EQ(t->mTextEntryBGColor, IColor(255, 255, 255, 255));
    EXPECT_EQ(t->mTextEntryFGColor, IColor(255, 0, 0, 0));
  }
}

TEST_F(EditorModel, AttachedEditorShowsTheDefaults)
{
  // Value and default of every parameter control are the normalised default.
  const double expected[] = {0, 0, 0, 0, 0, 0, 0, 0.5, 0.9, 0.5, 0.5, 0, 0};
  for (int i = 0; i < g->NControls(); ++i)
  {
    IControl* c = g->GetControl(i);
    // Controls without a parameter have nothing to compare.
    if (c->ParamIdx() < 0) continue;
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(c->GetValue(), expected[c->ParamIdx()]);
    EXPECT_DOUBLE_EQ(c->GetDefaultValue(), expected[c->ParamIdx()]);
  }
  // Knobs keep their frame in IKnobMultiControl and all other image controls in IBitmapControl.
  // The dynamic_cast picks the right one, and the static_cast assumes every non-knob passed here
  // is an IBitmapControl.
  auto frame = [&](int idx) {
    if (auto* k = dynamic_cast<IKnobMultiControl*>(g->GetControl(idx))) return k->CurrentFrame();
    return static_cast<IBitmapControl*>(g->GetControl(idx))->CurrentFrame();
  };
  // Frames count from 1, so a switch or selector at value 0 shows frame 1.
  for (int idx : {1, 2, 4, 5, 7, 11, 12, 3, 6}) EXPECT_EQ(frame(idx), 1) << idx;
  // The gain default 0.5 on its 121 frames gives 1 + 0.5 × 120 = 61. Pan and width have 201
  // frames, so 0.5 gives 101.
  EXPECT_EQ(frame(8), 61);
  EXPECT_EQ(frame(9), 101);
  EXPECT_EQ(frame(10), 101);
  for (int idx = 16; idx <= 23; ++idx) EXPECT_EQ(frame(idx), 1) << idx;
}

TEST_F(EditorModel, FramesFollowParameterValues)
{
  struct Case
  {
    int param, control;
    double plain;
    int frame;
  };
  // HostSet takes plain values. Worked cases: gain -3 in -60..60 is normalised 0.475, and 0.475 ×
  // 120 = 57, so frame 58. Pan 37 in -100..100 is 0.685, and 0.685 × 200 = 137, so frame 138.
  // Width 55 in 0..200 is 0.275, so frame 56.
  const Case cases[] = {
    {7, 8, -60, 1},    {7, 8, 0, 61},     {7, 8, 60, 121},   {7, 8, -3, 58},
    {9, 9, -100, 1},   {9, 9, 0, 101},    {9, 9, 100, 201},  {9, 9, 37, 138},
    {10, 10, 0, 1},    {10, 10, 100, 101}, {10, 10, 200, 201}, {10, 10, 55, 56},
    {2, 3, 0, 1},      {2, 3, 1, 2},      {2, 3, 2, 3},      {2, 3, 3, 4},
    {5, 6, 1, 2},      {0, 1, 1, 2},      {12, 12, 1, 2},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "param " << c.param << " = " << c.plain);
    HostSet(plug.get(), c.param, c.plain);
    auto* ctl = g->GetControl(c.control);
    int f = 0;
    if (auto* k = dynamic_cast<IKnobMultiControl*>(ctl))
      f = k->CurrentFrame();
    else
      f = static_cast<IBitmapControl*>(ctl)->CurrentFrame();
    EXPECT_EQ(f, c.frame);
  }
  // Meter values from the plug-in: -12 dB (0.5) is bar frame 51 and hold frame 25.
  g->GetControl(16)->SetValueFromPlug(0.5);
  // Control 20 is the hold that belongs to meter 16.
  g->GetControl(20)->SetValueFromPlug(0.5);
  EXPECT_EQ(static_cast<IBitmapControl*>(g->GetControl(16))->CurrentFrame(), 51);
  EXPECT_EQ(static_cast<IBitmapControl*>(g->GetControl(20))->CurrentFrame(), 25);
}

TEST_F(EditorModel, SelectorZones)
{
  // The channel selector's 144 px (59 to 203) split into four zones of 36 px. Neighbouring zones
  // share an edge.
  const auto& ch = static_cast<ISwitchFramesControl*>(g->GetControl(3))->Zones();
  ASSERT_EQ(ch.size(), 4u);
  EXPECT_EQ(ch[0], IRECT(59, 80, 95, 104));
  EXPECT_EQ(ch[1], IRECT(95, 80, 131, 104));
  EXPECT_EQ(ch[2], IRECT(131, 80, 167, 104));
  EXPECT_EQ(ch[3], IRECT(167, 80, 203, 104));
  // The mode selector's 144 px split into two zones of 72 px each.
  const auto& mode = static_cast<ISwitchFramesControl*>(g->GetControl(6))->Zones();
  ASSERT_EQ(mode.size(), 2u);
  EXPECT_EQ(mode[0], IRECT(58, 207, 130, 223));
  EXPECT_EQ(mode[1], IRECT(130, 207, 202, 223));
}

TEST_F(EditorModel, KnobTextRectanglesOfTheLayout)
{
  // Each text band is 16 rows tall and starts 26 rows below the knob's top. This matches the
  // placement 2, offset 0, size 12 case of the parameterised test below.
  EXPECT_EQ(static_cast<IKnobMultiControlText*>(g->GetControl(8))->GetTextRECT(), IRECT(136, 261, 200, 277));
  EXPECT_EQ(static_cast<IKnobMultiControlText*>(g->GetControl(9))->GetTextRECT(), IRECT(59, 363, 123, 379));
  EXPECT_EQ(static_cast<IKnobMultiControlText*>(g->GetControl(10))->GetTextRECT(), IRECT(140, 363, 204, 379));
}

TEST_F(EditorModel, ValueTextsOfKnobsAndCaption)
{
  auto* gain = static_cast<IKnobMultiControlText*>(g->GetControl(8));
  auto* pan = static_cast<IKnobMultiControlText*>(g->GetControl(9));
  auto* width = static_cast<IKnobMultiControlText*>(g->GetControl(10));
  EXPECT_EQ(gain->FormValueText(), "0.0 dB");
  // Pan's text ends in a space where gain and width end in their unit.
  EXPECT_EQ(pan->FormValueText(), "0 ");
  EXPECT_EQ(width->FormValueText(), "100 %");
  HostSet(plug.get(), kGainLevel, -3.5);
  EXPECT_EQ(gain->FormValueText(), "-3.5 dB");
  HostSet(plug.get(), kPan, -37.0);
  EXPECT_EQ(pan->FormValueText(), "-37 ");

  // Drawing keeps the text it formed.
  cairo_surface_t* s = g->RenderSnapshot();
  // The snapshot only drives a draw and is released at once.
  cairo_surface_destroy(s);
  EXPECT_EQ(gain->GetValueText(), "-3.5 dB");
}

TEST_F(EditorModel, HandOverFromPlugMarksForRedraw)
{
  IRECT area;
  // The first call takes the marks left by construction, and its result is ignored.
  g->IsDirty(&area); // take the marks of construction
  EXPECT_FALSE(g->IsDirty(&area));

  // The first value of a meter becomes its default too and marks it; an
  // equal value then changes nothing; a different one marks the control.
  g->GetControl(16)->SetValueFromPlug(0.0);
  EXPECT_TRUE(g->IsDirty(&area));
  EXPECT_DOUBLE_EQ(g->GetControl(16)->GetDefaultValue(), 0.0);
  g->GetControl(16)->SetValueFromPlug(0.0);
  EXPECT_FALSE(g->IsDirty(&area));
  g->GetControl(16)->SetValueFromPlug(0.75);
  ASSERT_TRUE(g->IsDirty(&area));
  // Only the meter's own rectangle is marked.
  EXPECT_EQ(area, IRECT(24, 18, 32, 442));

  // An equal readout text changes nothing; a new one marks the readout and
  // its dirty area covers the text that stands out of its rectangle.
  plug->PeakReadOut()->SetTextFromPlug("");
  EXPECT_FALSE(g->IsDirty(&area));
  plug->PeakReadOut()->SetTextFromPlug("-100.00");
  ASSERT_TRUE(g->IsDirty(&area));
  // A seven-character text is wider than the readout's 20 px, so the marked area reaches past 17
  // on the left and past 37 on the right.
  EXPECT_LT(area.L, 17);
  EXPECT_GT(area.R, 37);
  EXPECT_EQ(plug->PeakReadOut()->TextCopy(), "-100.00");

  g->SetAllControlsDirty();
  ASSERT_TRUE(g->IsDirty(&area));
  // Marking every control marks the whole 264 x 513 editor.
  EXPECT_EQ(area, IRECT(0, 0, 264, 513));
}

TEST(SharedText, CutsLongTextsAndComparesWhole)
{
  SharedText t;
  char out[SharedText::kCapacity];
  t.Read(out);
  EXPECT_STREQ(out, "");
  t.Write("-6.02");
  t.Read(out);
  EXPECT_STREQ(out, "-6.02");
  EXPECT_TRUE(t.Equals("-6.02"));
  EXPECT_FALSE(t.Equals("-6.0"));
  const std::string longText(40, 'x');
  t.Write(longText.c_str());
  t.Read(out);
  // A 40-character text is kept as its first 31 characters. Equals still accepts the whole 40, so
  // it compares only as far as the stored cut.
  EXPECT_EQ(std::string(out), std::string(31, 'x'));
  EXPECT_TRUE(t.Equals(longText.c_str()));
}

// A reader never sees a text half replaced while a writer alternates two
// texts that fill every word of the storage. Judged only once enough reads
// have overlapped a write (a write finished between the read's start and
// end): without overlap the check would pass whatever the reader did.
TEST(SharedText, ReaderSeesOnlyWholeTexts)
{
  constexpr long kOverlaps = 500;
  const std::string a = "peak -100.00 dB, rms -100.00 dB"; // 31 characters: the whole capacity
  const std::string b = "peak   -6.02 dB, rms   -9.03 dB";
  SharedText t;
  t.Write("-6.02");
  std::atomic<long> writes{0};
  std::atomic<bool> enough{false};
  std::thread writer([&] {
    // The deadline ends the run if 500 overlaps never happen, and then the assertion below fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (long i = 0; !enough.load() && std::chrono::steady_clock::now() < deadline; ++i)
    {
      t.Write((i & 1) ? a.c_str() : b.c_str());
      // The count is stored after each Write completes. A reader that sees it change across its
      // own Read knows a write finished during that read.
      writes.store(i + 1, std::memory_order_release);
    }
    enough = true;
  });
  long bad = 0, overlaps = 0;
  char out[SharedText::kCapacity];
  while (!enough.load())
  {
    const long before = writes.load(std::memory_order_acquire);
    t.Read(out);
    // Reaching enough overlaps also stops the writer through the shared flag.
    if (writes.load(std::memory_order_acquire) != before && ++overlaps >= kOverlaps) enough = true;
    const std::string s(out);
    // "-6.02" is accepted because reads that come before the writer's first write still see the
    // initial text.
    if (s != a && s != b && s != "-6.02") ++bad;
  }
  writer.join();
  ASSERT_GE(overlaps, kOverlaps) << "reader and writer did not overlap often enough to judge";
  EXPECT_EQ(bad, 0) << "of " << overlaps << " reads that overlapped a write";
}

TEST(ImageCache, SecondInstanceDecodesNoImage)
{
  IGraphics::SetResourceSearchPath(OL_IMAGE_DIR);
  auto first = std::make_unique<SpyPlug>();
  const int afterFirst = IGraphics::ImageDecodeCount();
  // The first instance decodes at least nine images.
  EXPECT_GE(afterFirst, 9);
  auto second = std::make_unique<SpyPlug>();
  // The second instance adds no decode, because its bitmaps come from the process-wide cache.
  EXPECT_EQ(IGraphics::ImageDecodeCount(), afterFirst);
  // Both editors share the cache's pixels.
  auto* a = static_cast<IBitmapControl*>(first->GetGUI()->GetControl(16));
  auto* b = static_cast<IBitmapControl*>(second->GetGUI()->GetControl(16));
  EXPECT_EQ(a->GetBitmap().mData, b->GetBitmap().mData);
  EXPECT_EQ(a->GetBitmap().W, 8);
  // 42400 rows for 100 frames gives 424 rows per frame, which is the meter's height from 18 to
  // 442.
  EXPECT_EQ(a->GetBitmap().H, 42400);
  EXPECT_EQ(a->GetBitmap().N, 100);
  EXPECT_NE(first->GetGUI(), second->GetGUI());
  EXPECT_NE(first->GetGUI()->GetControl(16), second->GetGUI()->GetControl(16));
}

TEST(ImageCache, MissingImageIsTransparentFramesOfTheGivenSize)
{
  // The editor has no plug and is only used to load an image.
  IGraphics g(nullptr, 100, 100);
  const int before = IGraphics::ImageDecodeCount();
  // The file does not exist, so nothing is decoded. The last two arguments give width 10 and frame
  // height 20, which makes 5 × 20 = 100 rows.
  IBitmap b = g.LoadIBitmap(9001, "resources/img/no-such-image.png", 5, false, 10, 20);
  EXPECT_EQ(IGraphics::ImageDecodeCount(), before);
  EXPECT_EQ(b.W, 10);
  EXPECT_EQ(b.H, 100);
  EXPECT_EQ(b.N, 5);
  EXPECT_EQ(b.FrameHeight(), 20);
  ASSERT_NE(b.mData, nullptr);
  // Every pixel is zero, so each frame is fully transparent.
  for (int i = 0; i < b.W * b.H; ++i) ASSERT_EQ(b.mData[i], 0u);
}

// --------------------------------------------------------------------------
// The knob's text rectangle for every placement, on a knob of our own.

class MiniPlug : public IPlugBase
{
public:
  MiniPlug()
    : IPlugBase(IPlugInstanceInfo(), 1, "2-2", 1, "Mini", "", "Test", 0x10000, 'Mini', 'Test', 0, false, false,
                false, 0)
  {
    // The single parameter gives the test knob a value to show.
    GetParam(0)->InitDouble("Level", 0.0, -10.0, 10.0, 0.1, "dB");
  }
};

struct PlacementCase
{
  int placement, offset, size;
  IRECT text, hit;
};

class KnobPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(KnobPlacement, TextAndHitRectangles)
{
  const PlacementCase c = GetParam();
  MiniPlug plug;
  std::vector<unsigned int> pixels(64 * 64 * 3, 0);
  // The strip holds three zeroed 64 x 64 frames, and this sets the knob's 64 x 64 rectangle.
  IBitmap strip(pixels.data(), 1, 64, 64 * 3, 3, false);
  IText style(c.size, IColor(255, 220, 220, 220), "Arial");
  const int x = 100, y = 200;
  IKnobMultiControlText knob(&plug, x, y, 0, &strip, &style, true, c.placement, c.offset);
  // Expected rectangles are written relative to the knob's corner and moved here to (100, 200).
  auto at = [&](const IRECT& r) { return IRECT(x + r.L, y + r.T, x + r.R, y + r.B); };
  // Placements outside 0 to 5 must give an empty text rectangle.
  EXPECT_EQ(knob.GetTextRECT(), c.placement >= 0 && c.placement <= 5 ? at(c.text) : IRECT());
  // In placements 0, 1, 3, 4 and 5 the hit rectangle takes its edge on the text's side from the
  // text rectangle. Placement 0, for example, grows from 64 to 84 rows. Placement 2 keeps the
  // knob's own rectangle.
  EXPECT_EQ(*knob.GetTargetRECT(), at(c.hit));
  EXPECT_EQ(*knob.GetRECT(), at(IRECT(0, 0, 64, 64)));
  EXPECT_EQ(knob.GetImageRECT(), at(IRECT(0, 0, 64, 64)));
}

INSTANTIATE_TEST_SUITE_P(
  Placements, KnobPlacement,
  ::testing::Values(
    // 64 x 64 frame, size 12, offset 0 (th 16, ct = y + 26).
    PlacementCase{0, 0, 12, {0, 68, 64, 84}, {0, 0, 64, 84}}, PlacementCase{1, 0, 12, {0, -20, 64, 0}, {0, -20, 64, 64}},
    PlacementCase{2, 0, 12, {0, 26, 64, 42}, {0, 0, 64, 64}}, PlacementCase{3, 0, 12, {-64, 26, 0, 42}, {-64, 0, 64, 64}},
    PlacementCase{4, 0, 12, {66, 26, 74, 42}, {0, 0, 74, 64}}, PlacementCase{5, 0, 12, {60, 48, 68, 64}, {0, 0, 68, 64}},
    // Offset 10 moves the text down in placements 0, 2, 3 and 4 only.
    PlacementCase{0, 10, 12, {0, 78, 64, 94}, {0, 0, 64, 94}}, PlacementCase{1, 10, 12, {0, -20, 64, 0}, {0, -20, 64, 64}},
    PlacementCase{2, 10, 12, {0, 36, 64, 52}, {0, 0, 64, 64}}, PlacementCase{3, 10, 12, {-64, 36, 0, 52}, {-64, 0, 64, 64}},
    PlacementCase{4, 10, 12, {66, 36, 74, 52}, {0, 0, 74, 64}}, PlacementCase{5, 10, 12, {60, 48, 68, 64}, {0, 0, 68, 64}},
    // Size 10: placement 4's right edge depends on the size alone, inside the knob.
    PlacementCase{4, 0, 10, {66, 27, 62, 41}, {0, 0, 62, 64}},
    // Outside 0..5: no text rectangle, the knob's own hit rectangle.
    PlacementCase{6, 0, 12, {0, 0, 0, 0}, {0, 0, 64, 64}}, PlacementCase{-1, 0, 12, {0, 0, 0, 0}, {0, 0, 64, 64}}),
  [](const ::testing::TestParamInfo<PlacementCase>& info) {
    const PlacementCase& c = info.param;
    // The name carries all three values. Only the size tells apart the two cases with placement 4
    // and offset 0.
    return CaseName("placement " + std::to_string(c.placement) + " offset " + std::to_string(c.offset) + " size " +
                    std::to_string(c.size));
  });

} // namespace
