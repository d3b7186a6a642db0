// The editor's platform flavours: the Windows build's DPI scale and fitted
// knob text, the macOS build's fixed knob text band, and their redraw rates.
#include "EditorFixture.h"
#include "IGraphicsPlatforms.h"

#include <gtest/gtest.h>

namespace {

class Flavour : public ::testing::Test
{
protected:
  void SetUp() override
  {
    IGraphics::SetResourceSearchPath(OL_IMAGE_DIR);
    plug = std::make_unique<SpyPlug>();
    g = plug->GetGUI();
  }
  IKnobMultiControlText* Gain() { return static_cast<IKnobMultiControlText*>(g->GetControl(8)); }
  std::unique_ptr<SpyPlug> plug;
  IGraphics* g = nullptr;
};

#if defined(OL_PLATFORM_WINDOWS)

TEST_F(Flavour, WindowsRedrawsThirtyTimesASecond)
{
  EXPECT_NE(dynamic_cast<IGraphicsWin*>(g), nullptr);
  EXPECT_EQ(g->FPS(), 30);
  EXPECT_EQ(g->GetScale(), 1.0);
}

TEST_F(Flavour, WindowsDpiScaleDividesMousePositions)
{
  g->SetScale(1.5); // a 144 DPI screen
  EXPECT_EQ(g->WindowWidth(), 396);
  EXPECT_EQ(g->WindowHeight(), 770);

  // Window pixel (171, 21) is editor pixel (114, 14): the DC switch.
  Click(g, 171, 21);
  EXPECT_EQ(plug->GetParam(kDcBlock)->Value(), 1.0);
  // (170, 21) is editor pixel (113, 14), just left of it.
  Click(g, 170, 21);
  EXPECT_EQ(plug->GetParam(kDcBlock)->Value(), 1.0);
  // (206, 56) is (137, 37), its last pixel.
  Click(g, 206, 56);
  EXPECT_EQ(plug->GetParam(kDcBlock)->Value(), 0.0);

  // A drag counts editor pixels: 384 window pixels are 256 editor pixels.
  HostSet(plug.get(), kGainLevel, -60.0);
  Drag(g, 210, 360, -384, IMouseMod(true), 4);
  EXPECT_NEAR(plug->GetParam(kGainLevel)->Value(), 60.0, 1e-9);

  // The picture is stretched to the window.
  cairo_surface_t* s = g->RenderSnapshot(true);
  EXPECT_EQ(cairo_image_surface_get_width(s), 396);
  EXPECT_EQ(cairo_image_surface_get_height(s), 770);
  cairo_surface_destroy(s);
}

TEST_F(Flavour, WindowsKnobTextRectangleFitsTheDrawnText)
{
  EXPECT_EQ(Gain()->GetTextRECT(), IRECT(136, 261, 200, 277));
  cairo_surface_destroy(g->RenderSnapshot());
  const IRECT r = Gain()->GetTextRECT();
  EXPECT_LT(r.W(), 64);
  EXPECT_EQ(static_cast<int>((r.L + r.R) * 0.5), 168);
  // Beside the text but inside the band it started with: the value is sent
  // unchanged, no text entry.
  plug->events.clear();
  Click(g, r.L - 3, 269);
  EXPECT_FALSE(g->TextEntryActive());
  ASSERT_EQ(plug->events.size(), 4u); // begin, inform, OnParamChange, end
  Click(g, (r.L + r.R) / 2, 269);
  EXPECT_TRUE(g->TextEntryActive());
}

#elif defined(OL_PLATFORM_MAC)

TEST_F(Flavour, MacRedrawsTwentyFiveTimesASecond)
{
  EXPECT_NE(dynamic_cast<IGraphicsMac*>(g), nullptr);
  EXPECT_EQ(g->FPS(), 25);
  EXPECT_STRNE(static_cast<IGraphicsMac*>(g)->GetBundleID(), "");
}

TEST_F(Flavour, MacKnobKeepsItsTextBand)
{
  EXPECT_EQ(Gain()->GetTextRECT(), IRECT(148, 261, 187, 277));
  EXPECT_EQ(static_cast<IKnobMultiControlText*>(g->GetControl(9))->GetTextRECT(), IRECT(71, 363, 110, 379));
  cairo_surface_destroy(g->RenderSnapshot());
  HostSet(plug.get(), kGainLevel, -12.3);
  cairo_surface_destroy(g->RenderSnapshot());
  EXPECT_EQ(Gain()->GetTextRECT(), IRECT(148, 261, 187, 277));
  // The whole band opens text entry; just outside it the value is sent.
  Click(g, 148, 261);
  EXPECT_TRUE(g->TextEntryActive());
  g->CancelTextEntry();
  Click(g, 186, 276);
  EXPECT_TRUE(g->TextEntryActive());
  g->CancelTextEntry();
  Click(g, 147, 269);
  EXPECT_FALSE(g->TextEntryActive());
  EXPECT_DOUBLE_EQ(plug->GetParam(kGainLevel)->Value(), -12.3);
}

#endif

} // namespace
