// Edits stay whole gestures and an open text entry keeps what was typed:
// double clicks inside and outside the entry, the wheel during a held press,
// and a press that ends without its release.
#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class EditorGesture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    IGraphics::SetResourceSearchPath(OL_IMAGE_DIR);
    plug = std::make_unique<SpyPlug>();
    plug->recordParamChanges = false;
    g = plug->GetGUI();
    cairo_surface_destroy(g->RenderSnapshot()); // knob texts take their drawn shape
    HostSet(plug.get(), kGainLevel, -3.0);
    plug->events.clear();
  }
  double Gain() { return plug->GetParam(kGainLevel)->Value(); }
  // The host events as text: "B7 I7 E7 " (begin, inform, end with the index).
  std::string Trace()
  {
    std::string s;
    for (const auto& e : plug->events)
    {
      const char* kind = e.kind == HostEvent::kBegin ? "B" : e.kind == HostEvent::kEnd ? "E" : "I";
      s += kind + std::to_string(e.idx) + " ";
    }
    return s;
  }
  // Opens the gain knob's entry with a press on its text and types "12".
  IRECT OpenEntryAndType()
  {
    Click(g, 168, 269);
    EXPECT_TRUE(g->TextEntryActive());
    Type(g, "12");
    plug->events.clear();
    return g->TextEntryRect();
  }
  std::unique_ptr<SpyPlug> plug;
  IGraphics* g = nullptr;
};

TEST_F(EditorGesture, DoubleClickInsideAnOpenEntryStaysInIt)
{
  const IRECT field = OpenEntryAndType();
  const int x = field.L + 2, y = (field.T + field.B) / 2;
  DoubleClick(g, x, y);
  EXPECT_TRUE(g->TextEntryActive());
  EXPECT_EQ(g->TextEntryText(), "12");
  EXPECT_EQ(Gain(), -3.0);
  EXPECT_EQ(Trace(), "");
  g->OnKeyDown(IGraphics::kKeyEnter);
  EXPECT_EQ(Gain(), 12.0);
  EXPECT_EQ(Trace(), "B7 I7 E7 ");
}

TEST_F(EditorGesture, DoubleClickOutsideTheEntryBehavesAsBefore)
{
  // On the knob beside its text: the entry commits, then the double click
  // restores the knob's default, each a gesture of its own.
  OpenEntryAndType();
  DoubleClick(g, 140, 240);
  EXPECT_FALSE(g->TextEntryActive());
  EXPECT_EQ(Gain(), 0.0);
  EXPECT_EQ(Trace(), "B7 I7 E7 B7 I7 E7 B7 I7 E7 ");

  // The double click whose first press opened the entry still belongs to
  // the knob: its default, and no entry left open.
  HostSet(plug.get(), kGainLevel, -3.0);
  const IRECT t = static_cast<IKnobMultiControlText*>(g->GetControl(8))->GetTextRECT();
  DoubleClick(g, (t.L + t.R) / 2, (t.T + t.B) / 2);
  EXPECT_FALSE(g->TextEntryActive());
  EXPECT_EQ(Gain(), 0.0);
}

TEST_F(EditorGesture, WheelIsIgnoredWhileAPressIsHeld)
{
  g->OnMouseDown(140, 240, IMouseMod(true));
  g->OnMouseDrag(140, 230, IMouseMod(true));
  g->OnMouseWheel(63, 341, IMouseMod(), 3); // over the pan knob
  g->OnMouseWheel(140, 240, IMouseMod(), 3); // over the held knob itself
  g->OnMouseUp(140, 230, IMouseMod(true));
  EXPECT_EQ(plug->GetParam(kPan)->Value(), 0.0);
  EXPECT_EQ(Trace(), "B7 I7 I7 E7 ");
  // Released, the wheel is an edit of its own again.
  plug->events.clear();
  g->OnMouseWheel(63, 341, IMouseMod(), 1);
  EXPECT_EQ(Trace(), "B9 I9 E9 ");
}

TEST_F(EditorGesture, APressThatLosesTheMouseEndsItsGesture)
{
  g->OnMouseDown(140, 240, IMouseMod(true));
  g->OnMouseDrag(140, 230, IMouseMod(true));
  g->OnMouseCaptureLost();
  EXPECT_EQ(Trace(), "B7 I7 I7 E7 ");
  // What the lost press would still have sent goes nowhere.
  g->OnMouseDrag(140, 200, IMouseMod(true));
  g->OnMouseUp(140, 200, IMouseMod(true));
  g->OnMouseCaptureLost();
  EXPECT_EQ(Trace(), "B7 I7 I7 E7 ");
}

} // namespace
