// The per-block signal chain: smoothers, DC blocker, mute, channel selector,
// polarity, gain, pan, width, clip, limiter, mono fill-in, block-rate and
// tempo-derived coefficients, and recovery from non-finite input.
#include "PlugHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

const double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Smoother coefficient for q blocks per second.
double SmootherCoefficient(int q) { return std::exp(-1.0 / (q * 0.005)); }

// Lets the smoothers reach their targets (about 90 % of the way per block at
// 44.1 kHz / 512) on silence.
void Settle(PlugHarness& h) { h.ProcessSilence(40); }

void ExpectAll(const Samples& s, double v, double tol, const char* what)
{
  for (size_t i = 0; i < s.size(); ++i)
  {
    ASSERT_NEAR(s[i], v, tol) << what << " sample " << i;
  }
}

} // namespace

// ---------------------------------------------------------------- smoothers

TEST(Smoothers, GainGlidesFromZeroInTheFirstBlocks)
{
  PlugHarness h(44100.0, 512);
  h.Set(kGainLevel, 6.0);
  const double c = SmootherCoefficient(86);
  EXPECT_NEAR(c, 0.0977, 1e-4);
  const double expected[] = {5.41, 5.94, 5.994};
  for (int b = 0; b < 3; ++b)
  {
    StereoOut out = h.ProcessConst(1.0, 1.0);
    const double db = Db(out.l[0]);
    EXPECT_NEAR(db, expected[b], 0.005) << "block " << b + 1;
    EXPECT_NEAR(db, 6.0 * (1.0 - std::pow(c, b + 1)), 1e-9) << "block " << b + 1;
    // One gain for the whole block, the same on both sides.
    ExpectAll(out.l, out.l[0], 0.0, "left");
    ExpectAll(out.r, out.l[0], 0.0, "right");
  }
}

TEST(Smoothers, WidthStartsItsFirstBlockFromZero)
{
  // The first block runs at (1 - c) x 100 %, about 90.2 %.
  PlugHarness h(44100.0, 512);
  StereoOut out = h.ProcessConst(1.0, 0.0);
  const double w = (1.0 - SmootherCoefficient(86)) * 100.0;
  EXPECT_NEAR(w, 90.2, 0.05);
  EXPECT_NEAR(out.l[0], 0.5 + 0.5 * w / 100.0, 1e-12);
  EXPECT_NEAR(out.r[0], 0.5 - 0.5 * w / 100.0, 1e-12);
}

// Hosts change the block length all the time; the smoothed values must not
// jump back toward 0 when they do (nor after a Reset).
TEST(Smoothers, NewBlockLengthOrResetKeepsTheSmoothedValues)
{
  struct Case
  {
    const char* what;
    int idx;
    double value;
    double inL, inR;
    double outL, outR;
  };
  const Case cases[] = {
    {"gain -60 dB", kGainLevel, -60.0, 1.0, 1.0, 0.001, 0.001},
    {"gain +12 dB", kGainLevel, 12.0, 0.25, 0.25, 0.25 * DbToAmp(12.0), 0.25 * DbToAmp(12.0)},
    {"width 100 %", kStereoWidth, 100.0, 1.0, 0.0, 1.0, 0.0},
    {"pan +40", kPan, 40.0, 1.0, 1.0, 0.6, 1.4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    PlugHarness h(48000.0, 512);
    h.Set(c.idx, c.value);
    h.ProcessSilence(60);

    // 512 -> 64 frames: the coefficient follows the new block rate...
    StereoOut out = h.ProcessConst(c.inL, c.inR, 64);
    EXPECT_NEAR(h->Smoother(c.idx).coefficient, SmootherCoefficient(750), 1e-12);
    EXPECT_NEAR(h->Smoother(c.idx).coefficient, 0.7659, 1e-4);
    // ...and the value stays where it was.
    EXPECT_NEAR(out.l[0], c.outL, 1e-9);
    EXPECT_NEAR(out.r[0], c.outR, 1e-9);

    h->Reset();
    out = h.ProcessConst(c.inL, c.inR, 64);
    EXPECT_NEAR(out.l[0], c.outL, 1e-9);
    EXPECT_NEAR(out.r[0], c.outR, 1e-9);
  }
}

TEST(Smoothers, ReachTheSoundOnlyThroughOnParamChange)
{
  // A value stored without OnParamChange (as a VST3 edit controller may do)
  // does not change the sound.
  PlugHarness h;
  Settle(h);
  h->GetParam(kGainLevel)->Set(12.0);
  h->GetParam(kPan)->Set(100.0);
  h->GetParam(kStereoWidth)->Set(0.0);
  StereoOut out = h.ProcessConst(0.5, -0.25);
  ExpectAll(out.l, 0.5, 1e-12, "left");
  ExpectAll(out.r, -0.25, 1e-12, "right");
}

TEST(Smoothers, BlockLongerThanOneSecondJumpsToTheTarget)
{
  // q = 0 gives a coefficient of 0: no glide at all.
  PlugHarness h(2000.0, 2500);
  h.Set(kGainLevel, -20.0);
  StereoOut out = h.ProcessConst(1.0, 1.0);
  EXPECT_EQ(h->Smoother(kGainLevel).coefficient, 0.0);
  EXPECT_NEAR(out.l[0], 0.1, 1e-12);
}

// ---------------------------------------------------------------- DC blocker

TEST(DcBlocker, CoefficientsFollowTheSampleRate)
{
  struct Case
  {
    double rate;
    double c;
  };
  const Case cases[] = {{44100.0, 0.9992878744}, {48000.0, std::exp(-2.0 * kPi * 5.0 / 48000.0)},
                        {96000.0, std::exp(-2.0 * kPi * 5.0 / 96000.0)}};
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.rate);
    PlugHarness h(k.rate, 512);
    for (int side = 0; side < 2; ++side)
    {
      const DcBlocker& f = h->DcFilter(side);
      EXPECT_NEAR(f.a1, k.c, 1e-9);
      EXPECT_NEAR(f.b0, (k.c + 1.0) * 0.5, 1e-9);
      EXPECT_EQ(f.b1, -f.b0);
    }
  }
  PlugHarness h(44100.0, 512);
  EXPECT_NEAR(h->DcFilter(0).b0, 0.9996439372, 1e-9);
}

