// The flavour-dependent parts of the VST3 deliverable, built once per
// flavour (Linux, Windows, Mac) on that flavour's plug-in library and driven
// in-process through its own GetPluginFactory: class-ID byte order, module
// entry, saved-state layout and the editor's platform type.

#include "FactoryChecks.h"
#include "StateCases.h"
#include "TestHost.h"
#include "VST3ModuleEntry.h"

#include "Platform.h"

#include <gtest/gtest.h>

// The plug-in library's factory entry point, linked into this test and called directly rather than
// looked up in a loaded module.
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

#if defined(OL_PLATFORM_WINDOWS)
extern "C" bool InitDll();
extern "C" bool ExitDll();
#elif defined(OL_PLATFORM_MAC)
extern "C" bool bundleEntry(void*);
extern "C" bool bundleExit();
#else
extern "C" bool ModuleEntry(void*);
extern "C" bool ModuleExit();
#endif

namespace {

// Traits type handed to the typed StateCases suite; kWithCount passes on whether this flavour's
// saved state carries a parameter count.
struct InProcessFlavour
{
  static constexpr bool kWithCount = kStateHasParamCount;
  static std::unique_ptr<olhost::PluginInstance> NewInstance(const std::string& hostName = "")
  {
    Steinberg::IPluginFactory* factory = GetPluginFactory();
    std::string error;
    auto plug = olhost::PluginInstance::Create(factory, 0, &error, hostName);
    // Drops the reference GetPluginFactory handed out. The instance is returned even when null,
    // and the failure is reported through the expectation with Create's error text.
    factory->release();
    EXPECT_TRUE(plug) << error;
    return plug;
  }
};

TEST(FlavourIdentity, FactoryAndClassInformation)
{
  Steinberg::IPluginFactory* f = GetPluginFactory();
  factorychecks::ExpectFactoryInfo(f);
  factorychecks::ExpectClassInfo(f, kPlatform);
  f->release();
}

TEST(FlavourIdentity, FactoryReuseAndRecreation)
{
  factorychecks::ExpectFactoryReuseAndRecreation(&GetPluginFactory, kPlatform);
}

TEST(FlavourModuleEntry, FirstLoadAndLastUnloadCallTheHooks)
{
  // Any non-null address does: it is only stored and compared, never dereferenced.
  void* const handle = reinterpret_cast<void*>(0x5A5A0);
  // Cleared first, so the later check shows that the entry hook itself set it.
  gHInstance = nullptr;
#if defined(OL_PLATFORM_WINDOWS)
  // DllMain recorded the instance handle; the first load hands it to the framework.
  gModuleHandle = handle;
  auto entry = [] { return InitDll(); };
  auto exit = [] { return ExitDll(); };
#elif defined(OL_PLATFORM_MAC)
  auto entry = [handle] { return bundleEntry(handle); };
  auto exit = [] { return bundleExit(); };
#else
  auto entry = [handle] { return ModuleEntry(handle); };
  auto exit = [] { return ModuleExit(); };
#endif
  EXPECT_TRUE(entry());
  EXPECT_EQ(gModuleHandle, handle);
  // Only the Windows flavour is expected to copy the handle into gHInstance; elsewhere it stays
  // null.
  EXPECT_EQ(gHInstance, kPlatform == Platform::Windows ? handle : nullptr);
  // Loads are counted: two entries need two exits, a third exit with no load outstanding fails,
  // and the next entry is a first load again.
  EXPECT_TRUE(entry());
  EXPECT_TRUE(exit());
  EXPECT_TRUE(exit());
  EXPECT_FALSE(exit()) << "an unload without a load";
  EXPECT_TRUE(entry()) << "a new first load";
  EXPECT_TRUE(exit());
}

TEST(FlavourView, EmbedsInThePlatformsWindowType)
{
  auto plug = InProcessFlavour::NewInstance();
  ASSERT_TRUE(plug);
  Steinberg::IPlugView* view = plug->CreateView();
  ASSERT_NE(view, nullptr);
  struct Case
  {
    Steinberg::FIDString type;
    Platform platform;
  };
  const Case cases[] = {{Steinberg::kPlatformTypeX11EmbedWindowID, Platform::Linux},
                        {Steinberg::kPlatformTypeHWND, Platform::Windows},
                        {Steinberg::kPlatformTypeNSView, Platform::Mac}};
  // Exactly one of the three types, the one for kPlatform, must report kResultTrue; the label
  // names any type that disagrees.
  for (const Case& c : cases)
    EXPECT_EQ(view->isPlatformTypeSupported(c.type) == Steinberg::kResultTrue, c.platform == kPlatform) << c.type;
  view->release();
}

} // namespace

// Runs the shared StateCases typed suite through this flavour's in-process instances.
INSTANTIATE_TYPED_TEST_SUITE_P(InProcess, StateCases, InProcessFlavour);
