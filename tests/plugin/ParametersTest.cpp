// The plug-in's identity, its thirteen parameter declarations as hosts see
// them, the default preset and the state every instance starts from.
#include "PlugHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <utility>

namespace {

// One row per parameter as a host should see it; def, min, max and step are in the parameter's own
// units, and each texts entry pairs the value a display text stands for with that text.
struct ParamDecl
{
  int idx;
  const char* name;
  double def, min, max, step;
  const char* label;
  int precision;
  std::vector<std::pair<int, std::string>> texts;
};

// Shared by every two-state switch, so all of them must list "off" at 0 and "on" at 1.
const std::vector<std::pair<int, std::string>> kOffOn = {{0, "off"}, {1, "on"}};

// Thirteen rows, one per index, which matches the NParams check below; two tests walk this table,
// so a new or changed parameter must be entered here.
const ParamDecl kDecls[] = {
  {kDcBlock, "DC Block", 0, 0, 1, 0.1, "", 1, kOffOn},
  {kMute, "Mute", 0, 0, 1, 0.1, "", 1, kOffOn},
  {kChannelSelector, "Channel Selector", 0, 0, 3, 0.1, "", 1, {{0, "LR"}, {1, "L"}, {2, "R"}, {3, "RL"}}},
  {kPhaseRevL, "Phase Rev. L", 0, 0, 1, 0.1, "", 1, kOffOn},
  {kPhaseRevR, "Phase Rev. R", 0, 0, 1, 0.1, "", 1, kOffOn},
  {kAutoGainMode, "Auto Gain Mode", 0, 0, 1, 0.1, "", 1, {{0, "Peak"}, {1, "RMS"}}},
  {kAutoGainOnOff, "Auto Gain On/Off", 0, 0, 1, 0.1, "", 1, kOffOn},
  {kGainLevel, "Gain Level", 0.0, -60.0, 60.0, 0.1, "dB", 1, {}},
  {kAutoGainLevel, "Auto Gain Level", -6.0, -60.0, 0.0, 1.0, "dB", 0, {}},
  {kPan, "Pan", 0.0, -100.0, 100.0, 1.0, "", 0, {}},
  {kStereoWidth, "Stereo Width", 100.0, 0.0, 200.0, 1.0, "%", 0, {}},
  {kClip, "Clip", 0, 0, 1, 0.1, "", 1, kOffOn},
  {kLimit, "Limit", 0, 0, 1, 0.1, "", 1, kOffOn},
};

} // namespace

TEST(Identity, WhatTheFrameworkIsHanded)
{
  std::unique_ptr<OrvaneLumetrim> p(MakePlug());
  EXPECT_STREQ(p->GetEffectName(), "OrvaneLumetrim");
  EXPECT_STREQ(p->GetProductName(), "");
  EXPECT_STREQ(p->GetMfrName(), "Orvane");
  // The number holds major, minor and patch in 16, 8 and 8 bits: 0x0001, 0x02, 0x01 read as
  // "1.2.1".
  EXPECT_EQ(p->GetEffectVersion(), 0x00010201);
  EXPECT_EQ(p->GetEffectVersionStr(), "1.2.1");
  // Four characters packed into one 32-bit number, with the first character in the highest byte.
  EXPECT_EQ(p->GetUniqueID(), ('O' << 24) | ('r' << 16) | ('L' << 8) | 'm');
  EXPECT_EQ(p->GetMfrID(), ('O' << 24) | ('r' << 16) | ('v' << 8) | 'n');
  EXPECT_EQ(p->GetLatency(), 0);
  EXPECT_FALSE(p->DoesMIDI());
  EXPECT_FALSE(p->DoesStateChunks());
  EXPECT_FALSE(p->IsInst());
  EXPECT_EQ(p->GetSideChainChannels(), 0);
  EXPECT_EQ(p->NParams(), 13);
  // Only equal counts are accepted: mono to mono and stereo to stereo, never mono to stereo or the
  // reverse.
  EXPECT_TRUE(p->LegalIO(1, 1));
  EXPECT_TRUE(p->LegalIO(2, 2));
  EXPECT_FALSE(p->LegalIO(1, 2));
  EXPECT_FALSE(p->LegalIO(2, 1));
  EXPECT_NE(p->GetGUI(), nullptr);
}

