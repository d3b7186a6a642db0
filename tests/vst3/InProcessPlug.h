#pragma once
// The Linux flavour linked into a test, driven through its VST3 interfaces
// by the test host, with the plug-in object itself at hand for its state.

#include "OrvaneLumetrim.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace inprocess {

// A new, initialised instance from the linked-in factory.
inline std::unique_ptr<olhost::PluginInstance> NewInstance()
{
  Steinberg::IPluginFactory* factory = GetPluginFactory();
  std::string error;
  auto plug = olhost::PluginInstance::Create(factory, 0, &error);
  factory->release();
  EXPECT_TRUE(plug) << error;
  return plug;
}

inline OrvaneLumetrim* PlugOf(const olhost::PluginInstance& instance)
{
  return dynamic_cast<OrvaneLumetrim*>(instance.Processor());
}

} // namespace inprocess
