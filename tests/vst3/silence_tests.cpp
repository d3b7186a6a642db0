// Subnormal numbers in the audio callback, in-process on the Linux flavour
// driven through its VST3 interfaces: after a loud signal and a long silence
// the DC blockers and limiter envelopes come to rest at exactly 0 (they would
// stick at subnormal values otherwise), and the host's floating-point mode is
// the same after process as before it.

#include "FlushDenormals.h"
#include "FpTraps.h"
#include "InProcessPlug.h"

#include <gtest/gtest.h>

#include <cmath>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using inprocess::NewInstance;
using inprocess::PlugOf;

constexpr double kRate = 48000.0;
constexpr int kBlock = 4096;

template <class T> void ExpectSilenceComesToRestAtZero()
{
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  OrvaneLumetrim* p = PlugOf(*plug);
  ASSERT_TRUE(plug->Start(kRate, kBlock, sizeof(T) == sizeof(float) ? kSample32 : kSample64));
  plug->QueueParam(kDcBlock, 1.0);
  plug->QueueParam(kLimit, 1.0);

  // Two seconds of a loud tone with an offset: the limiter's envelopes rise
  // well above 1 and the DC blockers carry the offset.
  olhost::AudioBuffers<T> in(2, kBlock), out(2, kBlock);
  int frame = 0;
  for (int b = 0; b < static_cast<int>(2 * kRate / kBlock); ++b)
  {
    for (int i = 0; i < kBlock; ++i, ++frame)
    {
      const double v = 3.0 * std::sin(2.0 * M_PI * 330.0 * frame / kRate) + 0.5;
      in.data[0][static_cast<size_t>(i)] = static_cast<T>(v);
      in.data[1][static_cast<size_t>(i)] = static_cast<T>(-0.8 * v);
    }
    ASSERT_EQ(plug->Process(in.Ptrs(), out.Ptrs(), kBlock), kResultOk);
  }
  EXPECT_GT(p->Limiter(0).envelope, 1.0);
  EXPECT_GT(p->Limiter(1).envelope, 1.0);

  // 100 s of silence: past where the DC blockers' decay (about 22 s at this
  // rate) and the limiters' 500 ms release (about 77 s) reach subnormal numbers.
  for (auto& ch : in.data) std::fill(ch.begin(), ch.end(), T(0));
  for (int b = 0; b < static_cast<int>(100 * kRate / kBlock); ++b)
    ASSERT_EQ(plug->Process(in.Ptrs(), out.Ptrs(), kBlock), kResultOk);

  for (int side = 0; side < 2; ++side)
  {
    SCOPED_TRACE(side);
    EXPECT_EQ(p->DcFilter(side).prevOutput, 0.0);
    // The blocker's input state holds the silent sample plus its fixed offset.
    EXPECT_EQ(p->DcFilter(side).prevInput, 1e-23);
    EXPECT_EQ(p->Limiter(side).envelope, 0.0);
    for (T s : out.data[static_cast<size_t>(side)]) ASSERT_EQ(s, T(0));
  }
}

TEST(Silence, StateAndOutputComeToRestAtZero32)
{
  ExpectSilenceComesToRestAtZero<float>();
}

TEST(Silence, StateAndOutputComeToRestAtZero64)
{
  ExpectSilenceComesToRestAtZero<double>();
}

#if defined(__x86_64__) || defined(_M_X64)
// The host's MXCSR, whatever it holds, is the same after process as before:
// the plug-in's own flush-to-zero mode ends with the callback, and so do any
// exception flags the block's arithmetic raised.
TEST(Silence, ProcessLeavesTheHostsFloatingPointModeAsItWas)
{
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  ASSERT_TRUE(plug->Start(kRate, 256, kSample32));
  plug->QueueParam(kDcBlock, 1.0);
  plug->QueueParam(kLimit, 1.0);
  plug->QueueParam(kGainLevel, 0.6);
  olhost::AudioBuffers<float> in(2, 256), out(2, 256);
  for (int i = 0; i < 256; ++i)
    in.data[0][static_cast<size_t>(i)] = in.data[1][static_cast<size_t>(i)] = 1.7f * std::sin(0.1f * i);

  const unsigned original = _mm_getcsr();
  const unsigned hostModes[] = {
    original & ~0x8040u,         // no flushing (the usual default)
    original | 0x8040u,          // the host flushes already
    (original & ~0x8040u) | 0x20u, // the inexact flag already raised
  };
  for (unsigned mode : hostModes)
  {
    SCOPED_TRACE(mode);
    _mm_setcsr(mode);
    const tresult result = plug->Process(in.Ptrs(), out.Ptrs(), 256);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(original);
    EXPECT_EQ(result, kResultOk);
    EXPECT_EQ(after, mode);
  }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The callback's floating-point environment under a host that unmasks
// invalid operation, division by zero and overflow: inside it those give
// their IEEE results without a trap, in the SSE unit and in the x87 unit
// (long double), and afterwards the host's state is back whole, flags
// included: an x87 flag left raised would be a pending exception under the
// host's masks and trap at its next x87 instruction.
TEST(Silence, CallbackEnvironmentMasksEveryTrapAndLeavesNoFlagBehind)
{
  fptraps::Unmasked unmasked;
  const fptraps::ControlState before = fptraps::CurrentControlState();
  {
    ScopedAudioFloatingPoint fp;
    volatile double zero = 0.0, huge = 1e300;
    volatile long double zeroL = 0.0L;
    volatile double invalid = zero / zero;
    volatile double infinite = 1.0 / zero;
    volatile double overflow = huge * huge;
    volatile long double invalidL = zeroL / zeroL;
    volatile long double infiniteL = 1.0L / zeroL;
    EXPECT_TRUE(std::isnan(invalid));
    EXPECT_TRUE(std::isinf(infinite));
    EXPECT_TRUE(std::isinf(overflow));
    EXPECT_TRUE(std::isnan(invalidL));
    EXPECT_TRUE(std::isinf(infiniteL));
  }
  const fptraps::ControlState after = fptraps::CurrentControlState();
  EXPECT_TRUE(after == before) << std::hex << "MXCSR " << before.mxcsr << " -> " << after.mxcsr << ", x87 control "
                               << before.x87Control << " -> " << after.x87Control << ", x87 status "
                               << before.x87Status << " -> " << after.x87Status;
  // The next x87 instruction: a pending exception would trap here.
  volatile long double one = 1.0L;
  volatile long double two = one + one;
  EXPECT_EQ(two, 2.0L);
}
#endif

} // namespace
