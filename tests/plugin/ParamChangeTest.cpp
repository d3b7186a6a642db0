// OnParamChange: the common step (smoother target) for every index and
// source, the auto-gain branches for indices 5, 6 and 8, and the rule that
// keeps learning on through a state or preset recall.
#include "PlugHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectDetectorsEqual(const LevelDetector& a, const LevelDetector& b)
{
  EXPECT_EQ(a.targetDb, b.targetDb);
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.gainTarget, b.gainTarget);
  EXPECT_EQ(a.maxDb, b.maxDb);
  EXPECT_EQ(a.thresholdDb, b.thresholdDb);
  EXPECT_EQ(a.sampleRate, b.sampleRate);
  EXPECT_EQ(a.smoothedGain, b.smoothedGain);
}

void ExpectRestarted(const LevelDetector& d)
{
  EXPECT_EQ(d.maxDb, -100.0);
  EXPECT_EQ(d.gainTarget, 1.0);
  EXPECT_EQ(d.smoothedGain, 0.0);
}

// Learns something so that a restart is visible.
void LearnABlock(PlugHarness& h)
{
  h.Set(kAutoGainOnOff, 1.0);
  h.ProcessConst(0.5, 0.25);
  ASSERT_NE(h->Detector(0).maxDb, -100.0);
  ASSERT_NE(h->Detector(0).gainTarget, 1.0);
}

} // namespace

TEST(OnParamChange, OtherIndicesMoveOnlyTheirOwnSmootherTarget)
{
  const int indices[] = {kDcBlock, kMute, kChannelSelector, kPhaseRevL, kPhaseRevR,
                         kGainLevel, kPan, kStereoWidth, kClip, kLimit};
  const IPlugBase::ParamChangeSource sources[] = {IPlugBase::kSourceHost, IPlugBase::kSourceRecall,
                                                  IPlugBase::kSourceEditor, IPlugBase::kSourcePlug};
  for (int idx : indices)
  {
    for (auto source : sources)
    {
      SCOPED_TRACE("index " + std::to_string(idx) + " source " + std::to_string(source));
      PlugHarness h;
      h.ProcessConst(0.3, 0.2); // detectors and smoothers away from their set-up values
      double targets[kNumParams];
      for (int i = 0; i < kNumParams; ++i) targets[i] = h->Smoother(i).target;
      const LevelDetector d0 = h->Detector(0), d1 = h->Detector(1);
      const double onOff = h.Value(kAutoGainOnOff);

      const double v = h->GetParam(idx)->GetMax() * 0.75;
      h.Set(idx, v, source);

      for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(h->Smoother(i).target, i == idx ? v : targets[i]) << i;
      ExpectDetectorsEqual(h->Detector(0), d0);
      ExpectDetectorsEqual(h->Detector(1), d1);
      EXPECT_FALSE(h->AutoGainActive());
      EXPECT_EQ(h.Value(kAutoGainOnOff), onOff);
    }
  }
}

TEST(OnParamChange, AutoGainModeSwitchesBothDetectorsAndForgetsTheLoudestLevel)
{
  struct Case
  {
    double value;
    double mode;
  };
  const Case cases[] = {{0.0, 0.0}, {0.4, 0.0}, {0.5, 1.0}, {1.0, 1.0}, {kNaN, 0.0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.value);
    PlugHarness h;
    LearnABlock(h);
    const double smoothed = h->Detector(0).smoothedGain;
    const double gainTarget = h->Detector(0).gainTarget;
    h->GetParam(kAutoGainMode)->Set(c.value);
    h->OnParamChange(kAutoGainMode, IPlugBase::kSourceHost);
    for (int side = 0; side < 2; ++side)
    {
      EXPECT_EQ(h->Detector(side).mode, c.mode);
      EXPECT_EQ(h->Detector(side).maxDb, -60.0);
    }
    // Learning goes on from where the gain stands.
    EXPECT_TRUE(h->AutoGainActive());
    EXPECT_EQ(h->Detector(0).smoothedGain, smoothed);
    EXPECT_EQ(h->Detector(0).gainTarget, gainTarget);
  }
}

TEST(OnParamChange, AutoGainLevelSetsBothTargetsAndForgetsTheLoudestLevel)
{
  PlugHarness h;
  LearnABlock(h);
  const double gainTarget = h->Detector(1).gainTarget;
  h.Set(kAutoGainLevel, -20.0);
  for (int side = 0; side < 2; ++side)
  {
    EXPECT_EQ(h->Detector(side).targetDb, -20.0);
    EXPECT_EQ(h->Detector(side).maxDb, -60.0);
  }
  EXPECT_EQ(h->Detector(1).gainTarget, gainTarget);
  EXPECT_TRUE(h->AutoGainActive());
}

