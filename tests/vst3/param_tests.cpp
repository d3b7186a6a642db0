// The host's parameter list of the bundle: the fifteen parameters, their
// flags, steps and texts, and the controller's value calls.

#include "Bundle.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Host identifiers of the preset and bypass parameters; the other thirteen use their indexes 0 to
// 12 as identifiers.
constexpr ParamID kPreset = 0x70727374;
constexpr ParamID kBypass = 0x62707373;

class ParamTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    plug = bundletest::NewInstance();
    ASSERT_TRUE(plug);
  }
  // Finds a parameter's identifier by its displayed title; an unknown title is recorded as a
  // failure by EXPECT_TRUE without stopping the test.
  ParamID Id(const char* title)
  {
    ParamID id = 0;
    EXPECT_TRUE(plug->FindParam(title, &id)) << title;
    return id;
  }
  std::unique_ptr<olhost::PluginInstance> plug;
};

TEST_F(ParamTest, TheFifteenHostParameters)
{
  constexpr int32 kAuto = ParameterInfo::kCanAutomate;
  constexpr int32 kList = ParameterInfo::kIsList;
  struct Expected
  {
    const char* title;
    ParamID id;
    int32 flags;
    int32 stepCount;
    const char* units;
    double defaultNormalized;
  };
  // Rows follow host index order, so row i must match getParameterInfo(i). Preset is the one row
  // without kCanAutomate. The on/off lists have one step, and Channel Selector has three for its
  // four values. Continuous rows have no steps, and their defaults are 0.5 = 0 dB of -60..60, 0.9
  // = -6 dB of -60..0, 0.5 = centre pan, and 0.5 = 100 % of the 0..200 width.
  const Expected table[] = {
    {"Preset", kPreset, ParameterInfo::kIsProgramChange | kList, 0, "", 0.0},
    {"Bypass", kBypass, kAuto | ParameterInfo::kIsBypass | kList, 1, "", 0.0},
    {"DC Block", 0, kAuto | kList, 1, "", 0.0},
    {"Mute", 1, kAuto | kList, 1, "", 0.0},
    {"Channel Selector", 2, kAuto | kList, 3, "", 0.0},
    {"Phase Rev. L", 3, kAuto | kList, 1, "", 0.0},
    {"Phase Rev. R", 4, kAuto | kList, 1, "", 0.0},
    {"Auto Gain Mode", 5, kAuto | kList, 1, "", 0.0},
    {"Auto Gain On/Off", 6, kAuto | kList, 1, "", 0.0},
    {"Gain Level", 7, kAuto, 0, "dB", 0.5},
    {"Auto Gain Level", 8, kAuto, 0, "dB", 0.9},
    {"Pan", 9, kAuto, 0, "", 0.5},
    {"Stereo Width", 10, kAuto, 0, "%", 0.5},
    {"Clip", 11, kAuto | kList, 1, "", 0.0},
    {"Limit", 12, kAuto | kList, 1, "", 0.0},
  };
  // Exactly fifteen parameters, so the loop below covers every index.
  ASSERT_EQ(plug->ParamCount(), 15);
  for (int i = 0; i < 15; ++i)
  {
    const Expected& e = table[i];
    SCOPED_TRACE(e.title);
    ParameterInfo info = plug->ParamInfo(i);
    EXPECT_EQ(olhost::ToUtf8(info.title), e.title);
    EXPECT_EQ(info.id, e.id);
    EXPECT_EQ(info.flags, e.flags);
    EXPECT_EQ(info.stepCount, e.stepCount);
    EXPECT_EQ(olhost::ToUtf8(info.units), e.units);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, e.defaultNormalized);
    EXPECT_EQ(info.unitId, kRootUnitId);
    // A fresh instance holds the defaults.
    EXPECT_DOUBLE_EQ(plug->Normalized(info.id), e.defaultNormalized);
  }
  ParameterInfo info = {};
  // Index 15 is one past the end and -1 is before the start; both must be refused.
  EXPECT_NE(plug->Controller()->getParameterInfo(15, info), kResultOk);
  EXPECT_NE(plug->Controller()->getParameterInfo(-1, info), kResultOk);
}

// A parameter's text at a normalised value.
struct TextCase
{
  const char* title;
  double normalized;
  const char* text;
};

