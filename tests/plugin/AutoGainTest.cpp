// Auto gain: what the level detectors learn from a block, the gain they
// write into "Gain Level" and how that value moves over time.
#include "PlugHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBlocksPerSecond = 86; // 44.1 kHz, 512-frame blocks

Samples Alternating(int n, double a, double b)
{
  Samples s(static_cast<size_t>(n));
  for (size_t i = 0; i < s.size(); ++i) s[i] = (i % 2) ? b : a;
  return s;
}

// The amplitude whose level is exactly dB in the plug-in's conversion.
double AmplitudeAtExactly(double db)
{
  double x = std::exp(db / 8.685889638065037);
  for (int i = 0; i < 1000 && Db(x) != db; ++i) x = std::nextafter(x, Db(x) < db ? 1.0 : 0.0);
  return x;
}

class AutoGain : public ::testing::Test
{
protected:
  PlugHarness h{44100.0, 512};

  void StartLearning(double targetDb = -6.0, bool rms = false)
  {
    h.Set(kAutoGainLevel, targetDb);
    h.Set(kAutoGainMode, rms ? 1.0 : 0.0);
    h.Set(kAutoGainOnOff, 1.0);
    ASSERT_TRUE(h->AutoGainActive());
  }
  double Written() { return h.Value(kGainLevel); }
};

} // namespace

TEST_F(AutoGain, WhatOneBlockTeaches)
{
  struct Case
  {
    const char* what;
    bool rms;
    double targetDb;
    Samples block;
    double levelDb;
    double gainTarget;
  };
  const Case cases[] = {
    {"peak of 0.25 / -0.5", false, -6.0, Alternating(512, 0.25, -0.5), -6.0206, 1.00237},
    {"peak counts the magnitude", false, -6.0, Alternating(512, -0.5, 0.1), -6.0206, 1.00237},
    {"rms of constant 0.1", true, -6.0, Const(512, 0.1), -20.0, 5.01187},
    {"rms of 0.5 / -0.5 to -20 dB", true, -20.0, Alternating(512, 0.5, -0.5), -6.0206, 0.2},
    {"40 dB below: boost limited to +15 dB", false, -6.0, Const(512, 0.005), -46.0206, 5.62341},
    {"+3 dB with a -6 dB target: cut by 9 dB", false, -6.0, Const(512, DbToAmp(3.0)), 3.0, 0.354813},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    PlugHarness p(44100.0, 512);
    p.Set(kAutoGainLevel, c.targetDb);
    p.Set(kAutoGainMode, c.rms ? 1.0 : 0.0);
    p.Set(kAutoGainOnOff, 1.0);
    p.Process(c.block, c.block);
    for (int side = 0; side < 2; ++side)
    {
      EXPECT_NEAR(p->Detector(side).maxDb, c.levelDb, 1e-4);
      EXPECT_NEAR(p->Detector(side).gainTarget, c.gainTarget, c.gainTarget * 1e-5);
    }
  }
}

TEST_F(AutoGain, ThresholdAndLoudestLevelAreStrict)
{
  StartLearning();
  const double exactly60 = AmplitudeAtExactly(-60.0);
  ASSERT_EQ(Db(exactly60), -60.0);
  h.ProcessConst(exactly60, exactly60);
  EXPECT_EQ(h->Detector(0).gainTarget, 1.0) << "a block at exactly -60 dB is not learned";
  EXPECT_EQ(h->Detector(0).maxDb, -100.0);

  h.ProcessConst(0.1, 0.1); // -20 dB: learned
  const double learned = h->Detector(0).gainTarget;
  EXPECT_NEAR(learned, DbToAmp(14.0), 1e-9);
  EXPECT_EQ(h->Detector(0).maxDb, Db(0.1));

  // Blocks as loud as the loudest so far, or quieter, teach nothing.
  h.ProcessConst(0.1, 0.1);
  h.ProcessConst(0.05, 0.05);
  EXPECT_EQ(h->Detector(0).gainTarget, learned);
  EXPECT_EQ(h->Detector(0).maxDb, Db(0.1));

  h.ProcessConst(0.2, 0.2); // louder: learned, the gain target falls
  EXPECT_NEAR(h->Detector(0).gainTarget, DbToAmp(-6.0 - Db(0.2)), 1e-9);
}

