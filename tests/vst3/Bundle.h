#pragma once
// The built bundle, loaded once per test process through the test host.

#include "TestHost.h"

#include <memory>
#include <string>

namespace bundletest {

// The loaded module (the test fails at once when the bundle cannot be loaded).
olhost::Module& TheModule();

// A new, initialised instance from the bundle's factory.
std::unique_ptr<olhost::PluginInstance> NewInstance(const std::string& hostName = "");

// The flavour of the bundle for the shared state cases.
struct LinuxBundle
{
  static constexpr bool kWithCount = true;
  static std::unique_ptr<olhost::PluginInstance> NewInstance(const std::string& hostName = "")
  {
    return bundletest::NewInstance(hostName);
  }
};

} // namespace bundletest
