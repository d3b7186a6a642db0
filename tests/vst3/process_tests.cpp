// Processing through the bundle in 32 and 64 bit: parameter, preset and
// bypass queues, flushes, channel counts and block sizes.

#include "Bundle.h"
#include "ParamIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr ParamID kPreset = 0x70727374;
constexpr ParamID kBypass = 0x62707373;
using paramids::kMute;
using paramids::kGain;
using paramids::kWidth;
// Rate and prepared maximum block size for every fixture instance; some tests exceed kBlock on
// purpose.
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// Maps decibels onto Gain Level's -60..60 range: -20 gives 1/3, 6 gives 0.55.
double GainNormalized(double dB)
{
  return (dB + 60.0) / 120.0;
}

// Decibels to linear gain, 10^(dB / 20): Amp(6) is about 1.995 and Amp(-60) is 0.001.
double Amp(double dB)
{
  return std::exp(dB * 0.1151292546497);
}

template <class T> class ProcessTest : public ::testing::Test
{
protected:
  // kSample32 for float and kSample64 for double, so the one fixture drives both processing paths.
  static constexpr int32 kSampleSize = sizeof(T) == sizeof(float) ? kSample32 : kSample64;
  // Float output is checked to 1e-5 and double output to 1e-9.
  static constexpr double kTolerance = sizeof(T) == sizeof(float) ? 1e-5 : 1e-9;

  void SetUp() override
  {
    plug = bundletest::NewInstance();
    ASSERT_TRUE(plug);
    ASSERT_TRUE(plug->Start(kRate, kBlock, kSampleSize));
    // Different shapes on the two channels, so a swap or mix of channels shows up in the
    // comparison.
    for (int i = 0; i < kBlock; ++i)
    {
      in.data[0][static_cast<size_t>(i)] = static_cast<T>(0.3 * std::sin(0.05 * i));
      in.data[1][static_cast<size_t>(i)] = static_cast<T>(-0.2 * std::cos(0.031 * i));
    }
  }

  // Runs `blocks` blocks of the test signal; the output of the last stays in `out`.
  void Run(int blocks, const olhost::ProcessOptions& options = {})
  {
    for (int b = 0; b < blocks; ++b) ASSERT_EQ(plug->Process(in.Ptrs(), out.Ptrs(), kBlock, options), kResultOk);
  }

  // Output = input × factor on both channels, sample by sample.
  void ExpectOutputIsInputTimes(double factor, double tolerance = kTolerance)
  {
    for (size_t ch = 0; ch < 2; ++ch)
      for (size_t i = 0; i < static_cast<size_t>(kBlock); ++i)
        ASSERT_NEAR(out.data[ch][i], in.data[ch][i] * factor, tolerance) << "channel " << ch << " sample " << i;
  }

  std::unique_ptr<olhost::PluginInstance> plug;
  // in keeps the test signal from SetUp; out is overwritten by every block.
  olhost::AudioBuffers<T> in{2, kBlock};
  olhost::AudioBuffers<T> out{2, kBlock};
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ProcessTest, SampleTypes);

TYPED_TEST(ProcessTest, DefaultsPassTheSignalUnchangedOnceSettled)
{
  // Initialisation brought every smoother target to its default (width 100 %
  // keeps the stereo image; a target of 0 would fold it to mono).
  this->Run(200);
  // 200 blocks of 256 is 51200 samples, a little over a second at 48 kHz, which is enough for the
  // defaults to give unity gain.
  this->ExpectOutputIsInputTimes(1.0);
}

TYPED_TEST(ProcessTest, ParameterQueueTakesTheLastPoint)
{
  this->plug->QueueParam(kGain, GainNormalized(-20.0), 0);
  this->plug->QueueParam(kGain, GainNormalized(12.0), 10);
  this->plug->QueueParam(kGain, GainNormalized(6.0), 200);
  // Points sit at offsets 0, 10 and 200 within one block; after the block the parameter holds the
  // last one, 6 dB.
  this->Run(1);
  EXPECT_NEAR(this->plug->Plain(kGain), 6.0, 1e-9);
  this->Run(200);
  this->ExpectOutputIsInputTimes(Amp(6.0));
}

