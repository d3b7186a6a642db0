#pragma once
// The built Windows DLL as a Windows host sees it, loaded once per test
// process through the test host (LoadLibrary, InitDll, GetPluginFactory).
#include "Bundle.h"

#include <string>

namespace windll {

// The DLL's path in Windows form (Wine's Z: drive for the build tree).
std::string DllPath();

// The flavour of the DLL for the shared state cases: the Windows layout, with
// the parameter count.
struct WindowsDll
{
  static constexpr bool kWithCount = true;
  static std::unique_ptr<olhost::PluginInstance> NewInstance(const std::string& hostName = "")
  {
    return bundletest::NewInstance(hostName);
  }
};

} // namespace windll