TEST(DcBlocker, StepResponseFromRest)
{
  // Constant 1.0 from rest: the first output is b0, then it decays by c per sample.
  PlugHarness h(44100.0, 512);
  h.Set(kDcBlock, 1.0);
  Settle(h);
  // The settle blocks ran the filter on silence (plus the denormal offset):
  // its state is still practically at rest.
  ASSERT_LT(std::fabs(h->DcFilter(0).prevOutput), 1e-20);
  StereoOut out = h.ProcessConst(1.0, 1.0);
  const double b0 = h->DcFilter(0).b0, c = h->DcFilter(0).a1;
  EXPECT_NEAR(out.l[0], 0.99964, 1e-5);
  for (int i : {0, 1, 10, 100, 511})
  {
    EXPECT_NEAR(out.l[i], b0 * std::pow(c, i), 1e-12) << i;
    EXPECT_NEAR(out.r[i], b0 * std::pow(c, i), 1e-12) << i;
  }
}

TEST(DcBlocker, RemovesOffsetAndPassesHighFrequencies)
{
  PlugHarness h(44100.0, 440);
  h.Set(kDcBlock, 1.0);
  // 0.5 offset plus a tone at half the sample rate, for two seconds.
  Samples in(440);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.5 + ((i % 2) ? -0.25 : 0.25);
  StereoOut out;
  for (int b = 0; b < 200; ++b) out = h.Process(in, in);
  double mean = 0.0;
  for (double x : out.l) mean += x;
  mean /= static_cast<double>(out.l.size());
  EXPECT_NEAR(mean, 0.0, 1e-6);
  EXPECT_NEAR(PeakAbs(out.l), 0.25, 1e-6);
  EXPECT_NEAR(PeakAbs(out.r), 0.25, 1e-6);
}

TEST(DcBlocker, StateIsKeptWhileOffAndThroughReset)
{
  PlugHarness h;
  h.Set(kDcBlock, 1.0);
  h.ProcessConst(0.8, 0.8);
  const DcBlocker before0 = h->DcFilter(0), before1 = h->DcFilter(1);
  ASSERT_NE(before0.prevOutput, 0.0);

  h.Set(kDcBlock, 0.0);
  StereoOut out = h.ProcessConst(0.6, 0.6);
  ExpectAll(out.l, 0.6, 1e-12, "off passes the signal");
  h->Reset();
  EXPECT_EQ(h->DcFilter(0).prevOutput, before0.prevOutput);
  EXPECT_EQ(h->DcFilter(0).prevInput, before0.prevInput);
  EXPECT_EQ(h->DcFilter(1).prevOutput, before1.prevOutput);

  // Switched on again it resumes from the old state: for the same input the
  // first output matches one step of the filter from that state.
  h.Set(kDcBlock, 1.0);
  out = h.ProcessConst(0.8, 0.8);
  const DcBlocker& f = h->DcFilter(0);
  const double x = 0.8 + 1e-23;
  EXPECT_NEAR(out.l[0], f.b0 * x + f.b1 * before0.prevInput + f.a1 * before0.prevOutput, 1e-12);
}