TEST_F(AutoGain, WritesGainLevelAndTheSameBlockMovesTowardIt)
{
  StartLearning();
  for (int b = 0; b < 5; ++b)
  {
    StereoOut out = h.ProcessConst(0.5, 0.5);
    const double g = std::min(h->Detector(0).smoothedGain, h->Detector(1).smoothedGain);
    EXPECT_EQ(Written(), std::max(-60.0, Db(g)));
    EXPECT_EQ(h->Smoother(kGainLevel).target, Written());
    // The gain stage of the same block already stepped toward the new value.
    EXPECT_NEAR(out.l[0], 0.5 * DbToAmp(h->Smoother(kGainLevel).current), 1e-12);
    // Not snapped to the parameter's 0.1 dB step.
    EXPECT_GT(std::fabs(Written() * 10.0 - std::round(Written() * 10.0)), 1e-6);
  }
  EXPECT_EQ(h.Value(kAutoGainOnOff), 0.0);
}

TEST_F(AutoGain, GainClimbsWithAOneSecondTimeConstant)
{
  // 0.5 peak with a -6 dB target: the learned gain is +0.0206 dB. After the
  // restart the written gain starts far below it (the first block about
  // 38.8 dB below) and closes in: about 4.0 dB below after one second and
  // 0.44 dB after three.
  StartLearning();
  const double learnedDb = -6.0 - Db(0.5);
  struct Point
  {
    int blocks;
    double belowDb, tolerance;
  };
  const Point points[] = {{1, 38.8, 0.1}, {kBlocksPerSecond, 4.0, 0.05}, {3 * kBlocksPerSecond, 0.44, 0.01}};
  int done = 0;
  for (const Point& p : points)
  {
    for (; done < p.blocks; ++done) h.ProcessConst(0.5, 0.5);
    const double t = p.blocks * 512.0 / 44100.0;
    EXPECT_NEAR(learnedDb - Written(), p.belowDb, p.tolerance) << p.blocks;
    EXPECT_NEAR(Written(), learnedDb + Db(1.0 - std::exp(-t)), 1e-6) << p.blocks;
  }
}

TEST_F(AutoGain, BoostNeverExceedsFifteenDecibels)
{
  StartLearning(-6.0);
  double highest = -100.0;
  for (int b = 0; b < 10 * kBlocksPerSecond; ++b)
  {
    h.ProcessConst(0.002, 0.002); // -54 dB, 48 dB below the target
    highest = std::max(highest, Written());
  }
  EXPECT_LE(highest, 15.0);
  EXPECT_GT(highest, 14.9);
}

TEST_F(AutoGain, LevelsAboveFullScaleAreBroughtDownToTheTarget)
{
  StartLearning(-6.0);
  const double in = DbToAmp(3.0);
  StereoOut out;
  for (int b = 0; b < 10 * kBlocksPerSecond; ++b) out = h.ProcessConst(in, in);
  EXPECT_NEAR(Written(), -9.0, 0.01);
  EXPECT_NEAR(Db(PeakAbs(out.l)), -6.0, 0.01);
  EXPECT_NEAR(Db(PeakAbs(out.r)), -6.0, 0.01);
}

TEST_F(AutoGain, SilenceSettlesJustBelowZeroAndDoesNotRestart)
{
  StartLearning();
  for (int b = 0; b < 20 * kBlocksPerSecond; ++b)
  {
    h.ProcessSilence(1);
    ASSERT_NE(Written(), 0.0) << "block " << b;
  }
  EXPECT_LT(Written(), 0.0);
  EXPECT_GT(Written(), -0.001);
  EXPECT_EQ(h->Detector(0).gainTarget, 1.0);
  EXPECT_GT(h->Detector(0).smoothedGain, 0.999);
}

TEST_F(AutoGain, TheSideThatNeedsLessGainDecides)
{
  struct Case
  {
    double l, r;
    int decides;
  };
  const Case cases[] = {{0.5, 0.05, 0}, {0.05, 0.5, 1}, {0.01, 0.3, 1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.l) + " / " + std::to_string(c.r));
    PlugHarness p(44100.0, 512);
    p.ProcessSilence(40); // the width glide must not mix the sides
    p.Set(kAutoGainOnOff, 1.0);
    for (int b = 0; b < 100; ++b) p.ProcessConst(c.l, c.r);
    const double mine = p->Detector(c.decides).smoothedGain;
    const double other = p->Detector(1 - c.decides).smoothedGain;
    EXPECT_LT(mine, other);
    EXPECT_EQ(p.Value(kGainLevel), Db(mine));
  }
}