TEST_F(ParamTest, ValueTexts)
{
  // Plain values: Gain Level is normalised × 120 - 60 with one decimal, Auto Gain Level × 60 - 60
  // and Pan × 200 - 100 with none, Stereo Width × 200. So 0.755 gives 151 %, Pan at 0.25 gives
  // -50, and Auto Gain Level at 0.9 gives -6.
  const TextCase cases[] = {
    {"Preset", 0.0, "-"},
    {"Bypass", 0.0, "off"},
    {"Bypass", 1.0, "on"},
    {"DC Block", 0.0, "off"},
    {"DC Block", 1.0, "on"},
    {"Mute", 1.0, "on"},
    {"Channel Selector", 0.0, "LR"},
    {"Channel Selector", 1.0 / 3.0, "L"},
    {"Channel Selector", 2.0 / 3.0, "R"},
    {"Channel Selector", 1.0, "RL"},
    {"Auto Gain Mode", 0.0, "Peak"},
    {"Auto Gain Mode", 1.0, "RMS"},
    {"Gain Level", 0.5, "0.0"},
    {"Gain Level", 0.75, "30.0"},
    {"Gain Level", 0.0, "-60.0"},
    {"Gain Level", (6.24 + 60.0) / 120.0, "6.2"},  // one decimal
    {"Auto Gain Level", 0.9, "-6"},                // no decimals
    {"Auto Gain Level", 0.0, "-60"},
    {"Pan", 0.25, "-50"},
    {"Pan", 1.0, "100"},
    {"Stereo Width", 0.5, "100"},
    {"Stereo Width", 0.755, "151"},
    {"Limit", 1.0, "on"},
    // Values outside 0..1 read as the nearest end.
    {"Gain Level", 1.5, "60.0"},
    {"Pan", -0.5, "-100"},
  };
  for (const TextCase& c : cases)
  {
    SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(c.normalized));
    EXPECT_EQ(plug->ValueText(Id(c.title), c.normalized), c.text);
  }
  // Identifier 99 is no parameter and a NaN value has no text; both calls must fail.
  String128 text = {};
  EXPECT_NE(plug->Controller()->getParamStringByValue(99, 0.5, text), kResultOk);
  EXPECT_NE(plug->Controller()->getParamStringByValue(7, std::numeric_limits<double>::quiet_NaN(), text), kResultOk);
}

TEST_F(ParamTest, SwitchTextsFollowWhatTheChainDoes)
{
  // The chain reads a switch and "Auto Gain Mode" as on from 0.5 up, and
  // "Channel Selector" truncated; the texts between the values say the same.
  const double at[] = {0.0, 0.4, 0.5, 0.6, 1.0};
  // Five expected texts per title, one for each entry of at.
  struct Case
  {
    const char* title;
    const char* texts[5]; // at the normalised values above
  };
  // Switches read on from exactly 0.5. Channel Selector is normalised × 3 truncated: 0.4 gives
  // 1.2, 0.5 gives 1.5 and 0.6 gives 1.8, all L, and only 1.0 reaches 3, RL.
  const Case cases[] = {
    {"DC Block", {"off", "off", "on", "on", "on"}},
    {"Mute", {"off", "off", "on", "on", "on"}},
    {"Phase Rev. L", {"off", "off", "on", "on", "on"}},
    {"Phase Rev. R", {"off", "off", "on", "on", "on"}},
    {"Auto Gain On/Off", {"off", "off", "on", "on", "on"}},
    {"Clip", {"off", "off", "on", "on", "on"}},
    {"Limit", {"off", "off", "on", "on", "on"}},
    {"Auto Gain Mode", {"Peak", "Peak", "RMS", "RMS", "RMS"}},
    {"Channel Selector", {"LR", "L", "L", "L", "RL"}}, // plain 0, 1.2, 1.5, 1.8, 3
  };
  for (const Case& c : cases)
  {
    for (int i = 0; i < 5; ++i)
    {
      SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(at[i]));
      EXPECT_EQ(plug->ValueText(Id(c.title), at[i]), c.texts[i]);
    }
  }
}

TEST_F(ParamTest, MuteSentAtSixTenthsReadsOnAndMutes)
{
  ASSERT_TRUE(plug->Start(48000.0, 64, kSample64));
  // 0.6 lies between the list's two steps; the chain treats it as on, so every output sample of
  // the steady 0.5 input must be exactly 0.
  plug->SetParam(Id("Mute"), 0.6);
  olhost::AudioBuffers<double> in(2, 64), out(2, 64);
  for (auto& ch : in.data) std::fill(ch.begin(), ch.end(), 0.5);
  ASSERT_EQ(plug->Process(in.Ptrs(), out.Ptrs(), 64), kResultOk);
  for (const auto& ch : out.data)
    for (double s : ch) ASSERT_EQ(s, 0.0);
  // The text of whatever normalised value the instance now holds must agree with what the chain
  // did.
  EXPECT_EQ(plug->ValueText(Id("Mute"), plug->Normalized(Id("Mute"))), "on");
}