TEST(Parameters, DeclarationsAsHostsSeeThem)
{
  std::unique_ptr<OrvaneLumetrim> p(MakePlug());
  for (const ParamDecl& d : kDecls)
  {
    SCOPED_TRACE(d.name);
    const IParam* param = p->GetParam(d.idx);
    ASSERT_NE(param, nullptr);
    EXPECT_STREQ(param->GetNameForHost(), d.name);
    EXPECT_EQ(param->GetDefault(), d.def);
    EXPECT_EQ(param->Value(), d.def);
    EXPECT_EQ(param->GetMin(), d.min);
    EXPECT_EQ(param->GetMax(), d.max);
    EXPECT_DOUBLE_EQ(param->GetStep(), d.step);
    // A shape of 1.0 for every parameter, so no row needs its own shape column.
    EXPECT_EQ(param->GetShape(), 1.0);
    EXPECT_STREQ(param->GetLabel(), d.label);
    EXPECT_STREQ(param->GetGroupForHost(), "");
    EXPECT_EQ(param->GetDisplayPrecision(), d.precision);
    // ASSERT rather than EXPECT, so the loop below never indexes past the texts the parameter
    // actually has.
    ASSERT_EQ(param->NDisplayTexts(), static_cast<int>(d.texts.size()));
    for (size_t i = 0; i < d.texts.size(); ++i)
    {
      // Starts at -1, a value no row uses, so a call that leaves v unwritten fails the check.
      double v = -1;
      EXPECT_EQ(std::string(param->GetDisplayTextAtIdx(static_cast<int>(i), &v)), d.texts[i].second);
      EXPECT_EQ(v, d.texts[i].first);
    }
  }
}

TEST(Parameters, HostTextsAndLabels)
{
  struct Case
  {
    int idx;
    double value;
    const char* text;
  };
  const Case cases[] = {
    {kDcBlock, 0, "off"},          {kMute, 1, "on"},
    {kChannelSelector, 0, "LR"},   {kChannelSelector, 1, "L"},
    {kChannelSelector, 2, "R"},    {kChannelSelector, 3, "RL"},
    {kAutoGainMode, 0, "Peak"},    {kAutoGainMode, 1, "RMS"},
    {kGainLevel, 0.0, "0.0"},      {kGainLevel, -12.34, "-12.3"},
    {kGainLevel, 60.0, "60.0"},    {kAutoGainLevel, -6.0, "-6"},
    {kPan, -37.0, "-37"},          {kPan, 100.0, "100"},
    {kStereoWidth, 100.0, "100"},  {kStereoWidth, 150.0, "150"},
  };
  std::unique_ptr<OrvaneLumetrim> p(MakePlug());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(p->GetParam(c.idx)->GetNameForHost()) + " " + std::to_string(c.value));
    EXPECT_EQ(p->GetParam(c.idx)->DisplayForHost(c.value, false), c.text);
  }
  // Units show for the continuous parameters only.
  EXPECT_STREQ(p->GetParam(kGainLevel)->GetLabelForHost(), "dB");
  EXPECT_STREQ(p->GetParam(kAutoGainLevel)->GetLabelForHost(), "dB");
  EXPECT_STREQ(p->GetParam(kStereoWidth)->GetLabelForHost(), "%");
  EXPECT_STREQ(p->GetParam(kPan)->GetLabelForHost(), "");
  EXPECT_STREQ(p->GetParam(kDcBlock)->GetLabelForHost(), "");
}

TEST(Parameters, WholeNumberTextsAtTheEdges)
{
  // A number without decimals is the nearest whole number, halves away from
  // zero, never "-0", whatever the value; no number at all reads "0".
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    double value;
    const char* text;
  };
  const Case cases[] = {
    {-0.4, "0"},
    {-0.5, "-1"},
    {2.5, "3"},
    {-2.5, "-3"},
    {0.49999999999999994, "0"},   // the largest double below one half
    {-0.49999999999999994, "0"},
    {4503599627370495.5, "4503599627370496"},  // 2^52 - 0.5
    {1e20, "100000000000000000000"},           // beyond every integer type
    {-1e20, "-100000000000000000000"},
    {inf, "0"},
    {-inf, "0"},
    {std::numeric_limits<double>::quiet_NaN(), "0"},
  };
  std::unique_ptr<OrvaneLumetrim> p(MakePlug());
  for (const Case& c : cases)
  {
    // Seventeen significant digits tell apart cases such as the largest double below one half and
    // 0.5 itself.
    SCOPED_TRACE(::testing::Message() << "Pan at " << std::setprecision(17) << c.value);
    EXPECT_EQ(p->GetParam(kPan)->DisplayForHost(c.value, false), c.text);
  }
}

