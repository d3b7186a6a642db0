// The chain's output through the bundle against recorded output: a table of
// settings, block sizes and inputs, each checked bit for bit (so -0 and +0
// differ) in 64 bit and in 32 bit. The recorded hashes are in
// golden_chain.inc; running the tests with OL_GOLDEN_RECORD=FILE writes that
// table afresh from the bundle at hand (the bundle this file was built
// against, OL_TEST_BUNDLE_DIR: build it against an older build's bundle to
// record what that build gives).

#include "Bundle.h"
#include "ParamIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#include <sys/platform/x86.h>
#define OL_HAVE_GLIBC_CPU_FEATURES 1
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using namespace paramids;

struct ParamPoint
{
  ParamID id;
  double normalized;
};

// A parameter change queued with block `block`.
struct Event
{
  int block;
  ParamPoint point;
};

struct Case
{
  const char* name;
  std::vector<ParamPoint> settings; // queued with the first block
  std::vector<int> blocks;          // block lengths, used in turn
  int frames = 4096;
  double amplitude = 0.5;
  double rate = 48000.0;
  int maxBlock = 512;
  bool mono = false;
  bool inPlace = false;               // the host hands the same buffers for input and output
  std::vector<double> tempos;         // per block in turn; 0: no context
  std::vector<Event> events;
  int nanAt = -1;                     // a NaN input sample at this frame (left channel)
  int infAt = -1;                     // +infinity at this frame (right channel)
  std::vector<std::pair<int, double>> levels; // from frame, amplitude
};

