#include "WinDll.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace windll {

namespace {

// A path of the build tree in Windows form: Wine maps the Unix root to drive Z:.
std::string WindowsPath(std::string p)
{
  if (!p.empty() && p[0] == '/')
  {
    for (char& c : p)
      if (c == '/') c = '\\';
    p = "Z:" + p;
  }
  return p;
}

} // namespace

std::string BundlePath()
{
  return WindowsPath(OL_WINDOWS_BUNDLE_PATH);
}

std::string DllPath()
{
  return WindowsPath(OL_WINDOWS_DLL_PATH);
}

} // namespace windll

namespace bundletest {

olhost::Module& TheModule()
{
  static std::unique_ptr<olhost::Module> module = [] {
    std::string error;
    auto m = olhost::Module::Load(windll::BundlePath(), &error);
    if (!m)
    {
      ADD_FAILURE() << "cannot load the bundle " << windll::BundlePath() << ": " << error;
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
