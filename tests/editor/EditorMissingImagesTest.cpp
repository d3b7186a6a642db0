// An instance whose editor images cannot be found keeps its layout, draws
// what it can, edits parameters and processes audio.
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(MissingImages, InstanceStaysUsable)
{
  IGraphics::SetResourceSearchPath("/nonexistent/editor-images");
  SpyPlug plug;
  IGraphics* g = plug.GetGUI();
  EXPECT_EQ(IGraphics::ImageDecodeCount(), 0);
  ASSERT_EQ(g->NControls(), 25);
  // The layout stands: the stand-in frames have the sizes the images would have.
  EXPECT_EQ(*g->GetControl(0)->GetRECT(), IRECT(0, 0, 264, 513));
  EXPECT_EQ(*g->GetControl(1)->GetRECT(), IRECT(114, 14, 138, 38));
  EXPECT_EQ(*g->GetControl(3)->GetRECT(), IRECT(59, 80, 203, 104));
  EXPECT_EQ(*g->GetControl(6)->GetRECT(), IRECT(58, 207, 202, 223));
  EXPECT_EQ(*g->GetControl(8)->GetRECT(), IRECT(136, 235, 200, 299));
  EXPECT_EQ(*g->GetControl(16)->GetRECT(), IRECT(24, 18, 32, 442));
  EXPECT_EQ(*g->GetControl(23)->GetRECT(), IRECT(250, 18, 258, 442));
  EXPECT_EQ(static_cast<IBitmapControl*>(g->GetControl(16))->GetBitmap().N, 100);

  // Editing and processing work.
  Click(g, 120, 20);
  EXPECT_EQ(plug.GetParam(kDcBlock)->Value(), 1.0);
  Click(g, 100, 90);
  EXPECT_EQ(plug.GetParam(kChannelSelector)->Value(), 1.0);
  PrepareAudio(&plug, 48000, 480);
  ProcessConst(&plug, 0.5, 480);
  EXPECT_EQ(plug.PeakReadOut()->TextCopy(), "-6.02");

  // Drawing works: the images are transparent, the texts are there.
  IRECT painted;
  EXPECT_TRUE(g->PaintDirty(&painted));
  cairo_surface_t* s = g->RenderSnapshot();
  const Picture pic = FromSurface(s);
  cairo_surface_destroy(s);
  Picture black = pic;
  for (auto& p : black.px) p = {0, 0, 0};
  EXPECT_EQ(MaxDiff(pic, black, IRECT(114, 14, 138, 38)), 0);
  EXPECT_TRUE(InkBox(pic, black, IRECT(150, 485, 256, 508)).HasArea()); // "V. 1.2.1"
  EXPECT_TRUE(InkBox(pic, black, IRECT(0, 460, 60, 484)).HasArea());    // "-6.02"
}

} // namespace