// ---------------------------------------------------------------- gain, pan, width

TEST(Gain, DecibelsToLinear)
{
  const double cases[][2] = {{0.0, 1.0}, {6.0, 1.9952623}, {-6.0, 0.5011872}, {-60.0, 0.001}, {60.0, 1000.0}};
  for (const auto& c : cases)
  {
    PlugHarness h;
    h.Set(kGainLevel, c[0]);
    Settle(h);
    StereoOut out = h.ProcessConst(0.5, -0.5);
    EXPECT_NEAR(out.l[0] / 0.5, c[1], c[1] * 1e-6) << c[0];
    EXPECT_NEAR(out.r[0] / -0.5, c[1], c[1] * 1e-6) << c[0];
  }
}

TEST(Pan, LinearLawRaisesTheFarSide)
{
  const double cases[][3] = {// pan, left factor, right factor
                             {0.0, 1.0, 1.0},   {50.0, 0.5, 1.5},  {-50.0, 1.5, 0.5},
                             {100.0, 0.0, 2.0}, {-100.0, 2.0, 0.0}, {25.0, 0.75, 1.25}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c[0]);
    PlugHarness h;
    h.Set(kPan, c[0]);
    Settle(h);
    StereoOut out = h.ProcessConst(0.4, 0.4);
    ExpectAll(out.l, 0.4 * c[1], 1e-9, "left");
    ExpectAll(out.r, 0.4 * c[2], 1e-9, "right");
  }
}

TEST(StereoWidth, MidSideTable)
{
  // Input L = 1, R = 0.
  const double cases[][3] = {// width %, left, right
                             {200.0, 1.25, -0.75}, {150.0, 1.0833333333, -0.4166666667},
                             {100.0, 1.0, 0.0},    {50.0, 0.75, 0.25},
                             {0.0, 0.5, 0.5}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c[0]);
    PlugHarness h;
    h.Set(kStereoWidth, c[0]);
    Settle(h);
    StereoOut out = h.ProcessConst(1.0, 0.0);
    ExpectAll(out.l, c[1], 1e-9, "left");
    ExpectAll(out.r, c[2], 1e-9, "right");
  }
}

TEST(StereoWidth, LeavesMonoSignalsAlone)
{
  for (double w : {0.0, 50.0, 200.0})
  {
    PlugHarness h;
    h.Set(kStereoWidth, w);
    Settle(h);
    StereoOut out = h.ProcessConst(0.3, 0.3);
    ExpectAll(out.l, w > 100.0 ? 0.3 * 100.0 / w : 0.3, 1e-12, "left");
    ExpectAll(out.r, w > 100.0 ? 0.3 * 100.0 / w : 0.3, 1e-12, "right");
  }
}

// Every form of the width stage (one frame with both sides in one Pair, two
// and four frames per side) gives the bits of the chain's arithmetic, the
// signs of zeros included: mid = (R + L) * 0.5 (times 100 / w above 100 %),
// side = (L + (-R)) * 0.5 * w / 100, L = mid + side, R = mid + (-side).
TEST(StereoWidth, EveryLoopFormGivesTheChainsBitsSignsOfZerosIncluded)
{
  auto bits = [](double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof(b));
    return b;
  };
  const double values[] = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 0.3, -1e-300, 2.5};
  for (const double w : {0.0, 50.0, 100.0, 150.0, 200.0})
  {
    BlockSettings s;
    if (w > 100.0) s.midScale = 100.0 / w;
    s.sideScale = w / 100.0;
    for (const double l : values)
    {
      for (const double r : values)
      {
        SCOPED_TRACE(std::to_string(w) + " % " + std::to_string(l) + (std::signbit(l) ? " (-)" : "") + " " +
                     std::to_string(r) + (std::signbit(r) ? " (-)" : ""));
        double mid = (r + l) * 0.5;
        if (w > 100.0) mid *= s.midScale;
        double side = (l + (-r)) * 0.5;
        side *= s.sideScale;
        const double wantL = mid + side;
        const double wantR = mid + (-side);

        const Stereo one = Width(Stereo{Pair{l, r}}, s);
        EXPECT_EQ(bits(one.lr[0]), bits(wantL)) << "one frame, left";
        EXPECT_EQ(bits(one.lr[1]), bits(wantR)) << "one frame, right";
        const TwoFrames two = Width(TwoFrames{Pair{l, 0.25}, Pair{r, 0.5}}, s);
        EXPECT_EQ(bits(two.l[0]), bits(wantL)) << "two frames, left";
        EXPECT_EQ(bits(two.r[0]), bits(wantR)) << "two frames, right";
        const FourFrames four = Width(FourFrames{Quad{0.25, l, 0.0, 1.0}, Quad{0.5, r, -0.0, 1.0}}, s);
        EXPECT_EQ(bits(four.l[1]), bits(wantL)) << "four frames, left";
        EXPECT_EQ(bits(four.r[1]), bits(wantR)) << "four frames, right";
      }
    }
  }
}

