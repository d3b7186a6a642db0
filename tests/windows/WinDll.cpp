#include "WinDll.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace windll {

std::string DllPath()
{
  std::string p = OL_WINDOWS_DLL_PATH;
  if (!p.empty() && p[0] == '/')
  {
    // A path of the build tree: Wine maps the Unix root to drive Z:.
    for (char& c : p)
      if (c == '/') c = '\\';
    p = "Z:" + p;
  }
  return p;
}

} // namespace windll

namespace bundletest {

olhost::Module& TheModule()
{
  static std::unique_ptr<olhost::Module> module = [] {
    std::string error;
    auto m = olhost::Module::Load(windll::DllPath(), &error);
    if (!m)
    {
      ADD_FAILURE() << "cannot load the DLL " << windll::DllPath() << ": " << error;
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
