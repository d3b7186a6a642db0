// Floating-point traps through the bundle, as a host that unmasks them runs
// it (older Windows hosts are known for it): invalid operation, division by
// zero and overflow unmasked on the host's thread for the instance's whole
// life (creation, set-up, processing, release). With every stage on, on
// silence, on one silent side and on a sine that starts at 0, in 32 and 64
// bit: no trap (one would end this program, FpTraps.h), the output is the
// same bits as with the traps masked, and after every block the host's
// floating-point control state (masks, rounding, flush modes, flags) is as
// it was before it.

#include "Bundle.h"
#include "FpTraps.h"
#include "ParamIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using namespace paramids;

constexpr double kRate = 48000.0;
constexpr int kFrames = 6000;
const int kBlocks[] = {512, 1, 3, 64, 100, 4};

enum class Signal { Silence, OneSilentSide, SineFromZero };

struct Case
{
  const char* name;
  Signal signal;
  bool mute;
};

const Case kCases[] = {
  {"silence", Signal::Silence, false},
  {"one_silent_side", Signal::OneSilentSide, false},
  {"sine_from_zero", Signal::SineFromZero, false},
  {"silence_muted", Signal::Silence, true},
  {"sine_from_zero_muted", Signal::SineFromZero, true},
};

double Input(Signal s, int channel, int frame)
{
  const double sine = 1.6 * std::sin(2.0 * 3.141592653589793 * 440.0 * frame / kRate);
  switch (s)
  {
    case Signal::Silence: return 0.0;
    case Signal::OneSilentSide: return channel == 0 ? sine : 0.0;
    case Signal::SineFromZero: return channel == 0 ? sine : -0.7 * sine;
  }
  return 0.0;
}

uint64_t Bits(double v)
{
  if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
  uint64_t b = 0;
  std::memcpy(&b, &v, sizeof(b));
  return b;
}

// The whole life of one instance on this thread, with the traps unmasked or
// not; the output frame by frame, channel after channel. Every block is
// checked to leave the control state as it found it.
template <class T> std::vector<T> Run(const Case& c, bool traps)
{
  std::unique_ptr<fptraps::Unmasked> unmasked;
  if (traps) unmasked.reset(new fptraps::Unmasked);
  std::vector<T> result;
  {
    auto plug = bundletest::NewInstance();
    EXPECT_TRUE(plug);
    if (!plug) return {};
    EXPECT_TRUE(plug->Start(kRate, 512, sizeof(T) == sizeof(float) ? kSample32 : kSample64));

    // Every stage on: DC block, channels swapped, both polarities reversed,
    // auto gain learning, +9 dB, pan, a wider image, clip and limit (and mute).
    const std::pair<ParamID, double> settings[] = {
      {kDcBlock, 1.0}, {kSelector, SelectorN(3)}, {kPhaseL, 1.0}, {kPhaseR, 1.0}, {kAutoOnOff, 1.0},
      {kGain, GainN(9.0)}, {kPan, PanN(30.0)}, {kWidth, WidthN(170.0)},
      {kClip, 1.0}, {kLimit, 1.0}, {kMute, c.mute ? 1.0 : 0.0}};
    for (const auto& [id, value] : settings) plug->QueueParam(id, value);

    ProcessContext context = {};
    context.state = ProcessContext::kTempoValid;
    context.tempo = 120.0;
    olhost::ProcessOptions options;
    options.context = &context;

    int pos = 0;
    for (int block = 0; pos < kFrames; ++block)
    {
      const int n = std::min(kBlocks[static_cast<size_t>(block) % std::size(kBlocks)], kFrames - pos);
      olhost::AudioBuffers<T> in(2, n), out(2, n);
      for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
          in.data[static_cast<size_t>(ch)][static_cast<size_t>(i)] = static_cast<T>(Input(c.signal, ch, pos + i));
      // A turn of auto gain learning now and then: its level detector takes
      // the logarithm of silent blocks.
      if (block % 50 == 25) plug->QueueParam(kAutoOnOff, 1.0);

      const fptraps::ControlState before = fptraps::CurrentControlState();
      const tresult r = plug->Process(in.Ptrs(), out.Ptrs(), n, options);
      const fptraps::ControlState after = fptraps::CurrentControlState();
      EXPECT_EQ(r, kResultOk);
      EXPECT_TRUE(after == before) << "block " << block << ": MXCSR " << std::hex << before.mxcsr << " -> "
                                   << after.mxcsr << ", x87 control " << before.x87Control << " -> "
                                   << after.x87Control << ", x87 status " << before.x87Status << " -> "
                                   << after.x87Status;
      for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 2; ++ch) result.push_back(out.data[static_cast<size_t>(ch)][static_cast<size_t>(i)]);
      pos += n;
    }
  }
  return result;
}

class FloatingPointTraps : public ::testing::TestWithParam<Case>
{
};

template <class T> void ExpectSameOutputWithTrapsUnmasked(const Case& c)
{
  const std::vector<T> masked = Run<T>(c, false);
  const std::vector<T> unmasked = Run<T>(c, true);
  ASSERT_EQ(masked.size(), unmasked.size());
  ASSERT_EQ(masked.size(), static_cast<size_t>(2 * kFrames));
  for (size_t i = 0; i < masked.size(); ++i)
    ASSERT_EQ(Bits(masked[i]), Bits(unmasked[i])) << "sample " << i << ": " << masked[i] << " against " << unmasked[i];
}

TEST_P(FloatingPointTraps, NoTrapAndTheSameOutput64)
{
  ExpectSameOutputWithTrapsUnmasked<double>(GetParam());
}

TEST_P(FloatingPointTraps, NoTrapAndTheSameOutput32)
{
  ExpectSameOutputWithTrapsUnmasked<float>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatingPointTraps, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The traps really are unmasked in these tests: a division by zero here
// would trap (checked by the masks the test sets, not by dividing).
TEST(FloatingPointTrapsSetUp, TheTrapsAreUnmaskedOnTheCallingThread)
{
  fptraps::Unmasked unmasked;
  EXPECT_TRUE(fptraps::TrapsUnmasked());
#if defined(__x86_64__)
  const fptraps::ControlState s = fptraps::CurrentControlState();
  EXPECT_EQ(s.mxcsr & 0x0280u, 0u) << "invalid and division-by-zero masks still set in the MXCSR";
  EXPECT_EQ(s.mxcsr & 0x0400u, 0u) << "overflow mask still set in the MXCSR";
  EXPECT_EQ(s.x87Control & 0x0D, 0) << "masks still set in the x87 control word";
#endif
}

} // namespace