// Muted with both polarities reversed both sides are -0: the left side
// leaves as +0 (mid + side = -0 + +0) and the right as -0 (mid - side), at
// every block length (odd ones end in the one-frame loop) and with DC Block
// (whose loops take one frame at a time).
TEST(StereoWidth, MutedWithBothPolaritiesReversedKeepsTheSignsOfZeros)
{
  for (const bool dc : {false, true})
  {
    for (const int n : {1, 3, 4, 64})
    {
      SCOPED_TRACE(std::string(dc ? "DC Block, " : "") + std::to_string(n) + " frames");
      PlugHarness h(44100.0, n);
      h.Set(kMute, 1.0);
      h.Set(kPhaseRevL, 1.0);
      h.Set(kPhaseRevR, 1.0);
      h.Set(kDcBlock, dc ? 1.0 : 0.0);
      for (int b = 0; b < 5; ++b)
      {
        const StereoOut out = h.ProcessConst(0.4, -0.3, n);
        for (int i = 0; i < n; ++i)
        {
          ASSERT_EQ(out.l[static_cast<size_t>(i)], 0.0);
          ASSERT_EQ(out.r[static_cast<size_t>(i)], 0.0);
          ASSERT_FALSE(std::signbit(out.l[static_cast<size_t>(i)])) << "left, block " << b << " sample " << i;
          ASSERT_TRUE(std::signbit(out.r[static_cast<size_t>(i)])) << "right, block " << b << " sample " << i;
        }
      }
    }
  }
}

// ---------------------------------------------------------------- clip and limiter

TEST(Clip, LimitsToFullScale)
{
  const Samples in = {1.5, -2.0, 1.0, -1.0, 0.3, 1.0000001, -1e9, kNaN};
  const Samples clipped = {1.0, -1.0, 1.0, -1.0, 0.3, 1.0, -1.0, kNaN};
  for (bool on : {true, false})
  {
    SCOPED_TRACE(on ? "on" : "off");
    PlugHarness h;
    h.Set(kClip, on ? 1.0 : 0.0);
    Settle(h);
    StereoOut out = h.Process(in, in);
    for (size_t i = 0; i < in.size(); ++i)
    {
      const double want = on ? clipped[i] : in[i];
      if (std::isnan(want))
      {
        EXPECT_TRUE(std::isnan(out.l[i]));
        EXPECT_TRUE(std::isnan(out.r[i]));
        continue;
      }
      EXPECT_EQ(out.l[i], want) << i;
      EXPECT_EQ(out.r[i], want) << i;
    }
  }
}

TEST(Limiter, InstantAttackAndOneBeatRelease)
{
  PlugHarness h(44100.0, 512);
  h.Set(kLimit, 1.0);
  EXPECT_NEAR(h->Limiter(0).release, 0.999791170552, 1e-12); // 500 ms after Reset
  EXPECT_EQ(h->Limiter(0).attack, 0.0);
  Settle(h);
  Samples in(512, 0.0);
  in[0] = 2.0;
  in[1] = 0.5;
  StereoOut out = h.Process(in, in);
  EXPECT_DOUBLE_EQ(out.l[0], 1.0);
  EXPECT_NEAR(out.l[1], 0.25004, 1e-5);
  EXPECT_NEAR(out.r[1], 0.25004, 1e-5);
  const double env1 = (2.0 - 0.5) * 0.999791170552 + 0.5;
  EXPECT_NEAR(env1, 1.99969, 1e-5);
  EXPECT_NEAR(out.l[1], 0.5 / env1, 1e-12);
  // Samples while the envelope is above 1 are divided by it; below it they pass.
  EXPECT_EQ(out.l[2], 0.0);
}