TEST_F(ParamTest, WholeNumbersReadAsTheNearestWholeNumber)
{
  // Normalised values as 32-bit floats, as a host that keeps them so hands
  // them back: Pan -40 comes back as 0.300000012f, that is -39.9999976. A
  // number shown without decimals is the nearest whole number, halves away
  // from zero, never "-0"; one with decimals rounds to its last digit, and
  // the display texts follow the value truncated, as the chain reads it.
  const TextCase cases[] = {
    // Just short of a whole number, either side of zero.
    {"Pan", 0.300000012f, "-40"},              // -39.9999976
    {"Pan", 0.649999976f, "30"},               // 29.9999952
    {"Auto Gain Level", 0.800000012f, "-12"},  // -11.9999993
    {"Stereo Width", 0.99999994f, "200"},      // 199.999988
    // Just past a whole number.
    {"Pan", 0.299999982f, "-40"},              // -40.0000036
    {"Pan", 0.650000036f, "30"},               // 30.0000072
    {"Auto Gain Level", 0.799999952f, "-12"},  // -12.0000029
    {"Stereo Width", 0.75f, "150"},
    // Halves and beyond, away from zero.
    {"Stereo Width", 0.734375f, "147"},        // 146.875
    {"Stereo Width", 0.0625f, "13"},           // 12.5
    {"Stereo Width", 0.9375f, "188"},          // 187.5
    {"Pan", 0.5625f, "13"},                    // 12.5
    {"Pan", 0.4375f, "-13"},                   // -12.5
    {"Pan", 0.0625f, "-88"},                   // -87.5
    // Near zero.
    {"Pan", 0.49999997f, "0"},                 // -0.0000060
    {"Pan", 0.497500002f, "0"},                // -0.4999995
    {"Pan", 0.497499973f, "-1"},               // -0.5000055
    {"Pan", 0.50000006f, "0"},                 // 0.0000119
    {"Auto Gain Level", 0.99999994f, "0"},     // -0.0000036
    // The range ends.
    {"Pan", 0.0f, "-100"},
    {"Pan", 1e-7f, "-100"},                    // -99.99998
    {"Pan", 1.0f, "100"},
    {"Stereo Width", 0.0f, "0"},
    {"Stereo Width", 1.0f, "200"},
    {"Auto Gain Level", 0.0f, "-60"},
    {"Auto Gain Level", 1.0f, "0"},
    // One decimal: the nearest tenth.
    {"Gain Level", 0.800000012f, "36.0"},      // 36.0000014
    {"Gain Level", 0.799999952f, "36.0"},      // 35.9999943
    {"Gain Level", 0.470833331f, "-3.5"},      // -3.5000002
    // Display texts: "Channel Selector" truncated, as the chain reads it.
    {"Channel Selector", 0.333333313f, "LR"},  // 0.99999994
    {"Channel Selector", 0.333333343f, "L"},   // 1.00000003
    {"Channel Selector", 0.666666627f, "L"},   // 1.9999999
    {"Channel Selector", 0.666666687f, "R"},   // 2.0000001
    {"Channel Selector", 0.99999994f, "R"},    // 2.9999998
    {"Auto Gain Mode", 0.49999997f, "Peak"},
    {"DC Block", 0.50000006f, "on"},
  };
  for (const TextCase& c : cases)
  {
    // Nine significant digits tell neighbouring floats apart in a failure message.
    SCOPED_TRACE(::testing::Message() << c.title << " at " << std::setprecision(9) << c.normalized);
    EXPECT_EQ(plug->ValueText(Id(c.title), c.normalized), c.text);
  }

  // The selector's texts name the channels the chain plays at those values.
  ASSERT_TRUE(plug->Start(48000.0, 64, kSample32));
  olhost::AudioBuffers<float> in(2, 64), out(2, 64);
  // Left carries 0.5 and right 0.25, so from() can tell which input each output channel carries.
  std::fill(in.data[0].begin(), in.data[0].end(), 0.5f);
  std::fill(in.data[1].begin(), in.data[1].end(), 0.25f);
  // Names a sample L or R when it is within 1e-4 of the left or right input level, otherwise ?.
  const auto from = [](float s) { return std::fabs(s - 0.5f) < 1e-4f ? "L" : std::fabs(s - 0.25f) < 1e-4f ? "R" : "?"; };
  // The channels of the last block's end, as the selector's texts name them.
  const auto played = [&] {
    // Takes the last sample of each channel; LL or RR collapses to the selector text L or R, LR
    // and RL stay as they are, and an unknown level shows as ?.
    const std::string pair = std::string(from(out.data[0][63])) + from(out.data[1][63]);
    return pair == "LL" ? "L" : pair == "RR" ? "R" : pair;
  };
  const auto process = [&] { return plug->Process(in.Ptrs(), out.Ptrs(), 64) == kResultOk; };
  // The smoothers settle first: the defaults then play L and R as they come.
  for (int b = 0; b < 4000 && played() != "LR"; ++b) ASSERT_TRUE(process());
  // Up to 4000 blocks of 64 samples are allowed for the output to settle to LR before the selector
  // is driven.
  ASSERT_EQ(played(), "LR");
  // Only the Channel Selector rows are played: each sets the value, runs one block and checks that
  // the channels heard match the text. For example, 0.333333313f, just under 1 plain, still plays
  // LR.
  for (const TextCase& c : cases)
  {
    if (std::string(c.title) != "Channel Selector") continue;
    SCOPED_TRACE(::testing::Message() << "Channel Selector played at " << std::setprecision(9) << c.normalized);
    plug->SetParam(Id(c.title), c.normalized);
    ASSERT_TRUE(process());
    EXPECT_EQ(played(), c.text);
  }
}