std::vector<Case> Cases()
{
  const std::vector<ParamPoint> everyStage = {
    {kDcBlock, 1.0}, {kSelector, SelectorN(3)}, {kPhaseL, 1.0}, {kGain, GainN(4.5)},
    {kPan, PanN(30.0)}, {kWidth, WidthN(150.0)}, {kClip, 1.0}, {kLimit, 1.0}};
  std::vector<Case> c;
  c.push_back({"defaults_512", {}, {512}});
  c.push_back({"defaults_32", {}, {32}});
  c.push_back({"defaults_1", {}, {1}, 1500});
  c.push_back({"defaults_4096", {}, {4096}, 16384, 0.5, 48000.0, 4096});
  c.push_back({"every_stage_512", everyStage, {512}, 8192, 1.5});
  c.push_back({"every_stage_32", everyStage, {32}, 4096, 1.5});
  c.push_back({"every_stage_4096", everyStage, {4096}, 16384, 1.5, 48000.0, 4096});
  c.push_back({"narrow_left_pan", {{kSelector, SelectorN(1)}, {kPhaseR, 1.0}, {kPan, PanN(-40.0)}, {kWidth, WidthN(50.0)}},
               {256}});
  c.push_back({"right_only_width0", {{kSelector, SelectorN(2)}, {kGain, GainN(-12.0)}, {kWidth, WidthN(0.0)}}, {128}});
  c.push_back({"dc_block_44k1", {{kDcBlock, 1.0}, {kGain, GainN(6.0)}}, {100}, 4410, 0.5, 44100.0, 100});
  Case varying{"varying_blocks", {{kDcBlock, 1.0}, {kLimit, 1.0}, {kWidth, WidthN(120.0)}, {kGain, GainN(9.0)}},
               {1, 7, 64, 300, 512, 513, 1000, 33}, 8192, 1.2};
  c.push_back(varying);
  Case mono{"mono", {{kDcBlock, 1.0}, {kGain, GainN(3.0)}, {kWidth, WidthN(170.0)}, {kPan, PanN(20.0)}}, {256}};
  mono.mono = true;
  c.push_back(mono);
  Case monoR{"mono_selector_r_limit", {{kSelector, SelectorN(2)}, {kLimit, 1.0}, {kPhaseR, 1.0}}, {64, 200}, 4096, 1.4};
  monoR.mono = true;
  c.push_back(monoR);
  Case inPlace{"in_place_every_stage", everyStage, {200, 64}, 4096, 1.3};
  inPlace.inPlace = true;
  c.push_back(inPlace);
  Case tempo{"tempo_changes", {{kLimit, 1.0}, {kGain, GainN(6.0)}}, {256}, 8192, 1.0};
  tempo.tempos = {120.0, 120.0, 60.0, 0.0, 200.0, std::numeric_limits<double>::quiet_NaN(), -30.0, 90.5};
  c.push_back(tempo);
  Case peak{"auto_gain_peak", {{kAutoOnOff, 1.0}}, {512}, 40 * 512, 0.25};
  peak.levels = {{0, 0.25}, {12 * 512, 0.6}, {20 * 512, 0.1}, {34 * 512, 0.9}};
  peak.events = {{28, {kAutoOnOff, 0.0}}};
  c.push_back(peak);
  Case rms{"auto_gain_rms", {{kAutoMode, 1.0}, {kAutoLevel, AutoLevelN(-12.0)}, {kAutoOnOff, 1.0}, {kDcBlock, 1.0}},
           {256, 100}, 40 * 512, 0.3};
  rms.levels = {{0, 0.3}, {9000, 0.05}, {15000, 0.7}};
  rms.events = {{60, {kAutoOnOff, 0.0}}, {70, {kGain, GainN(-3.0)}}};
  c.push_back(rms);
  Case mute{"mute_toggled", {{kDcBlock, 1.0}, {kLimit, 1.0}, {kGain, GainN(12.0)}}, {256}, 8192, 0.6};
  mute.events = {{8, {kMute, 1.0}}, {14, {kMute, 0.0}}};
  c.push_back(mute);
  c.push_back({"clip_loud", {{kClip, 1.0}, {kGain, GainN(6.0)}}, {256}, 4096, 2.5});
  c.push_back({"limit_loud", {{kLimit, 1.0}, {kGain, GainN(10.0)}}, {256}, 8192, 2.5});
  c.push_back({"clip_and_limit_loud", {{kClip, 1.0}, {kLimit, 1.0}, {kPan, PanN(-70.0)}}, {128}, 4096, 4.0});
  Case automation{"automation", {{kGain, GainN(-6.0)}}, {128}, 8192, 0.5};
  automation.events = {{4, {kGain, GainN(9.0)}}, {10, {kPan, PanN(80.0)}}, {20, {kWidth, WidthN(200.0)}},
                       {30, {kPan, PanN(-100.0)}}, {40, {kWidth, WidthN(25.0)}}, {50, {kPhaseL, 1.0}},
                       {52, {kSelector, SelectorN(3)}}};
  c.push_back(automation);
  Case nan{"nan_sample", everyStage, {256}, 4096, 1.2};
  nan.nanAt = 1000;
  c.push_back(nan);
  Case nanAuto{"nan_sample_auto_gain", {{kAutoOnOff, 1.0}, {kAutoMode, 1.0}, {kDcBlock, 1.0}}, {256}, 8192, 0.4};
  nanAuto.nanAt = 3000;
  c.push_back(nanAuto);
  Case inf{"infinite_sample", {{kDcBlock, 1.0}, {kLimit, 1.0}, {kClip, 1.0}, {kAutoOnOff, 1.0}}, {256}, 8192, 0.4};
  inf.infAt = 2000;
  c.push_back(inf);
  Case infPlain{"infinite_sample_defaults", {}, {64}, 2048, 0.4};
  infPlain.infAt = 700;
  c.push_back(infPlain);
  // The chain without a recursion four, two and one frames at a time, in
  // blocks of every remainder, with a NaN, an infinity and a mute.
  Case noRecursion{"no_recursion_odd_blocks", {{kClip, 1.0}, {kGain, GainN(7.0)}, {kPan, PanN(-25.0)},
                   {kWidth, WidthN(140.0)}, {kPhaseR, 1.0}}, {1, 2, 3, 5, 6, 7, 64, 301, 512, 33}, 8192, 1.1};
  noRecursion.nanAt = 1234;
  noRecursion.infAt = 3001;
  noRecursion.events = {{12, {kMute, 1.0}}, {14, {kMute, 0.0}}, {16, {kSelector, SelectorN(1)}}};
  c.push_back(noRecursion);
  // Muted with both polarities reversed: both sides are -0, so mid is -0 and
  // side +0, and the right side leaves as mid - side = -0 (the left as +0).
  // Every loop width, the one-frame form included, and with DC Block the
  // loops with a recursion. Recorded from the chain before the one-pass
  // rewrite (8cb15f5).
  struct NegativeZeroCase
  {
    const char* name;
    bool dc;
    int block, frames;
  };
  const NegativeZeroCase negativeZero[] = {
    {"negative_zero_mid_1", false, 1, 600},      {"negative_zero_mid_3", false, 3, 1500},
    {"negative_zero_mid_4", false, 4, 2048},     {"negative_zero_mid_64", false, 64, 4096},
    {"negative_zero_mid_dc_1", true, 1, 600},    {"negative_zero_mid_dc_3", true, 3, 1500},
    {"negative_zero_mid_dc_4", true, 4, 2048},   {"negative_zero_mid_dc_64", true, 64, 4096}};
  for (const NegativeZeroCase& z : negativeZero)
  {
    Case muted{z.name, {{kMute, 1.0}, {kPhaseL, 1.0}, {kPhaseR, 1.0}}, {z.block}, z.frames};
    if (z.dc) muted.settings.push_back({kDcBlock, 1.0});
    c.push_back(muted);
  }
  return c;
}