TEST(Limiter, NothingLeavesAboveFullScale)
{
  PlugHarness h;
  h.Set(kLimit, 1.0);
  h.Set(kGainLevel, 24.0);
  unsigned seed = 12345;
  Samples l(512), r(512);
  double worst = 0.0;
  for (int b = 0; b < 50; ++b)
  {
    for (size_t i = 0; i < l.size(); ++i)
    {
      seed = seed * 1664525u + 1013904223u;
      l[i] = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.8;
      r[i] = -0.7 * l[i];
    }
    StereoOut out = h.Process(l, r);
    worst = std::max({worst, PeakAbs(out.l), PeakAbs(out.r)});
  }
  EXPECT_GT(h->Limiter(0).envelope, 1.0);
  EXPECT_LE(worst, 1.0 + 1e-12);
}

// The limiter divides a sample by its envelope only where that exceeds 1:
// on silence, on one silent side or on a sine that passes through 0 it
// computes no 0 / 0, so it raises no invalid operation (which traps in a
// host that unmasks it). The chain is called here without the adapters'
// masking, so the flags show what its own arithmetic raises.
TEST(Limiter, RaisesNoInvalidOperationOnSilence)
{
  for (const int n : {1, 3, 64, 512})
  {
    SCOPED_TRACE(n);
    PlugHarness h(44100.0, n);
    h.Set(kLimit, 1.0);
    h.Set(kClip, 1.0); // (no DC Block: its offset would make silence not quite 0)
    std::feclearexcept(FE_ALL_EXCEPT);
    h.ProcessSilence(3, n);
    Samples sine(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) sine[static_cast<size_t>(i)] = 1.5 * std::sin(0.2 * i);
    h.Process(sine, Samples(static_cast<size_t>(n), 0.0)); // one silent side
    h.Process(sine, sine);
    h.ProcessSilence(3, n);
    EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << "invalid operation raised";
  }
}

TEST(Limiter, EnvelopeRestsWhileOff)
{
  PlugHarness h;
  h.Set(kLimit, 1.0);
  h.ProcessConst(3.0, 2.0);
  const double e0 = h->Limiter(0).envelope, e1 = h->Limiter(1).envelope;
  h.Set(kLimit, 0.0);
  StereoOut out = h.ProcessConst(0.0, 0.0);
  h.ProcessSilence(5);
  EXPECT_EQ(h->Limiter(0).envelope, e0);
  EXPECT_EQ(h->Limiter(1).envelope, e1);
  out = h.ProcessConst(3.0, 3.0);
  EXPECT_NEAR(out.l[0], 3.0, 1e-9); // off: no limiting
}

// ---------------------------------------------------------------- tempo

TEST(Tempo, LimiterReleaseIsOneBeat)
{
  const double r500 = std::pow(0.01, 1.0 / 22050.0);
  const double r1000 = std::pow(0.01, 1.0 / 44100.0);
  const double r250 = std::pow(0.01, 1.0 / 11025.0);
  struct Step
  {
    double tempo;
    double release;
    double lastTempo;
  };
  // Each step is one block at that host tempo, in this order.
  const Step steps[] = {
    {0.0, r500, 0.0},      // no tempo after Reset: the 500 ms of Reset stay
    {120.0, r500, 120.0},  // one beat at 120 bpm is 500 ms
    {60.0, r1000, 60.0},
    {60.0, r1000, 60.0},   // unchanged tempo
    {0.0, r1000, 60.0},    // 0 keeps the last release
    {-90.0, r1000, 60.0},  // so does a negative tempo
    {kNaN, r1000, 60.0},   // and one that is not a number
    {kInf, r1000, 60.0},
    {240.0, r250, 240.0},
  };
  PlugHarness h(44100.0, 512);
  h.Set(kLimit, 1.0);
  EXPECT_NEAR(h->Limiter(0).release, 0.999791170552, 1e-12);
  for (const Step& s : steps)
  {
    SCOPED_TRACE(s.tempo);
    h->SetTempo(s.tempo);
    h.ProcessConst(0.5, 0.5);
    for (int side = 0; side < 2; ++side)
    {
      EXPECT_NEAR(h->Limiter(side).release, s.release, 1e-13);
      EXPECT_EQ(h->Limiter(side).attack, 0.0);
      EXPECT_TRUE(std::isfinite(h->Limiter(side).envelope));
    }
    EXPECT_EQ(h->LastTempo(), s.lastTempo);
  }
  // A limiter whose release was kept still falls after a bad tempo.
  h->SetTempo(0.0);
  h.ProcessConst(2.0, 2.0);
  const double high = h->Limiter(0).envelope;
  h.ProcessSilence(1);
  EXPECT_LT(h->Limiter(0).envelope, high);
}

