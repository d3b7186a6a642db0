// setupProcessing when memory runs out, through the bundle: every allocation
// the set-up makes is failed in turn (FailingAllocator.cpp replaces operator
// new in this program, and so in the bundle it loads).

#include "Bundle.h"
#include "FailingAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kBlock = 256;

// Both instances process the same blocks (a sine with DC offset); true when
// their outputs are the same bit for bit.
bool ProcessAlike(olhost::PluginInstance& a, olhost::PluginInstance& b, int blocks, long* pos)
{
  olhost::AudioBuffers<double> in(2, kBlock), outA(2, kBlock), outB(2, kBlock);
  bool alike = true;
  for (int n = 0; n < blocks; ++n)
  {
    for (int i = 0; i < kBlock; ++i, ++*pos)
    {
      in.data[0][static_cast<size_t>(i)] = 0.5 * std::sin(0.05 * static_cast<double>(*pos)) + 0.2;
      in.data[1][static_cast<size_t>(i)] = -0.3 * std::cos(0.021 * static_cast<double>(*pos)) + 0.1;
    }
    EXPECT_EQ(a.Process(in.Ptrs(), outA.Ptrs(), kBlock), kResultOk);
    EXPECT_EQ(b.Process(in.Ptrs(), outB.Ptrs(), kBlock), kResultOk);
    alike = alike && outA.data == outB.data;
  }
  return alike;
}

TEST(SetupProcessingOutOfMemory, ReturnsOutOfMemoryAndKeepsTheLastSetup)
{
  // The instance under test and its twin run at 48000 Hz with DC Block and
  // Limit on. Set-ups at 96000 Hz with a larger block then fail at their
  // first, second, ... allocation until one succeeds: each failed one
  // returns kOutOfMemory, and the instance goes on exactly as its twin.
  auto plug = bundletest::NewInstance();
  auto twin = bundletest::NewInstance();
  ASSERT_TRUE(plug && twin);
  for (auto* p : {plug.get(), twin.get()})
  {
    ASSERT_TRUE(p->Start(48000.0, kBlock, kSample64));
    p->SetParam(0, 1.0);  // DC Block
    p->SetParam(12, 1.0); // Limit
  }
  long pos = 0;
  ASSERT_TRUE(ProcessAlike(*plug, *twin, 10, &pos));

  ProcessSetup larger = olhost::PluginInstance::MakeSetup(96000.0, 16 * kBlock, kSample64);
  int failures = 0;
  for (;; ++failures)
  {
    failalloc::FailAfter(static_cast<size_t>(failures));
    const tresult result = plug->Processor()->setupProcessing(larger);
    const bool failed = failalloc::Failed();
    failalloc::Disarm();
    if (!failed)
    {
      ASSERT_EQ(result, kResultOk);
      break;
    }
    ASSERT_EQ(result, kOutOfMemory) << "allocation " << failures;
    ASSERT_TRUE(ProcessAlike(*plug, *twin, 3, &pos)) << "after the failure at allocation " << failures;
  }
  EXPECT_GT(failures, 0) << "the set-up allocated nothing";

  // The set-up that succeeded after all those failures is the same as on an
  // instance that never saw one.
  ASSERT_EQ(twin->Processor()->setupProcessing(larger), kResultOk);
  EXPECT_TRUE(ProcessAlike(*plug, *twin, 20, &pos));
}

TEST(SetupProcessingOutOfMemory, FirstSetupFailingLeavesTheDefaultSetup)
{
  // No set-up ever succeeded: processing runs at the default set-up, like an
  // instance that was never set up at all.
  auto plug = bundletest::NewInstance();
  auto never = bundletest::NewInstance();
  ASSERT_TRUE(plug && never);
  plug->SetParam(0, 1.0);
  never->SetParam(0, 1.0);

  ProcessSetup larger = olhost::PluginInstance::MakeSetup(96000.0, 16 * kBlock, kSample64);
  failalloc::FailAfter(0);
  const tresult result = plug->Processor()->setupProcessing(larger);
  const bool failed = failalloc::Failed();
  failalloc::Disarm();
  ASSERT_TRUE(failed);
  EXPECT_EQ(result, kOutOfMemory);
  long pos = 0;
  EXPECT_TRUE(ProcessAlike(*plug, *never, 20, &pos));
}

} // namespace
