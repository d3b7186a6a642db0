/*
 * Loads the bundle once per test process and keeps it in a function-local static, then makes new
 * instances of the factory's class at index 0 from it; a failed load records a test failure and
 * aborts the whole run.
 */
#include "Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bundletest {

olhost::Module& TheModule()
{
  static std::unique_ptr<olhost::Module> module = [] {
    std::string error;
    auto m = olhost::Module::Load(OL_TEST_BUNDLE_DIR, &error);
    if (!m)
    {
      ADD_FAILURE() << "cannot load the bundle " << OL_TEST_BUNDLE_DIR << ": " << error;
      std::abort();
    }
    return m;
  }();
  return *module;
}

std::unique_ptr<olhost::PluginInstance> NewInstance(const std::string& hostName)
{
  Steinberg::IPluginFactory* factory = TheModule().GetFactory();
  std::string error;
  auto plug = olhost::PluginInstance::Create(factory, 0, &error, hostName);
  factory->release();
  EXPECT_TRUE(plug) << error;
  return plug;
}

} // namespace bundletest