TEST(Tempo, ResetForgetsTheTempoAndRestoresHalfASecond)
{
  PlugHarness h(44100.0, 512);
  h->SetTempo(60.0);
  h.ProcessSilence(1);
  h->SetSampleRate(48000.0);
  h->Reset();
  EXPECT_EQ(h->LastTempo(), 0.0);
  EXPECT_NEAR(h->Limiter(0).release, std::pow(0.01, 1.0 / 24000.0), 1e-13);
  // The same tempo as before Reset is derived again, at the new rate.
  h.ProcessSilence(1);
  EXPECT_EQ(h->LastTempo(), 60.0);
  EXPECT_NEAR(h->Limiter(0).release, std::pow(0.01, 1.0 / 48000.0), 1e-13);
}

// ---------------------------------------------------------------- routing

TEST(ChannelSelector, RoutesInputsToWorkBuffers)
{
  struct Case
  {
    double value;
    double outL, outR;
  };
  const double a = 0.25, b = -0.5;
  const Case cases[] = {{0.0, a, b}, {1.0, a, a}, {2.0, b, b}, {3.0, b, a},
                        {1.9, a, a}, {2.99, b, b}, {kNaN, a, b}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.value);
    PlugHarness h;
    Settle(h);
    h.Set(kChannelSelector, c.value);
    StereoOut out = h.ProcessConst(a, b);
    ExpectAll(out.l, c.outL, 1e-12, "left");
    ExpectAll(out.r, c.outR, 1e-12, "right");
  }
}

TEST(Polarity, FlipsEachSideAfterTheSelector)
{
  struct Case
  {
    double selector;
    bool revL, revR;
    double outL, outR;
  };
  const double a = 0.25, b = -0.5;
  const Case cases[] = {
    {0, false, false, a, b}, {0, true, false, -a, b}, {0, false, true, a, -b},
    {0, true, true, -a, -b}, {1, false, true, a, -a}, {3, true, false, -b, a},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.selector) + (c.revL ? " revL" : "") + (c.revR ? " revR" : ""));
    PlugHarness h;
    Settle(h);
    h.Set(kChannelSelector, c.selector);
    h.Set(kPhaseRevL, c.revL ? 1.0 : 0.0);
    h.Set(kPhaseRevR, c.revR ? 1.0 : 0.0);
    StereoOut out = h.ProcessConst(a, b);
    ExpectAll(out.l, c.outL, 1e-12, "left");
    ExpectAll(out.r, c.outR, 1e-12, "right");
  }
}

TEST(Mute, SilencesTheOutputWhileTheChainRuns)
{
  PlugHarness h;
  h.Set(kDcBlock, 1.0);
  h.Set(kLimit, 1.0);
  h.ProcessConst(2.0, 2.0);
  const double limiterBefore = h->Limiter(0).envelope;
  const double meterBefore = h->PeakMeter(0).envelope;
  h.Set(kMute, 1.0);
  h.Set(kGainLevel, 12.0);

  StereoOut out = h.ProcessConst(0.7, 0.7);
  ExpectAll(out.l, 0.0, 0.0, "left");
  ExpectAll(out.r, 0.0, 0.0, "right");
  // The DC blockers ran on the unmuted input,
  EXPECT_EQ(h->DcFilter(0).prevInput, 0.7 + 1e-23);
  // the limiter and the meters decay on the silence,
  EXPECT_LT(h->Limiter(0).envelope, limiterBefore);
  EXPECT_GT(h->Limiter(0).envelope, 1.0);
  EXPECT_LT(h->PeakMeter(0).envelope, meterBefore);
  // and the gain glides on, so it stands at its target when the mute ends.
  h.ProcessSilence(30);
  h.Set(kMute, 0.0);
  h.Set(kDcBlock, 0.0);
  h.Set(kLimit, 0.0);
  out = h.ProcessConst(0.1, 0.1);
  EXPECT_NEAR(out.l[0], 0.1 * DbToAmp(12.0), 1e-9);
}

// ---------------------------------------------------------------- mono

