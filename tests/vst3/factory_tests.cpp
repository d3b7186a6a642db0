// The bundle's entry points, factory, class and instances, through the test
// host loading the built bundle.

#include "Bundle.h"
#include "FactoryChecks.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using bundletest::TheModule;

namespace {

// Each call returns a factory reference that the caller must release, which every test here does
// once it is done.
IPluginFactory* GetFactory()
{
  return TheModule().GetFactory();
}

TUID gClassId;

// Copies the Linux class identifier into one shared static TUID on every call and returns a
// reference to that buffer.
const TUID& ClassId()
{
  const auto bytes = identity::ClassIdBytes(Platform::Linux);
  std::memcpy(gClassId, bytes.data(), 16);
  return gClassId;
}

} // namespace

// Symbol returns nullptr for names the bundle does not export; the mangled C++ names check that
// the framework and hook symbols stay hidden.
TEST(BundleExports, OnlyTheEntryPointsAreExported)
{
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit"})
    EXPECT_NE(TheModule().Symbol(name), nullptr) << name;
  // Other flavours' entries, the hooks, the framework and the SDK stay inside.
  for (const char* name : {"InitDll", "ExitDll", "bundleEntry", "bundleExit", "_Z10InitModulev", "_Z12DeinitModulev",
                           "_Z8MakePlugv", "_ZN9Steinberg14gPluginFactoryE", "gHInstance", "gModuleHandle"})
    EXPECT_EQ(TheModule().Symbol(name), nullptr) << name;
}

// Because the host's own load counts as one, the module is loaded twice after entry; two exits
// bring the count to zero, so a third exit has nothing to undo.
TEST(BundleExports, ModuleEntryAndExitCountLoads)
{
  auto entry = TheModule().EntryFunction();
  auto exit = TheModule().ExitFunction();
  // The test host's load counts as one.
  EXPECT_TRUE(entry(nullptr));
  EXPECT_TRUE(exit());
  EXPECT_TRUE(exit()) << "the last unload";
  EXPECT_FALSE(exit()) << "an unload without a load";
  EXPECT_TRUE(entry(nullptr)) << "loading again after the last unload";
  // The factory still works after the module was unloaded and loaded again.
  IPluginFactory* f = GetFactory();
  EXPECT_EQ(f->countClasses(), 1);
  f->release();
}

TEST(BundleFactory, FactoryInformation)
{
  IPluginFactory* f = GetFactory();
  factorychecks::ExpectFactoryInfo(f);
  f->release();
}

TEST(BundleFactory, ClassInformationInAllThreeForms)
{
  IPluginFactory* f = GetFactory();
  factorychecks::ExpectClassInfo(f, Platform::Linux);
  f->release();
}

// The raw entry point is passed so that the helper can drop every reference and then call it
// again.
TEST(BundleFactory, ReuseAndRecreationAfterTheLastRelease)
{
  factorychecks::ExpectFactoryReuseAndRecreation(TheModule().GetFactoryFunction(), Platform::Linux);
}

// Fifty rounds of eight threads, released together, must all receive the same factory pointer.
TEST(BundleFactory, ConcurrentFirstCallsCreateOneFactory)
{
  auto getFactory = TheModule().GetFactoryFunction();
  constexpr int kThreads = 8;
  for (int round = 0; round < 50; ++round)
  {
    std::vector<IPluginFactory*> got(kThreads, nullptr);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
      threads.emplace_back([&, t] {
        ++ready;
        while (ready.load() < kThreads) std::this_thread::yield(); // all start together, even on a busy machine
        got[static_cast<size_t>(t)] = getFactory();
      });
    }
    for (auto& th : threads) th.join();
    for (auto* f : got) ASSERT_EQ(f, got[0]) << "round " << round;
    // Each thread holds one reference, so the extra addRef must give exactly 9; any other
    // outstanding reference would show up here.
    EXPECT_EQ(got[0]->addRef(), static_cast<uint32>(kThreads + 1));
    got[0]->release();
    // The round releases every reference it took, the test's addRef included.
    for (auto* f : got) f->release();
  }
}