// A deterministic stereo test signal: two tones, a DC offset and a little
// noise, rounded to 32 bit so that both precisions see the same input.
double Amplitude(const Case& c, int frame)
{
  double a = c.amplitude;
  for (const auto& [from, level] : c.levels)
    if (frame >= from) a = level;
  return a;
}

void MakeInput(const Case& c, std::vector<double>& left, std::vector<double>& right)
{
  left.resize(static_cast<size_t>(c.frames));
  right.resize(static_cast<size_t>(c.frames));
  uint32_t seed = 12345u;
  for (int i = 0; i < c.frames; ++i)
  {
    seed = seed * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.02;
    const double t = i / c.rate;
    const double a = Amplitude(c, i);
    left[static_cast<size_t>(i)] =
      static_cast<float>(a * (0.8 * std::sin(2.0 * M_PI * 220.0 * t) + 0.15) + noise);
    right[static_cast<size_t>(i)] =
      static_cast<float>(a * (0.7 * std::sin(2.0 * M_PI * 331.0 * t + 0.4) - 0.1) - noise);
  }
  if (c.nanAt >= 0) left[static_cast<size_t>(c.nanAt)] = std::numeric_limits<double>::quiet_NaN();
  if (c.infAt >= 0) right[static_cast<size_t>(c.infAt)] = std::numeric_limits<double>::infinity();
}

// The outputs of one run, frame by frame, channel after channel.
template <class T> std::vector<T> RunCase(const Case& c)
{
  auto plug = bundletest::NewInstance();
  EXPECT_TRUE(plug);
  if (!plug) return {};
  const int channels = c.mono ? 1 : 2;
  if (c.mono) EXPECT_TRUE(plug->SetChannels(1));
  EXPECT_TRUE(plug->Start(c.rate, c.maxBlock, sizeof(T) == sizeof(float) ? kSample32 : kSample64));

  std::vector<double> left, right;
  MakeInput(c, left, right);
  std::vector<T> result;
  result.reserve(static_cast<size_t>(c.frames * channels));

  for (const ParamPoint& p : c.settings) plug->QueueParam(p.id, p.normalized);
  int pos = 0;
  for (int block = 0; pos < c.frames; ++block)
  {
    const int n = std::min(c.blocks[static_cast<size_t>(block) % c.blocks.size()], c.frames - pos);
    for (const Event& e : c.events)
      if (e.block == block) plug->QueueParam(e.point.id, e.point.normalized);

    olhost::AudioBuffers<T> in(channels, n);
    olhost::AudioBuffers<T> out(channels, n);
    for (int i = 0; i < n; ++i)
    {
      in.data[0][static_cast<size_t>(i)] = static_cast<T>(left[static_cast<size_t>(pos + i)]);
      if (channels == 2) in.data[1][static_cast<size_t>(i)] = static_cast<T>(right[static_cast<size_t>(pos + i)]);
    }
    ProcessContext ctx = {};
    olhost::ProcessOptions options;
    if (!c.tempos.empty())
    {
      const double tempo = c.tempos[static_cast<size_t>(block) % c.tempos.size()];
      if (tempo != 0.0)
      {
        ctx.state = ProcessContext::kTempoValid;
        ctx.tempo = tempo;
        options.context = &ctx;
      }
    }
    olhost::AudioBuffers<T>& target = c.inPlace ? in : out;
    EXPECT_EQ(plug->Process(in.Ptrs(), target.Ptrs(), n, options), kResultOk);
    for (int i = 0; i < n; ++i)
      for (int ch = 0; ch < channels; ++ch) result.push_back(target.data[static_cast<size_t>(ch)][static_cast<size_t>(i)]);
    pos += n;
  }
  return result;
}