TEST(Mono, SecondInputIsACopyOfTheFirst)
{
  struct Case
  {
    const char* what;
    int idx;
    double value;
    double factor; // output 0 over input 0
  };
  const Case cases[] = {
    {"plain", -1, 0.0, 1.0},
    {"selector R", kChannelSelector, 2.0, 1.0},
    {"pan +50", kPan, 50.0, 0.5},
    {"pan -50", kPan, -50.0, 1.5},
    {"phase rev. R, width 0", kPhaseRevR, 1.0, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    PlugHarness h;
    h->SetInputChannelConnections(1);
    if (c.idx >= 0) h.Set(c.idx, c.value);
    if (c.idx == kPhaseRevR) h.Set(kStereoWidth, 0.0);
    Settle(h);
    // The framework's own buffer for the unconnected channel holds junk.
    StereoOut out = h.Process(Const(512, 0.4), Const(512, -0.9));
    ExpectAll(out.l, 0.4 * c.factor, 1e-9, "output 0");
  }
}

TEST(Mono, ThroughTheFrameworkBuffers)
{
  PlugHarness h;
  h->SetInputChannelConnections(1);
  h->SetOutputChannelConnections(1);
  h.Set(kGainLevel, -6.0);
  Settle(h);
  Samples in = Const(512, 0.5), outBuf(512, 9.0);
  double* ins[1] = {in.data()};
  double* outs[1] = {outBuf.data()};
  h->ProcessBuffers(ins, 1, outs, 1, 512, false);
  ExpectAll(outBuf, 0.5 * DbToAmp(-6.0), 1e-9, "output");
  ExpectAll(in, 0.5, 0.0, "the host's input stays intact");
  EXPECT_NEAR(h->PeakMeter(1).envelope, 0.5 * DbToAmp(-6.0), 1e-9); // the copy is measured
}

// ---------------------------------------------------------------- block handling

TEST(Block, NoFramesChangesNothing)
{
  PlugHarness h;
  h.Set(kDcBlock, 1.0);
  h.Set(kLimit, 1.0);
  h.Set(kGainLevel, 6.0);
  h.Set(kAutoGainOnOff, 1.0);
  h.ProcessConst(0.5, 0.5);
  const double gain = h.Value(kGainLevel);
  const ParamSmoother s = h->Smoother(kGainLevel);
  const DcBlocker f = h->DcFilter(0);
  const EnvelopeFollower lim = h->Limiter(0), meter = h->PeakMeter(0);
  const LevelDetector det = h->Detector(0);
  const int counter = h->HoldCounter();

  for (int n : {0, -1})
  {
    double in0[4] = {1, 2, 3, 4}, in1[4] = {5, 6, 7, 8}, out0[4] = {9, 9, 9, 9}, out1[4] = {9, 9, 9, 9};
    double* ins[2] = {in0, in1};
    double* outs[2] = {out0, out1};
    h->ProcessDoubleReplacing(ins, outs, n);
    EXPECT_EQ(in0[0], 1.0);
    EXPECT_EQ(in1[3], 8.0);
    EXPECT_EQ(out0[0], 9.0);
    EXPECT_EQ(out1[3], 9.0);
  }
  EXPECT_EQ(h->LastBlockSize(), 512);
  EXPECT_EQ(h.Value(kGainLevel), gain);
  EXPECT_EQ(h->Smoother(kGainLevel).current, s.current);
  EXPECT_EQ(h->DcFilter(0).prevOutput, f.prevOutput);
  EXPECT_EQ(h->Limiter(0).envelope, lim.envelope);
  EXPECT_EQ(h->PeakMeter(0).envelope, meter.envelope);
  EXPECT_EQ(h->Detector(0).smoothedGain, det.smoothedGain);
  EXPECT_EQ(h->HoldCounter(), counter);
}

TEST(Block, BlockRateCoefficientsFollowBlockLengthAndSampleRate)
{
  PlugHarness h(44100.0, 512);
  h.ProcessSilence(1);
  EXPECT_EQ(h->LastBlockSize(), 512);
  EXPECT_NEAR(h->Smoother(kPan).coefficient, SmootherCoefficient(86), 1e-15);
  EXPECT_NEAR(h->PeakMeter(0).release, std::pow(0.01, 1.0 / 86), 1e-14);

  h.ProcessSilence(1, 100); // 441 blocks per second
  EXPECT_EQ(h->LastBlockSize(), 100);
  EXPECT_NEAR(h->Smoother(kPan).coefficient, SmootherCoefficient(441), 1e-15);
  EXPECT_NEAR(h->RmsMeter(1).release, std::pow(0.01, 1.0 / 441), 1e-14);

  // Reset at a new rate with the same block length derives them again.
  h->SetSampleRate(48000.0);
  h->Reset();
  EXPECT_EQ(h->LastBlockSize(), 0);
  h.ProcessSilence(1, 100);
  EXPECT_NEAR(h->Smoother(kPan).coefficient, SmootherCoefficient(480), 1e-15);
  EXPECT_NEAR(h->PeakMeter(1).release, std::pow(0.01, 1.0 / 480), 1e-14);
}

TEST(Block, InPlaceBuffersGiveTheSameOutput)
{
  // Hosts may hand the same buffers as inputs and outputs.
  PlugHarness a, b;
  for (PlugHarness* h : {&a, &b})
  {
    h->Set(kDcBlock, 1.0);
    h->Set(kStereoWidth, 170.0);
    h->Set(kPan, -20.0);
    h->Set(kLimit, 1.0);
    h->Set(kGainLevel, 10.0);
  }
  Samples l(512), r(512);
  for (size_t i = 0; i < l.size(); ++i)
  {
    l[i] = 0.7 * std::sin(0.01 * static_cast<double>(i));
    r[i] = 0.3 * std::sin(0.02 * static_cast<double>(i));
  }
  for (int block = 0; block < 3; ++block)
  {
    StereoOut separate = a.Process(l, r);
    Samples bl = l, br = r;
    double* io[2] = {bl.data(), br.data()};
    b->ProcessDoubleReplacing(io, io, 512);
    for (size_t i = 0; i < l.size(); ++i)
    {
      ASSERT_EQ(bl[i], separate.l[i]) << block << " " << i;
      ASSERT_EQ(br[i], separate.r[i]) << block << " " << i;
    }
  }
}

TEST(Block, LongerBlockThanAnnouncedIsProcessed)
{
  PlugHarness h(44100.0, 64);
  h.Set(kGainLevel, -6.0);
  h.ProcessSilence(200, 64);
  StereoOut out = h.ProcessConst(0.5, 0.5, 3000);
  ExpectAll(out.l, 0.5 * DbToAmp(-6.0), 1e-9, "left");
  ExpectAll(out.r, 0.5 * DbToAmp(-6.0), 1e-9, "right");
}

// ---------------------------------------------------------------- bad input

// One NaN or infinite sample from upstream may spoil its own block, but the
// instance must come back by itself.
TEST(NonFiniteInput, ChainRecoversAfterTheBadBlock)
{
  const double bad[] = {kNaN, kInf, -kInf};
  for (double x : bad)
  {
    for (double mode : {0.0, 1.0})
    {
      SCOPED_TRACE(std::to_string(x) + (mode == 1.0 ? " rms" : " peak"));
      PlugHarness h;
      h.Set(kDcBlock, 1.0);
      h.Set(kLimit, 1.0);
      h.Set(kAutoGainMode, mode);
      h.Set(kAutoGainOnOff, 1.0);
      h.ProcessConst(0.25, 0.25);
      Samples l = Const(512, 0.25), r = Const(512, 0.25);
      l[100] = x;
      r[7] = x;
      h.Process(l, r);
      for (int side = 0; side < 2; ++side)
      {
        EXPECT_TRUE(std::isfinite(h->DcFilter(side).prevOutput));
        EXPECT_TRUE(std::isfinite(h->DcFilter(side).prevInput));
        EXPECT_TRUE(std::isfinite(h->Limiter(side).envelope));
        EXPECT_TRUE(std::isfinite(h->PeakMeter(side).envelope));
        EXPECT_TRUE(std::isfinite(h->RmsMeter(side).envelope));
        EXPECT_TRUE(std::isfinite(h->Detector(side).smoothedGain));
        EXPECT_TRUE(std::isfinite(h->Detector(side).gainTarget));
        EXPECT_TRUE(std::isfinite(h->Detector(side).maxDb));
      }
      EXPECT_TRUE(std::isfinite(h.Value(kGainLevel)));
      StereoOut out;
      for (int b = 0; b < 3; ++b) out = h.ProcessConst(0.25, 0.25);
      for (size_t i = 0; i < out.l.size(); ++i)
      {
        ASSERT_TRUE(std::isfinite(out.l[i]) && std::isfinite(out.r[i])) << i;
        ASSERT_LT(std::fabs(out.l[i]), 1.0) << i;
      }
      // Learning goes on and the limiter still limits.
      EXPECT_TRUE(h->AutoGainActive());
      out = h.ProcessConst(4000.0, 4000.0);
      EXPECT_LE(PeakAbs(out.l), 1.0);
      EXPECT_GT(h->Limiter(0).envelope, 1.0);
    }
  }
}

TEST(NonFiniteInput, GainParameterThatIsNotANumberDoesNotStick)
{
  // A NaN value for "Gain Level", "Pan" or "Stereo Width" must not leave the
  // sound spoiled once a number arrives.
  for (int idx : {kGainLevel, kPan, kStereoWidth})
  {
    SCOPED_TRACE(idx);
    PlugHarness h;
    const double good = h.Value(idx);
    h.Set(idx, kNaN);
    h.ProcessConst(0.5, 0.25);
    h.Set(idx, good);
    StereoOut out;
    for (int b = 0; b < 40; ++b) out = h.ProcessConst(0.5, 0.25);
    EXPECT_NEAR(out.l[0], 0.5, 1e-9);
    EXPECT_NEAR(out.r[0], 0.25, 1e-9);
  }
}