TEST_F(ParamTest, TextToValue)
{
  struct Case
  {
    const char* title;
    const char* text;
    bool ok;
    double normalized;
  };
  // Parsing accepts a leading +, a trailing unit and a decimal comma; out-of-range numbers clamp
  // and empty or non-numeric text fails. "6" gives (6 + 60) / 120 = 0.55. Channel Selector takes
  // its names or a plain number, so "2" gives 2 / 3. Preset accepts only "-".
  const Case cases[] = {
    {"Gain Level", "6", true, 66.0 / 120.0},
    {"Gain Level", "-12.5", true, 47.5 / 120.0},
    {"Gain Level", "+6 dB", true, 66.0 / 120.0},
    {"Gain Level", "6,5", true, 66.5 / 120.0},   // decimal comma
    {"Gain Level", "500", true, 1.0},           // clamped
    {"Gain Level", "loud", false, 0.0},
    {"Gain Level", "", false, 0.0},
    {"Stereo Width", "150", true, 0.75},
    {"Pan", "-100", true, 0.0},
    {"Channel Selector", "RL", true, 1.0},
    {"Channel Selector", "L", true, 1.0 / 3.0},
    {"Channel Selector", "2", true, 2.0 / 3.0},
    {"Auto Gain Mode", "RMS", true, 1.0},
    {"DC Block", "on", true, 1.0},
    {"DC Block", "off", true, 0.0},
    {"Bypass", "on", true, 1.0},
    {"Bypass", "off", true, 0.0},
    {"Preset", "-", true, 0.0},
    {"Preset", "Init", false, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.title) + " \"" + c.text + "\"");
    // Seeded with -1, outside 0..1, so a successful parse must write a value; a failed parse
    // leaves v unchecked.
    ParamValue v = -1.0;
    EXPECT_EQ(plug->TextToValue(Id(c.title), c.text, &v), c.ok);
    if (c.ok) EXPECT_NEAR(v, c.normalized, 1e-12);
  }
}

TEST_F(ParamTest, PlainAndNormalizedConversions)
{
  IEditController* c = plug->Controller();
  // Identifier 7 is Gain Level: 0.75 and 30 dB map onto each other. Identifier 10 is Stereo Width:
  // 0.25 × 200 = 50, and a plain 500 clamps to 1. Identifier 2 is Channel Selector: 1.0 gives 3.
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(7, 0.75), 30.0);
  EXPECT_DOUBLE_EQ(c->plainParamToNormalized(7, 30.0), 0.75);
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(10, 0.25), 50.0);
  EXPECT_DOUBLE_EQ(c->plainParamToNormalized(10, 500.0), 1.0);
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(2, 1.0), 3.0);
  // Bypass snaps to its steps, so 0.7 becomes 1; Preset reads 0 at any value, since its list has
  // one program.
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(kBypass, 0.7), 1.0);
  EXPECT_DOUBLE_EQ(c->plainParamToNormalized(kBypass, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(kPreset, 0.3), 0.0);
}

