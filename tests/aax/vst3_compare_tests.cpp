// The AAX library and the VST3 bundle, both loaded as their hosts load them,
// render the same input with the same parameters to the same samples.
#include "SimAaxHost.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The signature shared by ACFStartup, ACFRegisterPlugin and ACFShutdown as looked up with dlsym;
// each one receives the simulated host.
typedef ACFRESULT (*HostFn)(IACFUnknown*);

constexpr int kBlock = 256;
constexpr double kRate = 48000.0;
constexpr double kTempo = 132.0;

// Normalised values by parameter index; unset entries keep their value.
struct Setting
{
  const char* what;
  std::vector<std::pair<int, double>> values;
};

// Normalised value of a plain value for the parameter ranges of the plug-in.
double Norm(int idx, double plain)
{
  // A linear map over each parameter's plain range: index 7 spans -60..60, so 12 gives (12+60)/120
  // = 0.6, and index 10 spans 0..200, so 150 gives 0.75. idx must lie in 0..12.
  const double lo[13] = {0, 0, 0, 0, 0, 0, 0, -60, -60, -100, 0, 0, 0};
  const double hi[13] = {1, 1, 3, 1, 1, 1, 1, 60, 0, 100, 200, 1, 1};
  return (plain - lo[idx]) / (hi[idx] - lo[idx]);
}

// Settings accumulate, because entries a setting leaves out keep the values set earlier; each
// setting then runs for 24 blocks.
const Setting kSettings[] = {
  {"defaults", {}},
  {"gain, pan and wide stereo", {{7, Norm(7, 12.0)}, {9, Norm(9, 30.0)}, {10, Norm(10, 150.0)}}},
  {"dc block, polarity, swapped channels, narrow",
   {{0, 1.0}, {3, 1.0}, {2, Norm(2, 3.0)}, {10, Norm(10, 50.0)}, {7, 0.5}, {9, 0.5}}},
  {"clip at +20 dB", {{11, 1.0}, {7, Norm(7, 20.0)}, {10, 0.5}, {3, 0.0}, {0, 0.0}, {2, 0.0}}},
  {"limit at +24 dB", {{11, 0.0}, {12, 1.0}, {7, Norm(7, 24.0)}}},
  {"auto gain learning, RMS, -12 dB", {{12, 0.0}, {5, 1.0}, {8, Norm(8, -12.0)}, {6, 1.0}}},
  {"left only, muted later", {{2, Norm(2, 1.0)}, {1, 0.0}}},
  {"mute", {{1, 1.0}}},
};

class Vst3CompareTest : public ::testing::TestWithParam<int>
{
protected:
  // Startup has to succeed before registration, and registration has to yield exactly one effect.
  // Only after that is the VST3 bundle loaded and its factory taken.
  void SetUp() override
  {
    aax = dlopen(OL_AAX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(aax, nullptr) << dlerror();
    auto startup = reinterpret_cast<HostFn>(dlsym(aax, "ACFStartup"));
    auto reg = reinterpret_cast<HostFn>(dlsym(aax, "ACFRegisterPlugin"));
    shutdown = reinterpret_cast<HostFn>(dlsym(aax, "ACFShutdown"));
    ASSERT_TRUE(startup && reg && shutdown);
    ASSERT_EQ(startup(&host), ACF_OK);
    ::testing::internal::CaptureStdout(); // the description's debug lines
    const ACFRESULT r = reg(&host);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, ACF_OK);
    ASSERT_EQ(host.collection.effects.size(), 1u);

    std::string error;
    module = olhost::Module::Load(OL_VST3_BUNDLE, &error);
    ASSERT_NE(module, nullptr) << error;
    factory = module->GetFactory();
    ASSERT_NE(factory, nullptr);
  }

  // Teardown runs in reverse order: the VST3 instance before the factory release and the module
  // unload, and ACFShutdown before dlclose, because the function lives in the library. Each step
  // is guarded because a failed ASSERT can stop SetUp partway.
  void TearDown() override
  {
    vst3.reset();
    if (factory) factory->release();
    module.reset();
    if (shutdown) shutdown(&host);
    if (aax) dlclose(aax);
  }