// FNV-1a over the samples' bits; every NaN counts as one pattern (the
// language leaves a NaN's sign and payload open).
template <class T> uint64_t Hash(const std::vector<T>& samples)
{
  uint64_t h = 14695981039346656037ull;
  for (T s : samples)
  {
    if (std::isnan(s)) s = std::numeric_limits<T>::quiet_NaN();
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &s, sizeof(T));
    for (unsigned char b : bytes)
    {
      h ^= b;
      h *= 1099511628211ull;
    }
  }
  return h;
}

uint64_t Bits(double v)
{
  if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
  uint64_t b = 0;
  std::memcpy(&b, &v, sizeof(b));
  return b;
}

uint32_t FloatBits(float v)
{
  uint32_t b = 0;
  std::memcpy(&b, &v, sizeof(b));
  return b;
}

struct Golden
{
  const char* name;
  uint64_t hash64;
  uint64_t hash32;
  uint64_t probe[4]; // four exact 64-bit samples: a third of the way in and the last two
};

const Golden kGolden[] = {
#include "golden_chain.inc"
};

std::vector<size_t> ProbeIndices(size_t count)
{
  return {count / 3, count / 3 + 1, count - 2, count - 1};
}

// The plug-in runs four-frame loops on processors with AVX and the
// two-frame loops every x86-64 processor has elsewhere. CTest runs these
// cases twice: as the machine is, and with AVX masked for the C library
// (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX), whose view the plug-in follows.
class GoldenChain : public ::testing::TestWithParam<Case>
{
};

#if defined(OL_HAVE_GLIBC_CPU_FEATURES)
// The masked run really is on the two-frame loops.
TEST(GoldenChainPath, FollowsTheMaskedProcessorFeatures)
{
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, "hwcaps=-AVX"))
    EXPECT_FALSE(CPU_FEATURE_ACTIVE(AVX)) << "AVX still active with " << tunables;
  else
    SUCCEED() << "AVX active: " << CPU_FEATURE_ACTIVE(AVX);
}
#endif

TEST_P(GoldenChain, ReproducesTheRecordedOutput)
{
  const Case& c = GetParam();
  const std::vector<double> out64 = RunCase<double>(c);
  const std::vector<float> out32 = RunCase<float>(c);
  ASSERT_EQ(out64.size(), out32.size());

  // 32 bit: the 64-bit result rounded once to 32 bit, sample for sample and
  // bit for bit (so -0 and +0 differ).
  for (size_t i = 0; i < out64.size(); ++i)
  {
    if (std::isnan(out64[i]))
      ASSERT_TRUE(std::isnan(out32[i])) << "sample " << i;
    else
      ASSERT_EQ(FloatBits(out32[i]), FloatBits(static_cast<float>(out64[i])))
        << "sample " << i << ": " << out32[i] << " against " << out64[i];
  }

  const Golden* golden = nullptr;
  for (const Golden& g : kGolden)
    if (std::string(g.name) == c.name) golden = &g;

  const std::vector<size_t> probes = ProbeIndices(out64.size());
  if (const char* path = std::getenv("OL_GOLDEN_RECORD"))
  {
#if defined(__x86_64__) || defined(_M_X64)
    // A recorded case must not reach subnormal numbers: flushing them to zero
    // would change its output. Run it again with the host in that mode.
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040u);
    const std::vector<double> flushed = RunCase<double>(c);
    _mm_setcsr(saved);
    ASSERT_EQ(Hash(flushed), Hash(out64)) << c.name << " reaches subnormal numbers";
#endif
    if (FILE* f = std::fopen(path, "a"))
    {
      std::fprintf(f, "{\"%s\", 0x%016llxull, 0x%016llxull, {", c.name,
                   static_cast<unsigned long long>(Hash(out64)), static_cast<unsigned long long>(Hash(out32)));
      for (size_t k = 0; k < probes.size(); ++k)
        std::fprintf(f, "%s0x%016llxull", k ? ", " : "", static_cast<unsigned long long>(Bits(out64[probes[k]])));
      std::fprintf(f, "}},\n");
      std::fclose(f);
    }
    return;
  }

  ASSERT_NE(golden, nullptr) << "no recorded output for " << c.name;
  for (size_t k = 0; k < probes.size(); ++k)
    EXPECT_EQ(Bits(out64[probes[k]]), golden->probe[k]) << "64-bit sample " << probes[k] << " = " << out64[probes[k]];
  EXPECT_EQ(Hash(out64), golden->hash64) << "64-bit output differs";
  EXPECT_EQ(Hash(out32), golden->hash32) << "32-bit output differs";
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenChain, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