TYPED_TEST(ProcessTest, QueueValuesOutsideTheRangeAreClampedAndNaNIgnored)
{
  // 3.0 clamps to the top, 60 dB; the NaN that follows is ignored and 60 stays; -1.0 then clamps
  // to -60 dB, a gain of 0.001.
  this->plug->QueueParam(kGain, 3.0);
  this->Run(1);
  EXPECT_DOUBLE_EQ(this->plug->Plain(kGain), 60.0);
  this->plug->QueueParam(kGain, std::numeric_limits<double>::quiet_NaN());
  this->Run(1);
  EXPECT_DOUBLE_EQ(this->plug->Plain(kGain), 60.0);
  this->plug->QueueParam(kGain, -1.0);
  this->Run(200);
  EXPECT_DOUBLE_EQ(this->plug->Plain(kGain), -60.0);
  this->ExpectOutputIsInputTimes(Amp(-60.0));
  // Identifiers that are no parameter are passed over.
  this->plug->QueueParam(13, 1.0);
  // 13 and 0x40000000 are no parameter; Run still asserts that the block returns kResultOk.
  this->plug->QueueParam(0x40000000, 1.0);
  this->Run(1);
}

TYPED_TEST(ProcessTest, SetParamNormalizedAloneDoesNotReachTheSignalChain)
{
  this->Run(200);
  // Plain reads the controller's value, which changes at once, yet the signal stays at unity gain
  // for 200 blocks until the same value is queued.
  this->plug->Controller()->setParamNormalized(kGain, GainNormalized(6.0));
  EXPECT_NEAR(this->plug->Plain(kGain), 6.0, 1e-9);
  this->Run(200);
  this->ExpectOutputIsInputTimes(1.0);
  this->plug->QueueParam(kGain, GainNormalized(6.0));
  this->Run(200);
  this->ExpectOutputIsInputTimes(Amp(6.0));
}

TYPED_TEST(ProcessTest, PresetQueueRecallsTheDefaults)
{
  // SetParam reaches the chain, so the recall below has a real change in gain and width to undo.
  this->plug->SetParam(kGain, GainNormalized(6.0));
  this->plug->SetParam(kWidth, 0.0);
  this->Run(200);
  this->plug->QueueParam(kPreset, 0.0);
  this->Run(1);
  EXPECT_DOUBLE_EQ(this->plug->Normalized(kGain), 0.5);
  EXPECT_DOUBLE_EQ(this->plug->Normalized(kWidth), 0.5);
  this->Run(200);
  this->ExpectOutputIsInputTimes(1.0);
}

TYPED_TEST(ProcessTest, BypassQueueAboveOneHalfCopiesInputToOutput)
{
  this->plug->SetParam(kGain, GainNormalized(6.0));
  this->Run(200);
  struct Case
  {
    double value;
    bool bypassed;
  };
  // Exactly 0.5 is not bypassed, so the threshold lies strictly above one half. The stored value
  // snaps to 1 or 0, and leaving bypass gives the 6 dB gain within the very next block.
  for (const Case c : {Case{0.6, true}, Case{0.4, false}, Case{1.0, true}, Case{0.5, false}})
  {
    SCOPED_TRACE(c.value);
    this->plug->QueueParam(kBypass, c.value);
    this->Run(1);
    EXPECT_EQ(this->plug->Normalized(kBypass), c.bypassed ? 1.0 : 0.0);
    if (c.bypassed)
      this->ExpectOutputIsInputTimes(1.0, 0.0); // exact copy
    else
      this->ExpectOutputIsInputTimes(Amp(6.0));
  }
}

// VST3 buffers may alias: a host may hand its outputs in place of its
// inputs, crossed over them (out L = in R, out R = in L), or one output over
// the other channel's input. Bypass passes each channel's input to its own
// output, bit for bit, whatever the aliasing; also for a block longer than
// the prepared one (processed in pieces).
TYPED_TEST(ProcessTest, BypassPassesEachChannelToItsOwnOutputWhateverTheBuffersAlias)
{
  using T = TypeParam;
  // Gain is set to 6 dB before bypass, so that anything other than a true bypass would change the
  // samples.
  this->plug->SetParam(kGain, GainNormalized(6.0));
  this->plug->QueueParam(kBypass, 1.0);
  this->Run(1);

  struct Layout
  {
    const char* name;
    int outL, outR; // the buffer each output is: 0 input L, 1 input R, 2 and 3 buffers of its own
  };
  // Buffers 0 and 1 are the inputs; for example, "crossed" writes output L into input R's buffer
  // and output R into input L's.
  const Layout layouts[] = {{"separate", 2, 3},
                            {"in place", 0, 1},
                            {"crossed", 1, 0},
                            {"left output over the right input", 1, 3},
                            {"right output over the left input", 2, 0}};
  // 3 × 256 + 5 = 773 frames exceeds the 256 prepared.
  for (const int frames : {kBlock, 3 * kBlock + 5})
  {
    olhost::AudioBuffers<T> original(2, frames);
    for (int i = 0; i < frames; ++i)
    {
      original.data[0][static_cast<size_t>(i)] = static_cast<T>(0.3 * std::sin(0.05 * i));
      original.data[1][static_cast<size_t>(i)] = static_cast<T>(-0.2 * std::cos(0.031 * i) - 0.1);
    }
    for (const Layout& layout : layouts)
    {
      SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(frames) + " frames");
      olhost::AudioBuffers<T> buffers(4, frames);
      // Each layout starts from fresh copies of the input, since an aliased layout overwrites it.
      buffers.data[0] = original.data[0];
      buffers.data[1] = original.data[1];
      T* in[2] = {buffers.data[0].data(), buffers.data[1].data()};
      T* out[2] = {buffers.data[static_cast<size_t>(layout.outL)].data(),
                   buffers.data[static_cast<size_t>(layout.outR)].data()};
      ASSERT_EQ(this->plug->Process(in, out, frames), kResultOk);
      // Compared against original rather than the input buffers, which aliased outputs have
      // overwritten by then.
      for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
          ASSERT_EQ(out[ch][i], original.data[static_cast<size_t>(ch)][static_cast<size_t>(i)])
            << "channel " << ch << " sample " << i;
    }
  }
}

