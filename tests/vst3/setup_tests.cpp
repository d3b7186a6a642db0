// Processing set-up through the bundle: the sample rates setupProcessing
// accepts and refuses, processing before the host set anything up, and
// processing stopped and started again.

#include "Bundle.h"
#include "ParamIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using paramids::kDcBlock;
using paramids::kLimit;
constexpr int kBlock = 256;
constexpr double kAmplitude = 0.5;
constexpr double kOffset = 0.2;

ProcessSetup HostSetup(double rate, int32 maxBlock = kBlock)
{
  return olhost::PluginInstance::MakeSetup(rate, maxBlock, kSample64);
}

// An instance with "DC Block" (and optionally "Limit") on, in 64-bit
// processing; the host's set-up is left to the test.
std::unique_ptr<olhost::PluginInstance> NewPlug(bool limit = false)
{
  auto plug = bundletest::NewInstance();
  if (!plug) return nullptr;
  plug->SetParam(kDcBlock, 1.0);
  if (limit) plug->SetParam(kLimit, 1.0);
  return plug;
}

// A sine of 16 samples' period with a DC offset on both channels, fed block
// by block. Run() keeps every output sample.
class SineRun
{
public:
  void Run(olhost::PluginInstance& plug, int blocks)
  {
    olhost::AudioBuffers<double> in(2, kBlock), out(2, kBlock);
    for (int b = 0; b < blocks; ++b)
    {
      for (int i = 0; i < kBlock; ++i, ++mPos)
        for (auto& ch : in.data) ch[static_cast<size_t>(i)] = kAmplitude * std::sin(0.39269908169872414 * mPos) + kOffset;
      ASSERT_EQ(plug.Process(in.Ptrs(), out.Ptrs(), kBlock), kResultOk);
      for (const auto& ch : out.data) output.insert(output.end(), ch.begin(), ch.end());
    }
  }

  // The last block passed the sine (whole periods) without the offset.
  void ExpectLastBlockIsTheSineWithoutOffset() const
  {
    ASSERT_GE(output.size(), 2u * kBlock);
    double sum = 0.0, squares = 0.0;
    for (size_t i = output.size() - 2 * kBlock; i < output.size(); ++i)
    {
      ASSERT_TRUE(std::isfinite(output[i])) << "sample " << i;
      sum += output[i];
      squares += output[i] * output[i];
    }
    const double mean = sum / (2 * kBlock);
    const double rms = std::sqrt(squares / (2 * kBlock));
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_NEAR(rms, kAmplitude / std::sqrt(2.0), 0.02 * kAmplitude);
  }

  std::vector<double> output;

private:
  long mPos = 0;
};

// Rates that do not truncate to a whole number of hertz from 1 to 2^31 - 1.
class RefusedRate : public ::testing::TestWithParam<double>
{
};

TEST_P(RefusedRate, IsRefusedAndChangesNothing)
{
  // Two instances alike; one is offered the rate between its blocks. Both
  // go on alike, bit for bit: the refused set-up changed nothing.
  auto plug = NewPlug(true);
  auto twin = NewPlug(true);
  ASSERT_TRUE(plug && twin);
  ASSERT_TRUE(plug->Start(48000.0, kBlock, kSample64));
  ASSERT_TRUE(twin->Start(48000.0, kBlock, kSample64));
  SineRun a, b;
  a.Run(*plug, 20);
  b.Run(*twin, 20);

  ProcessSetup setup = HostSetup(GetParam(), 4 * kBlock);
  EXPECT_EQ(plug->Processor()->setupProcessing(setup), kInvalidArgument);

  a.Run(*plug, 200);
  b.Run(*twin, 200);
  EXPECT_EQ(a.output, b.output);
  a.ExpectLastBlockIsTheSineWithoutOffset();
}

INSTANTIATE_TEST_SUITE_P(SetupProcessing, RefusedRate,
                         ::testing::Values(0.5, 0.999999, 2147483648.0 /* 2^31 */, 2147483648.5, 1e12));

struct AcceptedCase
{
  double rate;
  double wholeHertz; // what the chain works at
};

class AcceptedRate : public ::testing::TestWithParam<AcceptedCase>
{
};

TEST_P(AcceptedRate, RunsAtTheWholeHertz)
{
  // The chain works at the rate truncated to whole hertz: the same samples
  // as an instance set up at that whole number, and a sine passes.
  auto plug = NewPlug();
  auto whole = NewPlug();
  ASSERT_TRUE(plug && whole);
  ProcessSetup setup = HostSetup(GetParam().rate);
  ASSERT_EQ(plug->Processor()->setupProcessing(setup), kResultOk);
  ASSERT_TRUE(whole->Start(GetParam().wholeHertz, kBlock, kSample64));
  SineRun a, b;
  a.Run(*plug, 400);
  b.Run(*whole, 400);
  EXPECT_EQ(a.output, b.output);
  a.ExpectLastBlockIsTheSineWithoutOffset();
}

INSTANTIATE_TEST_SUITE_P(SetupProcessing, AcceptedRate,
                         ::testing::Values(AcceptedCase{1234.5678, 1234.0}, AcceptedCase{384000.0, 384000.0}));

TEST(SetupProcessingBounds, WholeHertzFromOneToTheLargestInt)
{
  auto plug = NewPlug();
  ASSERT_TRUE(plug);
  for (double rate : {1.0, 1.5, 2147483647.0, 2147483647.75})
  {
    ProcessSetup setup = HostSetup(rate);
    EXPECT_EQ(plug->Processor()->setupProcessing(setup), kResultOk) << rate;
  }
}