TEST_F(AutoGain, LearnsTheSignalAfterTheChannelSelector)
{
  h.ProcessSilence(40);
  h.Set(kChannelSelector, 2.0); // "R": both work buffers carry input 1
  StartLearning();
  h.ProcessConst(0.0, -0.5);
  EXPECT_NEAR(h->Detector(0).maxDb, Db(0.5), 1e-12);
  EXPECT_NEAR(h->Detector(1).maxDb, Db(0.5), 1e-12);
}

TEST_F(AutoGain, EveryOnOffCallRestartsLearning)
{
  StartLearning();
  for (int b = 0; b < 3 * kBlocksPerSecond; ++b) h.ProcessConst(0.5, 0.5);
  const double settled = Written();
  ASSERT_GT(settled, -1.0);

  h.Set(kAutoGainOnOff, 1.0, IPlugBase::kSourceEditor); // on again while on
  EXPECT_TRUE(h->AutoGainActive());
  h.ProcessConst(0.5, 0.5);
  EXPECT_LT(Written(), settled - 30.0); // climbing again from a restart
}

TEST_F(AutoGain, UserEditsAreOverwrittenExceptZeroWhichRestarts)
{
  StartLearning();
  for (int b = 0; b < 3 * kBlocksPerSecond; ++b) h.ProcessConst(0.5, 0.5);
  const double settled = Written();

  h.Set(kGainLevel, -20.0); // overwritten by the next block, learning goes on
  h.ProcessConst(0.5, 0.5);
  EXPECT_NEAR(Written(), settled, 0.2);

  h.Set(kGainLevel, 0.0); // the knob's default: learning restarts
  h.ProcessConst(0.5, 0.5);
  EXPECT_LT(Written(), settled - 30.0);
}

TEST_F(AutoGain, SwitchingOffKeepsTheLastValue)
{
  StartLearning();
  for (int b = 0; b < 20; ++b) h.ProcessConst(0.5, 0.5);
  const double last = Written();
  h.Set(kAutoGainOnOff, 0.0);
  EXPECT_FALSE(h->AutoGainActive());
  h.ProcessConst(0.5, 0.5);
  EXPECT_EQ(Written(), last);
  // "Gain Level" is an ordinary parameter again.
  h.Set(kGainLevel, 3.0);
  h.ProcessConst(0.5, 0.5);
  EXPECT_EQ(Written(), 3.0);
}

TEST_F(AutoGain, NewTargetOrModeIsLearnedAgainWhileLearningGoesOn)
{
  StartLearning(-6.0);
  for (int b = 0; b < 10; ++b) h.ProcessConst(0.5, 0.5);
  const double smoothed = h->Detector(0).smoothedGain;

  h.Set(kAutoGainLevel, -12.0);
  EXPECT_TRUE(h->AutoGainActive());
  EXPECT_EQ(h->Detector(0).smoothedGain, smoothed);
  h.ProcessConst(0.5, 0.5);
  EXPECT_NEAR(h->Detector(0).gainTarget, DbToAmp(-12.0 - Db(0.5)), 1e-12);

  h.Set(kAutoGainMode, 1.0);
  h.Process(Alternating(512, 0.5, 0.0), Alternating(512, 0.5, 0.0)); // RMS 0.3536
  EXPECT_NEAR(h->Detector(0).gainTarget, DbToAmp(-12.0 - Db(std::sqrt(0.125))), 1e-12);
}

TEST_F(AutoGain, ResetAtANewRateRestartsTheSmoothingOnly)
{
  StartLearning();
  for (int b = 0; b < 10; ++b) h.ProcessConst(0.5, 0.5);
  const LevelDetector before = h->Detector(0);

  h->Reset(); // same rate: nothing but the threshold is touched
  EXPECT_EQ(h->Detector(0).smoothedGain, before.smoothedGain);
  EXPECT_EQ(h->Detector(0).riseCoefficient, before.riseCoefficient);

  h->SetSampleRate(96000.0);
  h->Reset();
  const LevelDetector& d = h->Detector(0);
  EXPECT_EQ(d.smoothedGain, 0.0);
  EXPECT_EQ(d.gainTarget, before.gainTarget);
  EXPECT_EQ(d.maxDb, before.maxDb);
  EXPECT_EQ(d.sampleRate, 96000);
  EXPECT_NEAR(d.riseCoefficient, std::exp(-1.0 / 96000.0), 1e-15);
  EXPECT_NEAR(d.fallCoefficient, std::exp(-1.0 / 960.0), 1e-15);
  EXPECT_TRUE(h->AutoGainActive());
}