// The same in mono: in place and into a buffer of its own.
TYPED_TEST(ProcessTest, MonoBypassPassesTheInputInPlaceOrNot)
{
  using T = TypeParam;
  // A separate mono instance; gain and bypass are queued before the first block, so both arrive
  // with it.
  auto mono = bundletest::NewInstance();
  ASSERT_TRUE(mono);
  ASSERT_TRUE(mono->SetChannels(1));
  ASSERT_TRUE(mono->Start(kRate, kBlock, this->kSampleSize));
  mono->QueueParam(kGain, GainNormalized(6.0));
  mono->QueueParam(kBypass, 1.0);
  for (const bool inPlace : {false, true})
  {
    SCOPED_TRACE(inPlace ? "in place" : "separate");
    olhost::AudioBuffers<T> in(1, kBlock), out(1, kBlock);
    for (int i = 0; i < kBlock; ++i) in.data[0][static_cast<size_t>(i)] = static_cast<T>(0.4 * std::sin(0.07 * i));
    // Copied before processing, since the in-place case overwrites in.
    const auto original = in.data[0];
    ASSERT_EQ(mono->Process(in.Ptrs(), inPlace ? in.Ptrs() : out.Ptrs(), kBlock), kResultOk);
    EXPECT_EQ((inPlace ? in : out).data[0], original);
  }
}

TYPED_TEST(ProcessTest, HostInputBuffersStayIntact)
{
  this->plug->SetParam(kMute, 1.0);
  this->plug->SetParam(0, 1.0); // DC Block
  // A snapshot showing that the host's input is never written, even with mute and DC Block active.
  const auto before = this->in.data;
  this->Run(5);
  EXPECT_EQ(this->in.data, before);
  for (const auto& ch : this->out.data)
    for (auto s : ch) ASSERT_EQ(s, 0) << "muted";
}

TYPED_TEST(ProcessTest, InPlaceBuffers)
{
  this->plug->SetParam(kGain, GainNormalized(6.0));
  this->Run(200);
  // buf is a copy, so this->in keeps the reference input.
  auto buf = this->in;
  this->plug->Process(buf.Ptrs(), buf.Ptrs(), kBlock);
  for (size_t ch = 0; ch < 2; ++ch)
    for (size_t i = 0; i < static_cast<size_t>(kBlock); ++i)
      ASSERT_NEAR(buf.data[ch][i], this->in.data[ch][i] * Amp(6.0), this->kTolerance);
}

TYPED_TEST(ProcessTest, FlushesTouchNoBufferButDeliverParameters)
{
  using T = TypeParam;
  this->plug->QueueParam(kGain, GainNormalized(-6.0));
  // Flush is a process call without samples; the queued point is still applied, giving -6 dB.
  EXPECT_EQ(this->plug->Flush(), kResultOk);
  EXPECT_NEAR(this->plug->Plain(kGain), -6.0, 1e-9);

  // No samples, with buffers: nothing written.
  olhost::AudioBuffers<T> out(2, kBlock);
  // -9 marks samples that nothing has written.
  for (auto& ch : out.data) std::fill(ch.begin(), ch.end(), T(-9));
  EXPECT_EQ(this->plug->Process(this->in.Ptrs(), out.Ptrs(), 0), kResultOk);
  for (auto& ch : out.data)
    for (auto s : ch) ASSERT_EQ(s, T(-9));

  // Samples, but no output channels or no buffers.
  olhost::ProcessOptions none;
  // With zero output channels declared, nothing may be written even though samples are given.
  none.outChannels = 0;
  EXPECT_EQ(this->plug->Process(this->in.Ptrs(), out.Ptrs(), kBlock, none), kResultOk);
  for (auto& ch : out.data)
    for (auto s : ch) ASSERT_EQ(s, T(-9));
  // Null buffer arrays with samples must still return kResultOk.
  EXPECT_EQ(this->plug->Process(static_cast<T**>(nullptr), static_cast<T**>(nullptr), kBlock), kResultOk);
}

