// The AAX adapter's initialisation with the plug-in linked in: the sample
// rates it accepts and refuses, and memory running out (FailingAllocator.cpp
// replaces operator new in this program).
#include "DirectRender.h"
#include "FailingAllocator.h"
#include "OrvaneLumetrim.h"
#include "SimAaxHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace simaax;

namespace
{
constexpr AAX_EStemFormat kStereo = 0x00010002;
constexpr int kBlock = 256;
using Channels = std::vector<std::vector<float>>;

// One instance with its host side, rendered straight through the adapter.
struct Instance
{
  explicit Instance(double rate) : controller(rate, kStereo, kStereo) {}
  ~Instance()
  {
    plug->Uninitialize();
    plug->Release();
  }

  // The n-th block of a sine (16 samples' period) with a DC offset.
  static Channels Block(int n)
  {
    Channels in(2, std::vector<float>(kBlock));
    for (int i = 0; i < kBlock; ++i)
    {
      const float v = static_cast<float>(0.5 * std::sin(0.39269908169872414 * (n * kBlock + i)) + 0.2);
      in[0][static_cast<size_t>(i)] = v;
      in[1][static_cast<size_t>(i)] = v;
    }
    return in;
  }

  Channels Render(const Channels& in)
  {
    Channels out(2, std::vector<float>(kBlock, 0.0f));
    RenderDirect(plug, in, out, &transport);
    return out;
  }

  // Blocks first to first + count - 1, every output sample in order.
  std::vector<float> RenderBlocks(int first, int count)
  {
    std::vector<float> all;
    for (int b = first; b < first + count; ++b)
      for (const auto& ch : Render(Block(b))) all.insert(all.end(), ch.begin(), ch.end());
    return all;
  }

  // "DC Block" on, as a host sets it.
  void DcBlockOn() { ASSERT_EQ(plug->UpdateParameterNormalizedValue("1", 1.0, kAAX_UpdateSource_Control), AAX_SUCCESS); }

  OrvaneLumetrim* plug = MakePlug();
  SimController controller;
  SimTransport transport;
};

bool AllZero(const std::vector<float>& samples)
{
  for (float s : samples)
    if (s != 0.0f) return false;
  return true;
}

// The last block (both channels) is the sine without its offset.
void ExpectSineWithoutOffset(const std::vector<float>& samples)
{
  ASSERT_GE(samples.size(), 2u * kBlock);
  double sum = 0.0, squares = 0.0;
  for (size_t i = samples.size() - 2 * kBlock; i < samples.size(); ++i)
  {
    sum += samples[i];
    squares += static_cast<double>(samples[i]) * samples[i];
  }
  EXPECT_NEAR(sum / (2 * kBlock), 0.0, 0.01);
  EXPECT_NEAR(std::sqrt(squares / (2 * kBlock)), 0.5 / std::sqrt(2.0), 0.01);
}

class RefusedRate : public ::testing::TestWithParam<double>
{
};

TEST_P(RefusedRate, InitialisationFailsAndChangesNothing)
{
  Instance a(GetParam());
  EXPECT_EQ(a.plug->Initialize(&a.controller), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_FALSE(a.plug->IsInitialized());
  EXPECT_EQ(a.plug->GetSampleRate(), 44100.0);
  EXPECT_EQ(a.plug->SampleRateHz(), 0); // no Reset ran
  EXPECT_TRUE(AllZero(a.RenderBlocks(0, 1)));

  // Initialised again at a rate it can hold, it runs as one that never saw
  // the refused rate.
  Instance b(48000.0);
  a.controller.sampleRate = 48000.0;
  ASSERT_EQ(a.plug->Initialize(&a.controller), AAX_SUCCESS);
  ASSERT_EQ(b.plug->Initialize(&b.controller), AAX_SUCCESS);
  EXPECT_EQ(a.RenderBlocks(0, 20), b.RenderBlocks(0, 20));
}

INSTANTIATE_TEST_SUITE_P(AaxInitialisation, RefusedRate,
                         ::testing::Values(0.5, 2147483648.0 /* 2^31 */, 1e12));

struct AcceptedCase
{
  double rate;
  int wholeHertz;
};

class AcceptedRate : public ::testing::TestWithParam<AcceptedCase>
{
};

TEST_P(AcceptedRate, RunsAtTheWholeHertzAndPassesASine)
{
  Instance a(GetParam().rate);
  ASSERT_EQ(a.plug->Initialize(&a.controller), AAX_SUCCESS);
  EXPECT_EQ(a.plug->SampleRateHz(), GetParam().wholeHertz);
  a.DcBlockOn();
  ExpectSineWithoutOffset(a.RenderBlocks(0, 400));
}

INSTANTIATE_TEST_SUITE_P(AaxInitialisation, AcceptedRate,
                         ::testing::Values(AcceptedCase{1234.5678, 1234}, AcceptedCase{384000.0, 384000}));

TEST(AaxInitialisationOutOfMemory, EachFailureReturnsAnErrorAndLeavesTheInstanceUninitialised)
{
  // Initialisation fails at its first, second, ... allocation until one
  // succeeds: each failed one returns the out-of-memory code and leaves the
  // instance uninitialised (silent); the one that succeeds sets it up as
  // completely as on an instance that never failed.
  Instance a(48000.0);
  int failures = 0;
  for (;; ++failures)
  {
    failalloc::FailAfter(static_cast<size_t>(failures));
    const AAX_Result result = a.plug->Initialize(&a.controller);
    const bool failed = failalloc::Failed();
    failalloc::Disarm();
    if (!failed)
    {
      ASSERT_EQ(result, AAX_SUCCESS);
      break;
    }
    ASSERT_EQ(result, AAX_ERROR_OUT_OF_MEMORY) << "allocation " << failures;
    ASSERT_FALSE(a.plug->IsInitialized()) << "allocation " << failures;
    ASSERT_TRUE(AllZero(a.RenderBlocks(0, 1))) << "allocation " << failures;
  }
  EXPECT_GT(failures, 0) << "initialisation allocated nothing";

  Instance b(48000.0);
  ASSERT_EQ(b.plug->Initialize(&b.controller), AAX_SUCCESS);
  int32_t numA = 0, numB = 0;
  ASSERT_EQ(a.plug->GetNumberOfParameters(&numA), AAX_SUCCESS);
  ASSERT_EQ(b.plug->GetNumberOfParameters(&numB), AAX_SUCCESS);
  EXPECT_EQ(numA, numB);
  a.DcBlockOn();
  b.DcBlockOn();
  EXPECT_EQ(a.RenderBlocks(0, 50), b.RenderBlocks(0, 50));
}
} // namespace
