// Mouse and keys through the editor: switches, selectors, knobs, caption,
// readouts, host edit gestures and the host's context menu, text entry.
#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <iomanip>

namespace {

class EditorMouse : public ::testing::Test
{
protected:
  void SetUp() override
  {
    IGraphics::SetResourceSearchPath(OL_IMAGE_DIR);
    plug = std::make_unique<SpyPlug>();
    g = plug->GetGUI();
    // Knob text rectangles take their drawn shape, as in an open editor.
    cairo_surface_destroy(g->RenderSnapshot());
    plug->events.clear();
  }
  double Value(int idx) { return plug->GetParam(idx)->Value(); }
  // The host-side events of parameter idx, as text ("B", "I0.5", "E", "M",
  // "C3" for OnParamChange with source 3).
  std::string Trace(int idx)
  {
    std::string s;
    for (const auto& e : plug->events)
    {
      if (e.idx != idx) continue;
      char buf[32];
      switch (e.kind)
      {
        case HostEvent::kBegin: s += "B "; break;
        case HostEvent::kEnd: s += "E "; break;
        case HostEvent::kMenu: s += "M "; break;
        case HostEvent::kInform: std::snprintf(buf, sizeof(buf), "I%g ", e.value); s += buf; break;
        case HostEvent::kParamChange: std::snprintf(buf, sizeof(buf), "C%g ", e.value); s += buf; break;
      }
    }
    return s;
  }
  std::unique_ptr<SpyPlug> plug;
  IGraphics* g = nullptr;
};

TEST_F(EditorMouse, DcSwitchPressAndDoubleClick)
{
  Click(g, 114, 14);
  EXPECT_EQ(Value(kDcBlock), 1.0);
  EXPECT_EQ(static_cast<IBitmapControl*>(g->GetControl(1))->CurrentFrame(), 2);
  EXPECT_EQ(Trace(kDcBlock), "B I1 C3 E ");
  Click(g, 137, 37); // the last pixel inside
  EXPECT_EQ(Value(kDcBlock), 0.0);
  // Just outside: the background takes the press and nothing changes.
  Click(g, 138, 20);
  EXPECT_EQ(Value(kDcBlock), 0.0);
  EXPECT_EQ(g->GetMouseControlIdx(138, 20), 0);

  // The second click of a double click is a press too: the switch ends as it was.
  plug->events.clear();
  DoubleClick(g, 120, 20);
  EXPECT_EQ(Value(kDcBlock), 0.0);
  EXPECT_EQ(Trace(kDcBlock), "B I1 C3 E B I0 C3 E ");
}

TEST_F(EditorMouse, SelectorZoneBoundaries)
{
  struct Case
  {
    int x, y;
    double value; // plain, -1: unchanged
  };
  const Case channel[] = {{59, 90, 0}, {94, 90, 0}, {95, 90, 1}, {130, 90, 1}, {131, 90, 2},
                          {166, 90, 2}, {167, 90, 3}, {202, 90, 3}, {203, 90, -1}, {100, 79, -1}, {100, 104, -1}};
  for (const auto& c : channel)
  {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    HostSet(plug.get(), kChannelSelector, 2.0); // something else first
    if (c.value == 2.0) HostSet(plug.get(), kChannelSelector, 0.0);
    const double before = Value(kChannelSelector);
    Click(g, c.x, c.y);
    EXPECT_EQ(Value(kChannelSelector), c.value < 0 ? before : c.value);
  }
  const Case mode[] = {{58, 210, 0}, {129, 222, 0}, {130, 207, 1}, {201, 215, 1}, {202, 215, -1}};
  for (const auto& c : mode)
  {
    SCOPED_TRACE(::testing::Message() << "mode " << c.x << "," << c.y);
    HostSet(plug.get(), kAutoGainMode, c.value == 1 ? 0.0 : 1.0);
    const double before = Value(kAutoGainMode);
    Click(g, c.x, c.y);
    EXPECT_EQ(Value(kAutoGainMode), c.value < 0 ? before : c.value);
  }
}

TEST_F(EditorMouse, KnobDragAndWheel)
{
  struct Case
  {
    const char* what;
    int dy;
    IMouseMod mod;
    int steps;
    double expectNorm;
  };
  const Case cases[] = {
    {"256 px up: the whole range", -256, IMouseMod(true), 1, 1.0},
    {"in 16 steps", -256, IMouseMod(true), 16, 1.0},
    {"128 px: half", -128, IMouseMod(true), 4, 0.5},
    {"with Control, 2560 px", -2560, IMouseMod(true, false, false, true), 10, 1.0},
    {"with Shift, 256 px is a tenth", -256, IMouseMod(true, false, true), 1, 0.1},
    {"downward stays at the bottom", 100, IMouseMod(true), 1, 0.0},
    {"right button drags too", -64, IMouseMod(false, true), 1, 0.25},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    HostSet(plug.get(), kGainLevel, -60.0);
    Drag(g, 140, 240, c.dy, c.mod, c.steps); // off the text
    EXPECT_NEAR(g->GetControl(8)->GetValue(), c.expectNorm, 1e-9);
    EXPECT_NEAR(plug->GetParam(kGainLevel)->GetNormalized(), c.expectNorm, 1e-9);
  }

  // Wheel: a hundredth per notch, a thousandth with a modifier; each turn is
  // a complete edit.
  HostSet(plug.get(), kGainLevel, 0.0);
  plug->events.clear();
  g->OnMouseWheel(150, 250, IMouseMod(), 1);
  EXPECT_NEAR(Value(kGainLevel), 1.2, 1e-9);
  g->OnMouseWheel(150, 250, IMouseMod(false, false, false, true), -2);
  EXPECT_NEAR(Value(kGainLevel), 1.2 - 0.24, 1e-9);
  EXPECT_EQ(Trace(kGainLevel).substr(0, 2), "B ");
  EXPECT_EQ(Trace(kGainLevel).substr(Trace(kGainLevel).size() - 2), "E ");
}

TEST_F(EditorMouse, PlacementBelowNeedsTheTextRowsToo)
{
  // A knob with its text below reaches over 84 rows: 336 px for the range.
  const IRECT r = *g->GetControl(8)->GetTargetRECT();
  EXPECT_EQ(r.H(), 64);
  std::vector<unsigned int> px(64 * 64 * 2, 0);
  IBitmap strip(px.data(), 1, 64, 128, 2, false);
  IText style(12, IColor(255, 220, 220, 220), "Arial");
  auto* knob = new IKnobMultiControlText(plug.get(), 10, 10, kPan, &strip, &style, true, 0, 0);
  g->AttachControl(knob);
  HostSet(plug.get(), kPan, -100.0);
  Drag(g, 20, 20, -336, IMouseMod(true), 3);
  EXPECT_NEAR(Value(kPan), 100.0, 1e-9);
}

TEST_F(EditorMouse, DoubleClickRestoresDefaults)
{
  HostSet(plug.get(), kGainLevel, 12.0);
  HostSet(plug.get(), kPan, -40.0);
  HostSet(plug.get(), kStereoWidth, 180.0);
  DoubleClick(g, 140, 240);
  DoubleClick(g, 63, 341);
  DoubleClick(g, 144, 341);
  EXPECT_EQ(Value(kGainLevel), 0.0);
  EXPECT_EQ(Value(kPan), 0.0);
  EXPECT_EQ(Value(kStereoWidth), 100.0);

  // On the text too: the entry its first press opened closes again.
  HostSet(plug.get(), kGainLevel, 12.0);
  cairo_surface_destroy(g->RenderSnapshot());
  const IRECT t = static_cast<IKnobMultiControlText*>(g->GetControl(8))->GetTextRECT();
  DoubleClick(g, (t.L + t.R) / 2, (t.T + t.B) / 2);
  EXPECT_FALSE(g->TextEntryActive());
  EXPECT_EQ(Value(kGainLevel), 0.0);
}

TEST_F(EditorMouse, PressOffTheTextSendsTheUnchangedValueInOneGesture)
{
  HostSet(plug.get(), kGainLevel, -3.5);
  plug->events.clear();
  Click(g, 140, 240);
  EXPECT_FALSE(g->TextEntryActive());
  EXPECT_EQ(Value(kGainLevel), -3.5);
  char want[64];
  std::snprintf(want, sizeof(want), "B I%g C3 E ", plug->GetParam(kGainLevel)->GetNormalized());
  EXPECT_EQ(Trace(kGainLevel), want);
}

TEST_F(EditorMouse, TextRectangleIsReshapedToTheDrawnText)
{
  auto* gain = static_cast<IKnobMultiControlText*>(g->GetControl(8));
  const IRECT r = gain->GetTextRECT();
  EXPECT_LT(r.W(), 64);
  EXPECT_GT(r.W(), 20);
  EXPECT_EQ(static_cast<int>((r.L + r.R) * 0.5), 168);
  EXPECT_EQ(r.T, 261);
  EXPECT_EQ(r.B, 277);
  // Drawing again keeps the same centre.
  cairo_surface_destroy(g->RenderSnapshot());
  EXPECT_EQ(gain->GetTextRECT(), r);
  // A press inside the original band but beside the text sends the value.
  Click(g, 137, 269);
  EXPECT_FALSE(g->TextEntryActive());
  Click(g, 168, 269);
  EXPECT_TRUE(g->TextEntryActive());
}

struct EntryCase
{
  const char* what;
  const char* keys;
  int finish; // key that ends the entry; 0: a press elsewhere; -1: a wheel turn
  double expect;
  bool changed;
};

class KnobTextEntry : public EditorMouse, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(KnobTextEntry, GainLevel)
{
  const EntryCase c = GetParam();
  Click(g, 168, 269);
  ASSERT_TRUE(g->TextEntryActive());
  EXPECT_EQ(g->TextEntryText(), "0.0");
  EXPECT_EQ(g->TextEntryRect(), static_cast<IKnobMultiControlText*>(g->GetControl(8))->GetTextRECT());
  plug->events.clear();
  Type(g, c.keys);
  if (c.finish > 0)
    g->OnKeyDown(c.finish);
  else if (c.finish == 0)
    Click(g, 10, 10);
  else
    g->OnMouseWheel(168, 269, IMouseMod(), 1);
  EXPECT_FALSE(g->TextEntryActive());
  EXPECT_DOUBLE_EQ(Value(kGainLevel), c.expect);
  EXPECT_NEAR(g->GetControl(8)->GetValue(), plug->GetParam(kGainLevel)->GetNormalized(), 1e-12);
  if (c.changed)
  {
    char want[64];
    std::snprintf(want, sizeof(want), "B I%g C3 E ", plug->GetParam(kGainLevel)->GetNormalized());
    EXPECT_EQ(Trace(kGainLevel), want);
  }
  else
  {
    EXPECT_EQ(Trace(kGainLevel), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
  Cases, KnobTextEntry,
  ::testing::Values(EntryCase{"12 Enter", "12", IGraphics::kKeyEnter, 12.0, true},
                    EntryCase{"99 is limited to 60", "99", IGraphics::kKeyEnter, 60.0, true},
                    EntryCase{"-99 is limited to -60", "-99", IGraphics::kKeyEnter, -60.0, true},
                    EntryCase{"decimals", "-3.5", IGraphics::kKeyEnter, -3.5, true},
                    EntryCase{"letters are not taken", "1a2b", IGraphics::kKeyEnter, 12.0, true},
                    EntryCase{"no number reads as 0 (unchanged here)", "-", IGraphics::kKeyEnter, 0.0, false},
                    EntryCase{"Esc changes nothing", "12", IGraphics::kKeyEscape, 0.0, false},
                    EntryCase{"a wheel turn cancels", "12", -1, 0.0, false},
                    EntryCase{"a press elsewhere commits", "7", 0, 7.0, true}),
  [](const ::testing::TestParamInfo<EntryCase>& info) { return CaseName(info.param.what); });

TEST_F(EditorMouse, TextEntryHoldsSevenCharacters)
{
  Click(g, 168, 269);
  Type(g, "123456789");
  EXPECT_EQ(g->TextEntryText(), "1234567");
  g->OnKeyDown(IGraphics::kKeyBackspace);
  g->OnKeyDown(IGraphics::kKeyLeft);
  g->OnKeyDown(IGraphics::kKeyLeft);
  Type(g, "-9"); // the 9 would be the eighth character
  EXPECT_EQ(g->TextEntryText(), "1234-56");
  g->OnKeyDown(IGraphics::kKeyHome);
  g->OnKeyDown(IGraphics::kKeyDelete);
  g->OnKeyDown(IGraphics::kKeyDelete);
  g->OnKeyDown(IGraphics::kKeyDelete);
  EXPECT_EQ(g->TextEntryText(), "4-56");
  g->OnKeyDown(IGraphics::kKeyEnter);
  EXPECT_EQ(Value(kGainLevel), 4.0); // read as far as it is a number
}

TEST_F(EditorMouse, CaptionOpensTextEntryForAutoGainLevel)
{
  // Either button opens it (the host shows no menu of its own here).
  for (bool right : {false, true})
  {
    SCOPED_TRACE(right ? "right" : "left");
    HostSet(plug.get(), kAutoGainLevel, -6.0);
    Click(g, 70, 280, IMouseMod(!right, right));
    ASSERT_TRUE(g->TextEntryActive());
    EXPECT_EQ(g->TextEntryText(), "-6");
    EXPECT_EQ(g->TextEntryRect(), IRECT(62, 276, 94, 288));
    Type(g, "-20");
    g->OnKeyDown(IGraphics::kKeyEnter);
    EXPECT_EQ(Value(kAutoGainLevel), -20.0);
  }
  // Positive numbers are limited to the range's top, 0 dB.
  Click(g, 70, 280);
  Type(g, "+5");
  g->OnKeyDown(IGraphics::kKeyEnter);
  EXPECT_EQ(Value(kAutoGainLevel), 0.0);
  // No decimal point for... a continuous parameter takes it.
  Click(g, 70, 280);
  Type(g, "-1.5");
  EXPECT_EQ(g->TextEntryText(), "-1.5");
  g->OnKeyDown(IGraphics::kKeyEscape);
}

TEST_F(EditorMouse, RightPressOffersTheHostMenuFirst)
{
  plug->hostShowsMenu = true;
  g->OnMouseDown(120, 20, IMouseMod(false, true));
  g->OnMouseUp(120, 20, IMouseMod(false, true));
  EXPECT_EQ(Value(kDcBlock), 0.0);
  EXPECT_EQ(Trace(kDcBlock), "M ");
  EXPECT_EQ(plug->menuX, 120);
  EXPECT_EQ(plug->menuY, 20);

  // Without a host menu the press reaches the control.
  plug->hostShowsMenu = false;
  plug->events.clear();
  Click(g, 120, 20, IMouseMod(false, true));
  EXPECT_EQ(Value(kDcBlock), 1.0);
  EXPECT_EQ(Trace(kDcBlock), "M B I1 C3 E ");

  // Controls without a parameter never ask for the menu.
  plug->hostShowsMenu = true;
  plug->events.clear();
  Click(g, 20, 470, IMouseMod(false, true));
  Click(g, 28, 100, IMouseMod(false, true));
  EXPECT_TRUE(plug->events.empty());
  EXPECT_TRUE(plug->PeakReadOut()->ClickPending());
}

TEST_F(EditorMouse, ReadoutClickClearsItsKindOnly)
{
  // Blocks longer than a second: the meters show each block's own level.
  PrepareAudio(plug.get(), 1000, 1200);
  ProcessConst(plug.get(), 0.5, 1200);
  EXPECT_EQ(plug->PeakReadOut()->TextCopy(), "-6.02");
  EXPECT_EQ(plug->RmsReadOut()->TextCopy(), "-6.02");

  Click(g, 27, 472); // peak readout, inside its rectangle
  EXPECT_TRUE(plug->PeakReadOut()->ClickPending());
  EXPECT_FALSE(plug->RmsReadOut()->ClickPending());
  ProcessConst(plug.get(), 0.0, 1200);
  EXPECT_FALSE(plug->PeakReadOut()->ClickPending());
  {
    IPlugBase::IMutexLock lock(plug.get());
    EXPECT_EQ(plug->MaxDb(0), -100.0);
    EXPECT_EQ(plug->MaxDb(1), -100.0);
    EXPECT_NEAR(plug->MaxDb(2), -6.02, 0.01);
    EXPECT_NEAR(plug->MaxDb(3), -6.02, 0.01);
  }
  // The text stays until a maximum rises again.
  EXPECT_EQ(plug->PeakReadOut()->TextCopy(), "-6.02");

  // A right press on the RMS readout is a click as well, and no menu.
  plug->hostShowsMenu = true;
  plug->events.clear();
  Click(g, 239, 472, IMouseMod(false, true));
  EXPECT_TRUE(plug->RmsReadOut()->ClickPending());
  EXPECT_TRUE(plug->events.empty());
}

// --------------------------------------------------------------------------
// The framework's pop-up menu for enumerations, on a caption of our own.

TEST_F(EditorMouse, EnumerationGetsAMenuOfItsDisplayTexts)
{
  IText style(12, IColor(255, 220, 220, 220), "Arial");
  const int idx = g->AttachControl(new ICaptionControl(plug.get(), IRECT(100, 300, 140, 312), kChannelSelector, &style));
  auto* caption = g->GetControl(idx);
  Click(g, 110, 305);
  ASSERT_TRUE(g->MenuActive());
  EXPECT_FALSE(g->TextEntryActive());
  ASSERT_EQ(g->MenuItemCount(), 4);
  const IRECT item2 = g->MenuItemRect(2);
  EXPECT_EQ(item2.L, 100);
  EXPECT_EQ(g->MenuItemRect(0).T, 312); // hangs below the caption
  plug->events.clear();
  Click(g, item2.L + 3, item2.T + 3);
  EXPECT_FALSE(g->MenuActive());
  EXPECT_EQ(Value(kChannelSelector), 2.0);
  EXPECT_NEAR(caption->GetValue(), 2.0 / 3.0, 1e-12);
  EXPECT_EQ(Trace(kChannelSelector), "B I0.666667 C3 E ");

  // Esc and a press outside close it without a change.
  Click(g, 110, 305);
  g->OnKeyDown(IGraphics::kKeyEscape);
  EXPECT_FALSE(g->MenuActive());
  Click(g, 110, 305);
  Click(g, 5, 5);
  EXPECT_FALSE(g->MenuActive());
  EXPECT_EQ(Value(kChannelSelector), 2.0);
  // Booleans with display texts get the menu too.
  const int b = g->AttachControl(new ICaptionControl(plug.get(), IRECT(100, 480, 140, 492), kClip, &style));
  (void)b;
  Click(g, 110, 485);
  ASSERT_TRUE(g->MenuActive());
  EXPECT_EQ(g->MenuItemCount(), 2);
  EXPECT_LE(g->MenuItemRect(1).B, 480); // no room below: above the caption
  g->OnKeyDown(IGraphics::kKeyDown);
  g->OnKeyDown(IGraphics::kKeyEnter);
  EXPECT_EQ(Value(kClip), 1.0);
}

// A caption whose drawn text a test can read.
class ReadableCaption : public ICaptionControl
{
public:
  using ICaptionControl::ICaptionControl;
  std::string Text()
  {
    char buf[64];
    CurrentText(buf, sizeof(buf));
    return buf;
  }
};

TEST_F(EditorMouse, SwitchTextsAndMenuFollowWhatTheChainDoes)
{
  // Between its two values a switch (and "Auto Gain Mode") is on from 0.5
  // up, as the chain reads it: so are its caption and the item its menu
  // opens on. "Channel Selector" reads its value truncated.
  IText style(12, IColor(255, 220, 220, 220), "Arial");
  struct Case
  {
    int idx;
    double plain;
    const char* text;
    double committed; // the value Enter commits on the menu's opening item
  };
  const Case cases[] = {
    {kMute, 0.4, "off", 0.0},          {kMute, 0.5, "on", 1.0},          {kMute, 0.6, "on", 1.0},
    {kLimit, 0.6, "on", 1.0},          {kDcBlock, 0.49, "off", 0.0},     {kAutoGainMode, 0.4, "Peak", 0.0},
    {kAutoGainMode, 0.6, "RMS", 1.0},  {kChannelSelector, 1.8, "L", 1.0}, {kChannelSelector, 2.5, "R", 2.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "parameter " << c.idx << " at " << c.plain);
    auto* caption = new ReadableCaption(plug.get(), IRECT(100, 300, 140, 312), c.idx, &style, false);
    const int ctl = g->AttachControl(caption);
    HostSet(plug.get(), c.idx, c.plain);
    EXPECT_EQ(caption->Text(), c.text);
    Click(g, 110, 305);
    ASSERT_TRUE(g->MenuActive());
    g->OnKeyDown(IGraphics::kKeyEnter);
    EXPECT_EQ(Value(c.idx), c.committed);
    g->GetControl(ctl)->Hide(true);
  }
}

TEST_F(EditorMouse, WholeNumbersShowAndOpenAsTheNearestWholeNumber)
{
  // A host that keeps normalised values as 32-bit floats sets Pan -40 as
  // 0.300000012f (-39.9999976): the knob's text, the caption and the text
  // entry that opens on them hold the nearest whole number.
  IText style(12, IColor(255, 220, 220, 220), "Arial");
  auto* caption = new ReadableCaption(plug.get(), IRECT(100, 300, 140, 312), kAutoGainLevel, &style, false);
  g->AttachControl(caption);
  struct Case
  {
    int idx;
    float normalized;
    int control; // the knob's index, -1 for the caption
    int x, y;    // a press on its text
    const char* shown;
    const char* entry;
  };
  const Case cases[] = {
    {kPan, 0.300000012f, 9, 91, 371, "-40 ", "-40"},             // -39.9999976
    {kPan, 0.649999976f, 9, 91, 371, "30 ", "30"},               // 29.9999952
    {kPan, 0.4375f, 9, 91, 371, "-13 ", "-13"},                  // -12.5
    {kPan, 0.49999997f, 9, 91, 371, "0 ", "0"},                  // -0.0000060
    {kStereoWidth, 0.734375f, 10, 172, 371, "147 %", "147"},     // 146.875
    {kAutoGainLevel, 0.800000012f, -1, 70, 280, "-12", "-12"},   // -11.9999993
    {kGainLevel, 0.470833331f, 8, 168, 269, "-3.5 dB", "-3.5"},  // -3.5000002
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "parameter " << c.idx << " at " << std::setprecision(9) << c.normalized);
    HostSet(plug.get(), c.idx, plug->GetParam(c.idx)->GetNonNormalized(c.normalized));
    const double set = Value(c.idx);
    if (c.control >= 0)
      EXPECT_EQ(static_cast<IKnobMultiControlText*>(g->GetControl(c.control))->FormValueText(), c.shown);
    else
      EXPECT_EQ(caption->Text(), c.shown);
    Click(g, c.x, c.y);
    ASSERT_TRUE(g->TextEntryActive());
    EXPECT_EQ(g->TextEntryText(), c.entry);
    g->OnKeyDown(IGraphics::kKeyEscape);
    EXPECT_EQ(Value(c.idx), set);
  }
}

} // namespace