TEST(Presets, OneDefaultPresetHoldingTheDefaults)
{
  PlugHarness h;
  ASSERT_EQ(h->NPresets(), 1);
  EXPECT_STREQ(h->GetPresetName(0), "-");

  // Move every parameter away from its default, then recall the preset.
  for (const ParamDecl& d : kDecls) h->GetParam(d.idx)->Set(d.def == d.max ? d.min : d.max);
  ASSERT_TRUE(h->RestorePreset(0));
  for (const ParamDecl& d : kDecls)
  {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(h.Value(d.idx), d.def);
    // The recall must also reach OnParamChange, since the smoother target moves only through that
    // call.
    EXPECT_EQ(h->Smoother(d.idx).target, d.def);
  }
}

// Construction alone calls no OnParamChange: smoother targets stay at 0 even for parameters whose
// defaults are -6 or 100, until the host set-up in the next test.
TEST(Initialisation, ConstructionStateBeforeAnyParameterChange)
{
  std::unique_ptr<OrvaneLumetrim> p(MakePlug());
  for (int i = 0; i < kNumParams; ++i)
  {
    EXPECT_EQ(p->Smoother(i).target, 0.0) << i;
    EXPECT_EQ(p->Smoother(i).current, 0.0) << i;
  }
  for (int side = 0; side < 2; ++side)
  {
    const LevelDetector& d = p->Detector(side);
    EXPECT_EQ(d.targetDb, 0.0);
    EXPECT_EQ(d.mode, 0.0);
    // Zero here, whereas a restart of the detector sets gainTarget to 1.0.
    EXPECT_EQ(d.gainTarget, 0.0);
    // The detectors start at -60 dB, but the four meter maxima and hold markers below start at
    // -100 dB.
    EXPECT_EQ(d.maxDb, -60.0);
    EXPECT_EQ(d.sampleRate, 0);
    EXPECT_EQ(d.smoothedGain, 0.0);
    EXPECT_EQ(p->Limiter(side).envelope, 0.0);
    EXPECT_EQ(p->PeakMeter(side).envelope, 0.0);
    EXPECT_EQ(p->RmsMeter(side).envelope, 0.0);
    EXPECT_EQ(p->DcFilter(side).prevInput, 0.0);
    EXPECT_EQ(p->DcFilter(side).prevOutput, 0.0);
  }
  for (int m = 0; m < 4; ++m)
  {
    EXPECT_EQ(p->HoldDb(m), -100.0);
    EXPECT_EQ(p->MaxDb(m), -100.0);
  }
  EXPECT_EQ(p->HoldCounter(), 0);
  EXPECT_FALSE(p->AutoGainActive());
  EXPECT_EQ(p->LastBlockSize(), 0);
  EXPECT_EQ(p->LastTempo(), 0.0);
}

TEST(Initialisation, HostSetUpBringsEveryTargetToItsDefault)
{
  PlugHarness h(48000.0, 256);
  // In index order, so -6.0 is "Auto Gain Level" at index 8 and 100.0 is "Stereo Width" at index
  // 10.
  const double defaults[kNumParams] = {0, 0, 0, 0, 0, 0, 0, 0.0, -6.0, 0.0, 100.0, 0, 0};
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(h->Smoother(i).target, defaults[i]) << i;
  for (int side = 0; side < 2; ++side)
  {
    const LevelDetector& d = h->Detector(side);
    EXPECT_EQ(d.targetDb, -6.0);
    EXPECT_EQ(d.mode, 0.0);
    EXPECT_EQ(d.thresholdDb, -60.0);
    EXPECT_EQ(d.sampleRate, 48000);
  }
  EXPECT_EQ(h->SampleRateHz(), 48000);
  EXPECT_FALSE(h->AutoGainActive());
  // Set-up alone never switches learning on; the switch keeps its default of 0.
  EXPECT_EQ(h.Value(kAutoGainOnOff), 0.0);
}

TEST(Initialisation, SampleRateIsTruncatedToWholeHertz)
{
  // 44100.9 gives 44100 rather than 44101, so the rate is truncated, not rounded, and the
  // detectors get the same whole number.
  PlugHarness h(44100.9, 512);
  EXPECT_EQ(h->SampleRateHz(), 44100);
  EXPECT_EQ(h->Detector(0).sampleRate, 44100);
}