TEST(BundleFactory, ConcurrentCallsAndReleases)
{
  // Threads that get and release the factory at once never see a dying one.
  auto getFactory = TheModule().GetFactoryFunction();
  std::vector<std::thread> threads;
  // This flag is atomic because all four threads may set it at once; it records a null factory or
  // a class count other than 1.
  std::atomic<bool> bad{false};
  for (int t = 0; t < 4; ++t)
  {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i)
      {
        IPluginFactory* f = getFactory();
        if (!f || f->countClasses() != 1) bad = true;
        if (f) f->release();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(bad);
}

TEST(BundleFactory, CreatesInstancesForItsClassOnly)
{
  IPluginFactory* f = GetFactory();
  struct Case
  {
    const char* what;
    const TUID* iid;
    bool created;
  };
  const Case cases[] = {
    {"IComponent", &IComponent::iid.toTUID(), true},
    {"IAudioProcessor", &IAudioProcessor::iid.toTUID(), true},
    {"IEditController", &IEditController::iid.toTUID(), true},
    {"IMidiMapping", &IMidiMapping::iid.toTUID(), true},
    {"FUnknown", &FUnknown::iid.toTUID(), true},
    {"IPluginFactory (not offered)", &IPluginFactory::iid.toTUID(), false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The out pointer is preset to a non-null value so the test can see that a refusal writes
    // nullptr back.
    void* obj = reinterpret_cast<void*>(1);
    const tresult r = f->createInstance(ClassId(), *c.iid, &obj);
    if (c.created)
    {
      EXPECT_EQ(r, kResultOk);
      ASSERT_NE(obj, nullptr);
      // The factory keeps no reference of its own, so the first release of a new object returns 0.
      EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u) << "the host holds the only reference";
    }
    else
    {
      EXPECT_NE(r, kResultOk);
      EXPECT_EQ(obj, nullptr);
    }
  }

  // A zeroed TUID stands for a class the factory does not offer.
  TUID otherClass = {};
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_NE(f->createInstance(otherClass, IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  // A null out pointer is an invalid argument rather than a plain failure.
  EXPECT_EQ(f->createInstance(ClassId(), IComponent::iid, nullptr), kInvalidArgument);
  f->release();
}

TEST(BundleFactory, OneObjectServesEveryInterfaceWithOneReferenceCount)
{
  IPluginFactory* f = GetFactory();
  void* obj = nullptr;
  ASSERT_EQ(f->createInstance(ClassId(), IComponent::iid, &obj), kResultOk);
  f->release();
  auto* component = static_cast<IComponent*>(obj);

  FUnknown* identityFromComponent = nullptr;
  ASSERT_EQ(component->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&identityFromComponent)), kResultOk);
  IEditController* controller = nullptr;
  ASSERT_EQ(component->queryInterface(IEditController::iid, reinterpret_cast<void**>(&controller)), kResultOk);
  FUnknown* identityFromController = nullptr;
  ASSERT_EQ(controller->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&identityFromController)), kResultOk);
  // Both FUnknown queries must yield the same pointer, which shows that the component and the
  // controller are one object.
  EXPECT_EQ(identityFromComponent, identityFromController);

  // 1 (creation) + 3 queries so far.
  EXPECT_EQ(controller->addRef(), 5u);
  // Each release lowers the single shared count by one, so releasing through any interface pointer
  // ends at 0 on the last one.
  EXPECT_EQ(controller->release(), 4u);
  EXPECT_EQ(identityFromController->release(), 3u);
  EXPECT_EQ(identityFromComponent->release(), 2u);
  EXPECT_EQ(controller->release(), 1u);
  EXPECT_EQ(component->release(), 0u);
}

TEST(BundleFactory, InstancesAreIndependent)
{
  auto a = bundletest::NewInstance();
  auto b = bundletest::NewInstance();
  ASSERT_TRUE(a && b);
  ASSERT_NE(a->Component(), b->Component());
  a->Controller()->setParamNormalized(7, 0.75);
  EXPECT_DOUBLE_EQ(a->Normalized(7), 0.75);
  // Parameter 7 is Gain Level, whose range is -60 to 60 dB, so a default of 0 dB is 0.5
  // normalized; instance b keeps that value while a is changed.
  EXPECT_DOUBLE_EQ(b->Normalized(7), 0.5);
}

TEST(BundleFactory, InitializeTwiceIsRefusedAndTerminateAllowsItAgain)
{
  auto plug = bundletest::NewInstance();
  ASSERT_TRUE(plug);
  olhost::HostApplication app;
  // The instance is already initialised by NewInstance, so a second initialize is refused.
  EXPECT_NE(plug->Component()->initialize(&app), kResultOk);
  EXPECT_EQ(plug->Component()->terminate(), kResultOk);
  // After terminate the parameters are gone; a new initialize brings back all 15 and the audio
  // input bus.
  EXPECT_EQ(plug->ParamCount(), 0);
  EXPECT_EQ(plug->Component()->initialize(&app), kResultOk);
  EXPECT_EQ(plug->ParamCount(), 15);
  EXPECT_EQ(plug->Component()->getBusCount(kAudio, kInput), 1);
}