  void* aax = nullptr;
  HostFn shutdown = nullptr;
  simaax::SimHost host;
  std::unique_ptr<olhost::Module> module;
  Steinberg::IPluginFactory* factory = nullptr;
  std::unique_ptr<olhost::PluginInstance> vst3;
};
} // namespace

TEST_P(Vst3CompareTest, SameSamplesAsTheVst3Bundle)
{
  const int channels = GetParam();
  const simaax::SimEffect& effect = *host.collection.effects[0].second;
  // The component index is channels - 1: component 0 for mono, component 1 for stereo.
  simaax::SimInstance aaxInstance(effect, *effect.components[static_cast<size_t>(channels - 1)], kRate);
  aaxInstance.transport.tempo = kTempo;

  std::string error;
  vst3 = olhost::PluginInstance::Create(factory, 0, &error);
  ASSERT_NE(vst3, nullptr) << error;
  ASSERT_TRUE(vst3->SetChannels(channels));
  ASSERT_TRUE(vst3->Start(kRate, kBlock, Steinberg::Vst::kSample32));
  Steinberg::Vst::ProcessContext context{};
  context.sampleRate = kRate;
  context.tempo = kTempo;
  // Only the tempo is flagged valid, so both sides see 132 BPM at 48 kHz.
  context.state = Steinberg::Vst::ProcessContext::kTempoValid;
  olhost::ProcessOptions options;
  options.context = &context;

  // One continuous signal covers every block of every setting: 256 * 24 * 8 = 49152 frames per
  // channel.
  const auto signal = simaax::TestSignal(channels, kBlock * 24 * static_cast<int>(std::size(kSettings)), 11);
  int block = 0;
  for (const Setting& setting : kSettings)
  {
    for (const auto& [idx, normalized] : setting.values)
    {
      // AAX parameter IDs are the 1-based index as text, so index 7 is "8"; the VST3 side takes
      // the 0-based index as its ParamID.
      ASSERT_EQ(aaxInstance.SetParam(std::to_string(idx + 1).c_str(), normalized), AAX_SUCCESS);
      vst3->SetParam(static_cast<Steinberg::Vst::ParamID>(idx), normalized);
    }
    // block keeps counting across settings, running 0..191, so each block takes the next slice of
    // the signal and neither side is ever reset.
    for (int b = 0; b < 24; ++b, ++block)
    {
      std::vector<std::vector<float>> in(static_cast<size_t>(channels));
      for (int ch = 0; ch < channels; ++ch)
        in[static_cast<size_t>(ch)].assign(signal[static_cast<size_t>(ch)].begin() + block * kBlock,
                                           signal[static_cast<size_t>(ch)].begin() + (block + 1) * kBlock);
      std::vector<std::vector<float>> aaxOut;
      aaxInstance.Render(in, aaxOut);

      olhost::AudioBuffers<float> vIn(channels, kBlock), vOut(channels, kBlock);
      for (int ch = 0; ch < channels; ++ch)
        std::copy(in[static_cast<size_t>(ch)].begin(), in[static_cast<size_t>(ch)].end(),
                  vIn.data[static_cast<size_t>(ch)].begin());
      ASSERT_EQ(vst3->Process(vIn.Ptrs(), vOut.Ptrs(), kBlock, options), Steinberg::kResultOk);

      for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < kBlock; ++i)
        {
          const float a = aaxOut[static_cast<size_t>(ch)][static_cast<size_t>(i)];
          const float v = vOut.data[static_cast<size_t>(ch)][static_cast<size_t>(i)];
          ASSERT_TRUE(std::isfinite(a));
          // Same code on both sides: equal but for rounding, should a build
          // ever differ in how it orders floating-point work.
          ASSERT_NEAR(a, v, 1e-6f * std::max(1.0f, std::fabs(v)))
            << setting.what << ", channel " << ch << ", block " << block << ", sample " << i;
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, Vst3CompareTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Test names end in Mono or Stereo instead of the parameter values 1
                           // and 2.
                           return info.param == 1 ? std::string("Mono") : std::string("Stereo");
                         });