TEST(SetupProcessingBounds, LargestRateInBlocksOfOneFrame)
{
  // 2^31 - 1 Hz in blocks of one frame: three seconds' worth of blocks, the
  // period of the hold markers, is more than an int holds. Under UBSan any
  // overflow on the way ends the test.
  auto plug = NewPlug(true);
  ASSERT_TRUE(plug);
  ASSERT_TRUE(plug->Start(2147483647.0, 1, kSample64));
  olhost::AudioBuffers<double> in(2, 1), out(2, 1);
  for (int b = 0; b < 100; ++b)
  {
    for (auto& ch : in.data) ch[0] = (b % 2) ? 0.5 : -0.25;
    ASSERT_EQ(plug->Process(in.Ptrs(), out.Ptrs(), 1), kResultOk);
    for (const auto& ch : out.data) ASSERT_TRUE(std::isfinite(ch[0])) << "block " << b;
  }
}

TEST(ProcessWithoutSetup, DcBlockPassesASineAtTheDefaultSetup)
{
  // The host never calls setupProcessing: the plug-in runs as if set up at
  // 44100 Hz with the default block size (1024), bit for bit, and "DC
  // Block" passes the sine.
  auto plug = NewPlug(true);
  auto setUp = NewPlug(true);
  ASSERT_TRUE(plug && setUp);
  ASSERT_TRUE(setUp->Start(44100.0, 1024, kSample64));
  SineRun a, b;
  a.Run(*plug, 400);
  b.Run(*setUp, 400);
  EXPECT_EQ(a.output, b.output);
  a.ExpectLastBlockIsTheSineWithoutOffset();
}

// ---------------------------------------------------------------- activation

// Processing stopped and started again, as hosts do before an offline export:
// setProcessing(false), setActive(false), a new set-up, activation again.
TEST(Activation, DcBlockersAndLimiterStartFromRestWhenProcessingStartsAgain)
{
  // Three instances with "DC Block" and "Limit" on, a gain of -3 dB and a
  // narrower image:
  //   loud:    a loud signal, then stopped and started again;
  //   silent:  silence, then stopped and started again (its filters never saw the loud signal);
  //   running: silence, never stopped.
  // The first quiet blocks after the restart are the same from loud and
  // silent, and, but for the last bits of the DC blockers' rest after
  // silence, from running: the smoothers did not glide again.
  auto loud = NewPlug(true);
  auto silent = NewPlug(true);
  auto running = NewPlug(true);
  ASSERT_TRUE(loud && silent && running);
  olhost::AudioBuffers<double> big(2, kBlock), quiet(2, kBlock), none(2, kBlock), out(2, kBlock);
  for (int i = 0; i < kBlock; ++i)
  {
    const size_t s = static_cast<size_t>(i);
    big.data[0][s] = 8.0 * std::sin(0.07 * i) + 1.0;
    big.data[1][s] = 6.0 * std::cos(0.05 * i) - 1.0;
    quiet.data[0][s] = 0.5 * std::sin(0.07 * i);
    quiet.data[1][s] = 0.5 * std::cos(0.05 * i);
  }
  for (auto* p : {loud.get(), silent.get(), running.get()})
  {
    p->SetParam(7, 57.0 / 120.0); // "Gain Level" -3 dB
    p->SetParam(10, 0.3);         // "Stereo Width" 60 %
    ASSERT_TRUE(p->Start(48000.0, kBlock, kSample64));
  }
  for (int b = 0; b < 40; ++b)
  {
    ASSERT_EQ(loud->Process(big.Ptrs(), out.Ptrs(), kBlock), kResultOk);
    ASSERT_EQ(silent->Process(none.Ptrs(), out.Ptrs(), kBlock), kResultOk);
    ASSERT_EQ(running->Process(none.Ptrs(), out.Ptrs(), kBlock), kResultOk);
  }
  for (auto* p : {loud.get(), silent.get()})
  {
    p->Stop();
    ASSERT_TRUE(p->Start(48000.0, kBlock, kSample64));
  }

  for (int b = 0; b < 3; ++b)
  {
    SCOPED_TRACE("quiet block " + std::to_string(b));
    olhost::AudioBuffers<double> fromLoud(2, kBlock), fromSilent(2, kBlock), fromRunning(2, kBlock);
    ASSERT_EQ(loud->Process(quiet.Ptrs(), fromLoud.Ptrs(), kBlock), kResultOk);
    ASSERT_EQ(silent->Process(quiet.Ptrs(), fromSilent.Ptrs(), kBlock), kResultOk);
    ASSERT_EQ(running->Process(quiet.Ptrs(), fromRunning.Ptrs(), kBlock), kResultOk);
    EXPECT_EQ(fromLoud.data, fromSilent.data);
    for (size_t ch = 0; ch < 2; ++ch)
      for (size_t i = 0; i < static_cast<size_t>(kBlock); ++i)
        ASSERT_NEAR(fromLoud.data[ch][i], fromRunning.data[ch][i], 1e-12) << "channel " << ch << " sample " << i;
    // Not ducked: the quiet signal comes out at its own level (-3 dB, 60 %).
    double peak = 0.0;
    for (const auto& ch : fromLoud.data)
      for (double s : ch) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.3);
  }
}

} // namespace
