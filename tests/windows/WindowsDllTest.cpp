// The Windows DLL through the binary interface a Windows host uses: its
// exports, the identity in COM byte order, its "PNG" resources, the view's
// platform type and the Windows state layout. (The parameter, bus and
// processing suites of the VST3 tests run on the same DLL in this program.)
#include "FactoryChecks.h"
#include "StateCases.h"
#include "WinDll.h"

#include <png.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

INSTANTIATE_TYPED_TEST_SUITE_P(WindowsDll, StateCases, windll::WindowsDll);

namespace {

using namespace Steinberg;

HMODULE DllHandle()
{
  bundletest::TheModule();
  return GetModuleHandleW(L"OrvaneLumetrim_x64.vst3");
}

TEST(WindowsDllExports, VstEntryPointsByNameAndNoOtherPlatformsEntries)
{
  const olhost::Module& m = bundletest::TheModule();
  for (const char* name : {"GetPluginFactory", "InitDll", "ExitDll"})
    EXPECT_NE(m.Symbol(name), nullptr) << name;
  for (const char* name : {"ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit", "InitModule", "DeinitModule",
                           "_Z10InitModulev", "_Z12DeinitModulev", "MakePlug", "DllMain"})
    EXPECT_EQ(m.Symbol(name), nullptr) << name;
  // The drawing library's functions are exported by name as well.
  for (const char* name : {"cairo_create", "cairo_image_surface_create"})
    EXPECT_NE(m.Symbol(name), nullptr) << name;
}

TEST(WindowsDllIdentity, FactoryAndClassWithTheClassIdInComByteOrder)
{
  IPluginFactory* factory = bundletest::TheModule().GetFactory();
  ASSERT_NE(factory, nullptr);
  factorychecks::ExpectFactoryInfo(factory);
  factorychecks::ExpectClassInfo(factory, Platform::Windows);

  PClassInfo info;
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  const unsigned char com[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                 'O', 'r', 'v', 'n', 'O', 'r', 'L', 'm'};
  EXPECT_EQ(std::memcmp(info.cid, com, 16), 0);
  // Read as a Windows GUID it spells F2AEE70D-00DE-4F4E-4F72766E4F724C6D.
  GUID guid;
  std::memcpy(&guid, info.cid, 16);
  EXPECT_EQ(guid.Data1, 0xF2AEE70Du);
  EXPECT_EQ(guid.Data2, 0x00DE);
  EXPECT_EQ(guid.Data3, 0x4F4E);
  factory->release();
}

TEST(WindowsDllIdentity, FactoryIsSharedUntilTheLastRelease)
{
  factorychecks::ExpectFactoryReuseAndRecreation(bundletest::TheModule().GetFactoryFunction(), Platform::Windows);
}

TEST(WindowsDllResources, TheNineImagesArePngResourcesById)
{
  HMODULE dll = DllHandle();
  ASSERT_NE(dll, nullptr);
  struct Case
  {
    int id;
    unsigned w, h;
  };
  const Case cases[] = {{101, 264, 513}, {102, 8, 42400}, {103, 24, 48},   {104, 144, 96},    {105, 144, 32},
                        {106, 64, 7744}, {107, 64, 12864}, {108, 64, 12864}, {109, 8, 20352}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE("resource " + std::to_string(c.id));
    HRSRC res = FindResourceW(dll, MAKEINTRESOURCEW(c.id), L"PNG");
    ASSERT_NE(res, nullptr);
    const DWORD size = SizeofResource(dll, res);
    const void* data = LockResource(LoadResource(dll, res));
    ASSERT_NE(data, nullptr);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&img, data, size));
    EXPECT_EQ(img.width, c.w);
    EXPECT_EQ(img.height, c.h);
    EXPECT_TRUE(img.format & PNG_FORMAT_FLAG_ALPHA);
    png_image_free(&img);
  }
  EXPECT_EQ(FindResourceW(dll, MAKEINTRESOURCEW(110), L"PNG"), nullptr);
  EXPECT_EQ(FindResourceW(dll, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(10)), nullptr); // not RCDATA
}

TEST(WindowsDllView, EmbedsInAnHwndOnly)
{
  auto plug = bundletest::NewInstance();
  ASSERT_TRUE(plug);
  IPlugView* view = plug->CreateView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
  EXPECT_NE(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_NE(view->isPlatformTypeSupported(kPlatformTypeNSView), kResultTrue);
  ViewRect r;
  ASSERT_EQ(view->getSize(&r), kResultTrue);
  // The editor's size at the screen's DPI scale (1 at 96 DPI).
  HDC dc = GetDC(nullptr);
  const double s = std::max(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)) / 96.0;
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(r.getWidth(), static_cast<int>(std::ceil(264 * s - 1e-9)));
  EXPECT_EQ(r.getHeight(), static_cast<int>(std::ceil(513 * s - 1e-9)));
  // Neither a missing parent nor a value that is no window opens anything.
  EXPECT_NE(view->attached(nullptr, kPlatformTypeHWND), kResultOk);
  EXPECT_NE(view->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeHWND), kResultOk);
  view->release();
}

// A block in the macOS layout (values without the count) read by the Windows
// DLL: the low half of "DC Block" is taken as the count (0: no value read)
// and the bypass word comes from offset 4, the high half of "DC Block".
TEST(WindowsDllState, MacLayoutBlockIsNotInterchangeable)
{
  struct Case
  {
    double dcBlock;
    bool bypassed;
  };
  for (const Case c : {Case{1.0, true}, Case{0.0, false}})
  {
    SCOPED_TRACE(c.dcBlock);
    auto plug = bundletest::NewInstance();
    ASSERT_TRUE(plug);
    double values[statetest::kNumParams];
    std::copy(std::begin(statetest::kDefaults), std::end(statetest::kDefaults), values);
    values[0] = c.dcBlock;
    values[7] = 12.0;
    const auto mac = statetest::Block(false, values, 0);
    ASSERT_EQ(mac.size(), 108u);
    EXPECT_EQ(plug->SetComponentState(mac), kResultOk);
    const auto now = statetest::ValuesOf(plug->ComponentState(), true);
    EXPECT_EQ(now, std::vector<double>(std::begin(statetest::kDefaults), std::end(statetest::kDefaults)));
    EXPECT_EQ(plug->Normalized(0x62707373) > 0.5, c.bypassed);
  }
}

} // namespace
