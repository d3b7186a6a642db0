// Auto gain as a host sees it through the bundle: learning switched on through
// the processing queue writes "Gain Level", which the host reads back, while
// "Auto Gain On/Off" itself reads off again and saved state holds 0.

#include "Bundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr ParamID kAutoGainOnOff = 6;
constexpr ParamID kGain = 7;
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

class AutoGainThroughHost : public ::testing::Test
{
protected:
  void SetUp() override
  {
    plug = bundletest::NewInstance();
    ASSERT_TRUE(plug);
    ASSERT_TRUE(plug->Start(kRate, kBlock, kSample32));
    SetLevel(0.25); // -12.04 dB peak: 6.04 dB below the default target of -6 dB
  }

  void SetLevel(double peak)
  {
    for (int i = 0; i < kBlock; ++i)
    {
      const float v = static_cast<float>(peak * std::sin(2.0 * M_PI * 1000.0 * i / kRate));
      in.data[0][static_cast<size_t>(i)] = v;
      in.data[1][static_cast<size_t>(i)] = v;
    }
    // Make the block's peak exact whatever the phase.
    in.data[0][10] = static_cast<float>(peak);
    in.data[1][10] = static_cast<float>(peak);
  }

  void Run(int blocks)
  {
    for (int b = 0; b < blocks; ++b) ASSERT_EQ(plug->Process(in.Ptrs(), out.Ptrs(), kBlock), kResultOk);
  }

  double OutputPeak()
  {
    double peak = 0.0;
    for (const auto& ch : out.data)
      for (float s : ch) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
  }

  static double StoredValue(const std::vector<uint8_t>& state, int index)
  {
    double v = 0.0;
    std::memcpy(&v, state.data() + 4 + 8 * index, sizeof(v)); // after the parameter count
    return v;
  }

  std::unique_ptr<olhost::PluginInstance> plug;
  olhost::AudioBuffers<float> in{2, kBlock};
  olhost::AudioBuffers<float> out{2, kBlock};
};

TEST_F(AutoGainThroughHost, LearningWritesGainLevelThatTheHostReadsBack)
{
  plug->QueueParam(kAutoGainOnOff, 1.0);
  Run(1);
  // The switch's own value is back at off at once.
  EXPECT_EQ(plug->Normalized(kAutoGainOnOff), 0.0);
  EXPECT_EQ(plug->ValueText(kAutoGainOnOff, plug->Normalized(kAutoGainOnOff)), "off");
  // The learned gain starts far below its goal and climbs with a one-second time constant.
  const double first = plug->Plain(kGain);
  EXPECT_LT(first, -20.0);

  Run(static_cast<int>(kRate / kBlock)); // one second
  const double afterOneSecond = plug->Plain(kGain);
  EXPECT_GT(afterOneSecond, first);
  EXPECT_NEAR(afterOneSecond, 6.02 + 20.0 * std::log10(1.0 - std::exp(-1.0)), 0.3);

  Run(static_cast<int>(5 * kRate / kBlock));
  const double settled = plug->Plain(kGain);
  EXPECT_NEAR(settled, 6.02, 0.1);
  // The output follows the learned gain onto the target level (-6 dB = 0.5).
  EXPECT_NEAR(OutputPeak(), 0.5, 0.01);

  // Saved state: the learned gain as written (not snapped to 0.1 dB) and the switch at 0.
  const std::vector<uint8_t> state = plug->ComponentState();
  ASSERT_EQ(state.size(), 112u);
  EXPECT_EQ(StoredValue(state, kAutoGainOnOff), 0.0);
  EXPECT_NEAR(StoredValue(state, kGain), plug->Plain(kGain), 1e-9);
  EXPECT_GT(std::fabs(StoredValue(state, kGain) * 10.0 - std::round(StoredValue(state, kGain) * 10.0)), 1e-6);
}

TEST_F(AutoGainThroughHost, SwitchingOffKeepsTheLastLearnedGain)
{
  plug->QueueParam(kAutoGainOnOff, 1.0);
  Run(static_cast<int>(4 * kRate / kBlock));
  plug->QueueParam(kAutoGainOnOff, 0.0);
  Run(1);
  const double kept = plug->Plain(kGain);
  EXPECT_GT(kept, 5.0);

  // A much louder signal no longer moves the gain.
  SetLevel(0.9);
  Run(50);
  EXPECT_DOUBLE_EQ(plug->Plain(kGain), kept);
}

TEST_F(AutoGainThroughHost, LouderBlockWhileLearningPullsTheGainDown)
{
  plug->QueueParam(kAutoGainOnOff, 1.0);
  Run(static_cast<int>(4 * kRate / kBlock));
  EXPECT_GT(plug->Plain(kGain), 5.0);
  SetLevel(1.0); // 0 dB: 6 dB above the target
  Run(20);       // the fall is fast (10 ms)
  EXPECT_NEAR(plug->Plain(kGain), -6.0, 0.1);
}

} // namespace