TEST(OnParamChange, AutoGainOnOffFallsBackToZeroAndEveryCallRestarts)
{
  struct Case
  {
    IPlugBase::ParamChangeSource source;
    double value;
    bool active;
  };
  const Case cases[] = {
    {IPlugBase::kSourceHost, 1.0, true},   {IPlugBase::kSourceEditor, 1.0, true},
    {IPlugBase::kSourceHost, 0.5, true},   {IPlugBase::kSourceHost, 0.4, false},
    {IPlugBase::kSourceEditor, 0.0, false}, {IPlugBase::kSourceHost, kNaN, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.source) + " " + std::to_string(c.value));
    PlugHarness h;
    LearnABlock(h); // learning is on and has learned: every call must restart
    h->GetParam(kAutoGainOnOff)->Set(c.value);
    h->OnParamChange(kAutoGainOnOff, c.source);
    EXPECT_EQ(h->AutoGainActive(), c.active);
    EXPECT_EQ(h.Value(kAutoGainOnOff), 0.0);
    ExpectRestarted(h->Detector(0));
    ExpectRestarted(h->Detector(1));
  }
}

// A state recall sets every value first and then calls OnParamChange with
// source 2 for indices 0 to 12. While learning, a recalled "Gain Level" of
// exactly 0.0 or -60.0 keeps learning on and leaves "Auto Gain On/Off" at 1.
TEST(OnParamChange, RecallRule)
{
  struct Case
  {
    double gain;
    double onOff;
    bool learningBefore;
    bool learningAfter;
    double onOffAfter;
  };
  const Case cases[] = {
    {-60.0, 0.0, true, true, 1.0},  {0.0, 0.0, true, true, 1.0},   {-59.9, 0.0, true, false, 0.0},
    {-59.9, 1.0, true, true, 0.0},  {-60.0, 0.0, false, false, 0.0}, {-60.0, 1.0, false, true, 1.0},
    {-12.0, 1.0, false, true, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("gain " + std::to_string(c.gain) + " on/off " + std::to_string(c.onOff) +
                 (c.learningBefore ? " learning" : " idle"));
    ByteChunk state;
    {
      PlugHarness source;
      source->GetParam(kGainLevel)->Set(c.gain);
      source->GetParam(kAutoGainOnOff)->Set(c.onOff);
      ASSERT_TRUE(source->SerializeParams(state));
    }
    PlugHarness h;
    h->GetParam(kGainLevel)->Set(7.0); // the live value differs from the recalled one
    h.Set(kAutoGainOnOff, c.learningBefore ? 1.0 : 0.0);
    h->UnserializeParams(state, 0);
    EXPECT_EQ(h->AutoGainActive(), c.learningAfter);
    EXPECT_EQ(h.Value(kAutoGainOnOff), c.onOffAfter);
    EXPECT_EQ(h.Value(kGainLevel), c.gain);
    EXPECT_EQ(h->Smoother(kGainLevel).target, c.gain);
  }
}

TEST(OnParamChange, RecallRuleAppliesToRecallsOnly)
{
  PlugHarness h;
  h.Set(kAutoGainOnOff, 1.0);
  ASSERT_EQ(h.Value(kGainLevel), 0.0);
  const IPlugBase::ParamChangeSource sources[] = {IPlugBase::kSourceHost, IPlugBase::kSourceEditor,
                                                  IPlugBase::kSourcePlug};
  for (auto source : sources)
  {
    h.Set(kDcBlock, 0.0, source);
    EXPECT_EQ(h.Value(kAutoGainOnOff), 0.0) << source;
  }
  h.Set(kDcBlock, 0.0, IPlugBase::kSourceRecall);
  EXPECT_EQ(h.Value(kAutoGainOnOff), 1.0);
}

TEST(OnParamChange, PresetRecallWhileLearningKeepsLearning)
{
  // The default preset holds "Gain Level" 0.0: recalling it while learning
  // keeps learning on, and a state saved now holds 1 for the switch.
  PlugHarness h;
  h.Set(kAutoGainOnOff, 1.0);
  ASSERT_TRUE(h->RestorePreset(0));
  EXPECT_TRUE(h->AutoGainActive());
  EXPECT_EQ(h.Value(kAutoGainOnOff), 1.0);
}