TYPED_TEST(ProcessTest, NeverWritesMoreChannelsOrSamplesThanGiven)
{
  using T = TypeParam;
  // 32 guard samples past the block end detect overruns.
  constexpr size_t kGuard = 32;
  olhost::AudioBuffers<T> out(2, kBlock + kGuard);
  for (auto& ch : out.data) std::fill(ch.begin(), ch.end(), T(-9));
  olhost::ProcessOptions one;
  // With one output channel declared, the second buffer must keep its -9.
  one.outChannels = 1;
  ASSERT_EQ(this->plug->Process(this->in.Ptrs(), out.Ptrs(), kBlock, one), kResultOk);
  for (size_t i = 0; i < out.data[1].size(); ++i) ASSERT_EQ(out.data[1][i], T(-9)) << "second channel written";
  for (size_t i = kBlock; i < out.data[0].size(); ++i) ASSERT_EQ(out.data[0][i], T(-9)) << "written past the block";

  // One input channel in a stereo arrangement: the missing one reads as silence.
  olhost::ProcessOptions monoIn;
  // After 200 blocks, the right output, fed by the missing input, must read silence.
  monoIn.inChannels = 1;
  this->Run(200, monoIn);
  for (size_t i = 0; i < static_cast<size_t>(kBlock); ++i) ASSERT_NEAR(this->out.data[1][i], 0.0, this->kTolerance);
}

TYPED_TEST(ProcessTest, BlocksLongerThanAnnouncedAndOfAnyLength)
{
  using T = TypeParam;
  this->plug->SetParam(kGain, GainNormalized(6.0));
  this->Run(200);
  // 1000 and 5000 exceed the prepared 256 frames, while 1 and 3 are tiny. With gain settled, three
  // blocks per length of a steady 0.125 must give 0.125 × Amp(6), about 0.2494, everywhere.
  const int lengths[] = {1, 3, 1000, 5000, 17, kBlock};
  for (int n : lengths)
  {
    SCOPED_TRACE(n);
    olhost::AudioBuffers<T> in(2, n), out(2, n);
    for (int b = 0; b < 3; ++b)
    {
      for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) in.data[ch][i] = T(0.125);
      ASSERT_EQ(this->plug->Process(in.Ptrs(), out.Ptrs(), n), kResultOk);
    }
    for (size_t ch = 0; ch < 2; ++ch)
      for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        ASSERT_NEAR(out.data[ch][i], 0.125 * Amp(6.0), 1e-4) << "sample " << i;
  }
}

TYPED_TEST(ProcessTest, OddSampleRatesGiveFiniteOutput)
{
  // Rates from about 1.2 kHz to 1.2 MHz; at each the processor is stopped and restarted with the
  // limiter on, and 20 blocks must give only finite samples.
  for (double rate : {22050.0, 1234.5678, 12345.678, 123456.78, 384000.0, 1234567.8})
  {
    SCOPED_TRACE(rate);
    this->plug->Stop();
    ASSERT_TRUE(this->plug->Start(rate, kBlock, this->kSampleSize));
    this->plug->SetParam(12, 1.0); // Limit
    this->Run(20);
    for (const auto& ch : this->out.data)
      for (auto s : ch) ASSERT_TRUE(std::isfinite(static_cast<double>(s)));
  }
}

