#pragma once
// The built Windows DLL as a Windows host sees it, loaded once per test
// process from its bundle folder through the test host (LoadLibrary of
// Contents\x86_64-win\OrvaneLumetrim_x64.vst3, InitDll, GetPluginFactory).
#include "Bundle.h"

#include <string>

namespace windll {

// The bundle folder's path and the DLL's inside it, in Windows form (Wine's
// Z: drive for the build tree).
std::string BundlePath();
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