TEST_F(ParamTest, SetParamNormalizedClampsAndIgnoresNaN)
{
  IEditController* c = plug->Controller();
  struct Case
  {
    ParamID id;
    double set;
    tresult result;
    double read;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Values clamp to 0..1, and NaN returns kResultFalse and keeps the previous value: after -2.0
  // stored 0, the NaN still reads 0. Bypass snaps to its step, so 0.2 reads back as 0.
  const Case cases[] = {
    {7, 0.75, kResultOk, 0.75},
    {7, 1.5, kResultOk, 1.0},
    {7, -2.0, kResultOk, 0.0},
    {7, nan, kResultFalse, 0.0},  // keeps the last value
    {10, 0.25, kResultOk, 0.25},
    {kBypass, 1.0, kResultOk, 1.0},
    {kBypass, nan, kResultFalse, 1.0},
    {kBypass, 0.2, kResultOk, 0.0},
  };
  for (const Case& cs : cases)
  {
    SCOPED_TRACE("id " + std::to_string(cs.id) + " set " + std::to_string(cs.set));
    EXPECT_EQ(c->setParamNormalized(cs.id, cs.set), cs.result);
    EXPECT_DOUBLE_EQ(c->getParamNormalized(cs.id), cs.read);
  }
  // 13 is one past the last parameter index and 0x7FFFFFFF matches no identifier.
  EXPECT_NE(c->setParamNormalized(13, 0.5), kResultOk);
  EXPECT_NE(c->setParamNormalized(0x7FFFFFFF, 0.5), kResultOk);
}

TEST_F(ParamTest, OneProgramListWithTheOnePreset)
{
  // The controller must also answer as a unit-info interface: one root unit without a parent,
  // owning the single program list whose one program is named "-".
  FUnknownPtr<IUnitInfo> units(plug->Controller());
  ASSERT_TRUE(units);
  ASSERT_EQ(units->getUnitCount(), 1);
  UnitInfo unit = {};
  ASSERT_EQ(units->getUnitInfo(0, unit), kResultTrue);
  EXPECT_EQ(unit.id, kRootUnitId);
  EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
  ASSERT_EQ(units->getProgramListCount(), 1);
  ProgramListInfo list = {};
  ASSERT_EQ(units->getProgramListInfo(0, list), kResultTrue);
  EXPECT_EQ(unit.programListId, list.id);
  EXPECT_EQ(list.programCount, 1);
  String128 name = {};
  ASSERT_EQ(units->getProgramName(list.id, 0, name), kResultTrue);
  EXPECT_EQ(olhost::ToUtf8(name), "-");
  // Index 1 is past the end of the program list, of the list count and of the unit count.
  EXPECT_NE(units->getProgramName(list.id, 1, name), kResultTrue);
  EXPECT_NE(units->getProgramListInfo(1, list), kResultTrue);
  EXPECT_NE(units->getUnitInfo(1, unit), kResultTrue);
}

TEST_F(ParamTest, NoMidiControllerIsMapped)
{
  FUnknownPtr<IMidiMapping> midi(plug->Controller());
  ASSERT_TRUE(midi);
  // CC 0, CC 7 and the pitch-bend and aftertouch pseudo-controllers on bus 0, channel 0 all report
  // no assignment; only the result is checked, not id.
  for (CtrlNumber cc : {CtrlNumber(0), CtrlNumber(7), CtrlNumber(kPitchBend), CtrlNumber(kAfterTouch)})
  {
    ParamID id = 12345;
    EXPECT_EQ(midi->getMidiControllerAssignment(0, 0, cc, id), kResultFalse);
  }
}

TEST_F(ParamTest, EditorView)
{
  IPlugView* view = plug->CreateView();
  ASSERT_NE(view, nullptr);
  // The editor embeds only as an X11 window ID; the other platform types are refused.
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_NE(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
  EXPECT_NE(view->isPlatformTypeSupported(kPlatformTypeNSView), kResultTrue);
  ViewRect r;
  ASSERT_EQ(view->getSize(&r), kResultTrue);
  // Fixed at 264 × 513, and canResize reports that it cannot be resized.
  EXPECT_EQ(r.getWidth(), 264);
  EXPECT_EQ(r.getHeight(), 513);
  EXPECT_NE(view->canResize(), kResultTrue);
  // Attaching with a platform type the view does not support, or with a null parent, must fail.
  EXPECT_NE(view->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeHWND), kResultOk);
  EXPECT_NE(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultOk);
  // "other" is not a view name the controller accepts.
  EXPECT_EQ(plug->Controller()->createView("other"), nullptr);
  view->release();
}

} // namespace