TYPED_TEST(ProcessTest, TempoFromTheProcessContext)
{
  // The limiter releases over one beat at the host's tempo: after a peak of
  // 200.5 in a steady 0.5, its envelope has come down to 0.5 + 200 x 1 % one
  // beat later (output 0.5 / 2.5 = 0.2), and to 0.5 + 200 x 10 % half a beat
  // later. A tempo of 0 or below, or no context, keeps the last tempo.
  ProcessContext ctx = {};
  ctx.sampleRate = kRate;
  ctx.state = ProcessContext::kTempoValid;
  this->plug->SetParam(12, 1.0); // Limit
  struct Case
  {
    const char* what;
    bool context;
    double tempo;
    double releaseTempo; // the tempo the release must follow
  };
  const Case cases[] = {
    {"120", true, 120.0, 120.0},      {"0 keeps 120", true, 0.0, 120.0},      {"90", true, 90.0, 90.0},
    {"-5 keeps 90", true, -5.0, 90.0}, {"no context keeps 90", false, 0.0, 90.0}, {"200", true, 200.0, 200.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ctx.tempo = c.tempo;
    olhost::ProcessOptions options;
    // Without a context the process call carries no tempo, so the last one must stand.
    if (c.context) options.context = &ctx;
    // Steady 0.5 until the smoothers have settled and the last peak is gone.
    for (auto& ch : this->in.data) std::fill(ch.begin(), ch.end(), static_cast<TypeParam>(0.5));
    // 200 blocks of steady 0.5 settle the smoothers and clear the previous case's peak before the
    // new peak arrives.
    this->Run(200, options);

    // At 120: beat = 48000 × 60 / 120 = 24000 samples and at = {12000, 24000}. Half a beat after
    // the peak the envelope is 0.5 + 200 × 0.1 = 20.5, so the output is 0.5 / 20.5, about 0.0244.
    const int beat = static_cast<int>(kRate * 60.0 / c.releaseTempo + 0.5);
    const int at[] = {beat / 2, beat};
    double seen[2] = {0.0, 0.0};
    // Blocks run up to the one holding sample beat, so at 120 b goes from 0 to 93; the 200.5 peak
    // is sample 0 of block 0 on both channels.
    for (int b = 0; b * kBlock <= beat; ++b)
    {
      for (auto& ch : this->in.data) ch[0] = static_cast<TypeParam>(b == 0 ? 200.5 : 0.5);
      this->Run(1, options);
      // Sample at[k] is in block at[k] / kBlock at offset at[k] % kBlock: 24000 is block 93,
      // offset 192.
      for (int k = 0; k < 2; ++k)
        if (at[k] / kBlock == b) seen[k] = this->out.data[0][static_cast<size_t>(at[k] % kBlock)];
    }
    for (int k = 0; k < 2; ++k)
    {
      const double envelope = 0.5 + 200.0 * std::pow(0.01, static_cast<double>(at[k]) / beat);
      EXPECT_NEAR(seen[k], 0.5 / envelope, 1e-4) << at[k] << " samples after the peak";
    }
  }
}

TEST(ProcessSetup, RefusesUnusableSetups)
{
  auto plug = bundletest::NewInstance();
  ASSERT_TRUE(plug);
  IAudioProcessor* p = plug->Processor();
  EXPECT_EQ(p->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(p->canProcessSampleSize(kSample64), kResultTrue);
  // Only kSample32 and kSample64 are accepted; 7 here and 5 below are not sample-size symbols.
  EXPECT_NE(p->canProcessSampleSize(7), kResultTrue);
  // The processor reports no tail and asks for the tempo in its process context.
  EXPECT_EQ(p->getTailSamples(), 0u);
  FUnknownPtr<IProcessContextRequirements> req(p);
  ASSERT_TRUE(req);
  EXPECT_TRUE(req->getProcessContextRequirements() & IProcessContextRequirements::kNeedTempo);

  struct Case
  {
    const char* what;
    double rate;
    int32 maxBlock;
    int32 sampleSize;
    bool accepted;
  };
  // Rates must be finite and positive, and the block must hold at least one sample; a block of
  // 2^30 is accepted.
  const Case cases[] = {
    {"plain", 44100.0, 512, kSample32, true},
    {"64 bit", 96000.0, 4096, kSample64, true},
    {"zero rate", 0.0, 512, kSample32, false},
    {"negative rate", -44100.0, 512, kSample32, false},
    {"NaN rate", std::numeric_limits<double>::quiet_NaN(), 512, kSample32, false},
    {"infinite rate", std::numeric_limits<double>::infinity(), 512, kSample32, false},
    {"no block", 44100.0, 0, kSample32, false},
    {"unknown sample size", 44100.0, 512, 5, false},
    {"huge block", 44100.0, 1 << 30, kSample64, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The aggregate order is process mode, sample size, maximum block, sample rate.
    ProcessSetup setup = {kRealtime, c.sampleSize, c.maxBlock, c.rate};
    EXPECT_EQ(p->setupProcessing(setup) == kResultOk, c.accepted);
  }
}

} // namespace
