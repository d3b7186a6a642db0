// Subnormal numbers in the AAX render callback: after a loud signal and a
// long silence the DC blockers and limiter envelopes rest at exactly 0, and
// the host's floating-point mode is the same after the callback as before.
#include "OrvaneLumetrim.h"
#include "SimAaxHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

using namespace simaax;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 1024;

class RenderModeTest : public ::testing::Test
{
protected:
  // Stereo in and out at 48 kHz; the plug-in is made directly, not through the library, and the
  // destructor is its only owner.
  RenderModeTest() : controller(kRate, 0x00010002, 0x00010002), plug(new OrvaneLumetrim(IPlugInstanceInfo())) {}
  ~RenderModeTest() override
  {
    // Uninitialise before Release, because Release may free the object and plug must not be used
    // after it.
    plug->Uninitialize();
    plug->Release();
  }

  void SetUp() override
  {
    ASSERT_EQ(plug->Initialize(&controller), AAX_SUCCESS);
    // Both stages are on so that the DC blockers and limiter envelopes these tests check are
    // actually driven.
    plug->SetParameterFromGUI(kDcBlock, 1.0);
    plug->SetParameterFromGUI(kLimit, 1.0);
  }

  void Render()
  {
    float* ip[2] = {in[0].data(), in[1].data()};
    float* op[2] = {out[0].data(), out[1].data()};
    int32_t n = kBlock;
    // Zero-initialised, so every context field not set below is null or zero.
    AAX_SIPlugRenderInfo ctx{};
    ctx.mAudioInputs = ip;
    ctx.mAudioOutputs = op;
    ctx.mNumSamples = &n;
    ctx.mTransport = &transport;
    plug->RenderAudio(&ctx);
  }

  SimController controller;
  SimTransport transport;
  OrvaneLumetrim* plug;
  std::vector<float> in[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
};

TEST_F(RenderModeTest, SilenceAfterALoudSignalComesToRestAtZero)
{
  transport.tempo = 120.0; // the limiters release over one beat, 500 ms
  int frame = 0;
  // 2 * 48000 / 1024 gives 93 blocks, about two seconds of loud signal.
  for (int b = 0; b < static_cast<int>(2 * kRate / kBlock); ++b)
  {
    for (int i = 0; i < kBlock; ++i, ++frame)
    {
      // Peaks at 3.5, well above 1, so the limiter engages; the 0.5 offset gives the DC blocker
      // something to remove.
      const double v = 3.0 * std::sin(2.0 * M_PI * 330.0 * frame / kRate) + 0.5;
      in[0][static_cast<size_t>(i)] = static_cast<float>(v);
      in[1][static_cast<size_t>(i)] = static_cast<float>(-0.8 * v);
    }
    Render();
  }
  EXPECT_GT(plug->Limiter(0).envelope, 1.0);

  for (auto& ch : in) std::fill(ch.begin(), ch.end(), 0.0f);
  // About 4687 blocks, roughly 100 s of silence; exact zeros are expected, since a state decaying
  // through subnormals would never reach 0.
  for (int b = 0; b < static_cast<int>(100 * kRate / kBlock); ++b) Render();
  for (int side = 0; side < 2; ++side)
  {
    SCOPED_TRACE(side);
    EXPECT_EQ(plug->DcFilter(side).prevOutput, 0.0);
    EXPECT_EQ(plug->Limiter(side).envelope, 0.0);
    for (float s : out[side]) ASSERT_EQ(s, 0.0f);
  }
}

#if defined(__x86_64__) || defined(_M_X64)
TEST_F(RenderModeTest, RenderLeavesTheHostsFloatingPointModeAsItWas)
{
  for (int i = 0; i < kBlock; ++i) in[0][static_cast<size_t>(i)] = in[1][static_cast<size_t>(i)] = 1.7f * std::sin(0.1f * i);
  const unsigned original = _mm_getcsr();
  // Bits 0x8040 are MXCSR flush-to-zero and denormals-are-zero: both cleared, both set, and
  // cleared with the precision flag (0x20) raised.
  const unsigned hostModes[] = {original & ~0x8040u, original | 0x8040u, (original & ~0x8040u) | 0x20u};
  for (unsigned mode : hostModes)
  {
    SCOPED_TRACE(mode);
    _mm_setcsr(mode);
    Render();
    const unsigned after = _mm_getcsr();
    // Restored before the check, so a failure never leaves this thread in a changed mode.
    _mm_setcsr(original);
    EXPECT_EQ(after, mode);
  }
}
#endif
} // namespace
