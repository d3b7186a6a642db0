// This program carries the plug-in and its "PNG" resources as the DLL does,
// and is entered as the DLL is: the loader's module handle recorded, then the
// hook that the module entry runs on the first load. The editor loads its
// images through the handle that hook stored, not through a module it looks
// up itself.
#include "IGraphics.h"
#include "OrvaneLumetrim.h"
#include "VST3ModuleEntry.h"

#include <cairo.h>
#include <windows.h>

#include <cstdint>

#include <gtest/gtest.h>

namespace {

class ProgramAsModule : public ::testing::Environment
{
public:
  void SetUp() override
  {
    gModuleHandle = GetModuleHandleW(nullptr);
    ASSERT_TRUE(InitModule());
  }
};
::testing::Environment* const kProgramAsModule = ::testing::AddGlobalTestEnvironment(new ProgramAsModule);

// Runs in a process of its own (the image cache is process-wide).
TEST(EditorModuleHandle, ImagesComeThroughTheHandleTheModuleEntryStored)
{
  ASSERT_EQ(IGraphics::ImageDecodeCount(), 0) << "an image was decoded before this case";
  void* const stored = gHInstance;
  ASSERT_EQ(stored, static_cast<void*>(GetModuleHandleW(nullptr)));

  // The handle of a module without the images: the editor finds none.
  gHInstance = GetModuleHandleW(L"kernel32.dll");
  {
    OrvaneLumetrim plug{IPlugInstanceInfo()};
    EXPECT_EQ(IGraphics::ImageDecodeCount(), 0);
  }
  // The stored handle: all nine, and the background is drawn.
  gHInstance = stored;
  OrvaneLumetrim plug{IPlugInstanceInfo()};
  EXPECT_EQ(IGraphics::ImageDecodeCount(), 9);
  cairo_surface_t* s = plug.GetGUI()->RenderSnapshot();
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  EXPECT_EQ(px[0] >> 24, 0xFFu) << "an opaque background";
  cairo_surface_destroy(s);
}

} // namespace
