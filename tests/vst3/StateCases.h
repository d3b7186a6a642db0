#pragma once
// Saved-state cases shared by every flavour. A flavour type provides
//   static constexpr bool kWithCount;   // the block starts with the parameter count
//   static std::unique_ptr<olhost::PluginInstance> NewInstance(const std::string& hostName = "");
// and instantiates the suite with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, StateCases, FlavourType);

#include "StateBlock.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

template <class Flavour> class StateCases : public ::testing::Test
{
protected:
  static constexpr bool kWithCount = Flavour::kWithCount;
  static constexpr size_t kValuesAt = kWithCount ? 4 : 0;
  static constexpr size_t kBlockSize = kValuesAt + 8 * statetest::kNumParams + 4;

  void SetUp() override
  {
    plug = Flavour::NewInstance();
    ASSERT_TRUE(plug);
  }

  std::vector<double> Values() const { return statetest::ValuesOf(plug->ComponentState(), kWithCount); }
  bool Bypassed() const { return plug->Normalized(Steinberg::Vst::ParamID(0x62707373)) > 0.5; }

  // Puts the plug-in into a known, non-default state (bypass on).
  void Prime()
  {
    ASSERT_EQ(plug->SetComponentState(statetest::Block(kWithCount, kPrimed, 1)), Steinberg::kResultOk);
    ASSERT_EQ(Values(), std::vector<double>(std::begin(kPrimed), std::end(kPrimed)));
    ASSERT_TRUE(Bypassed());
  }

  static std::vector<double> Mixed(const double* head, int nHead)
  {
    std::vector<double> v(std::begin(kPrimed), std::end(kPrimed));
    for (int i = 0; i < nHead; ++i) v[static_cast<size_t>(i)] = head[i];
    return v;
  }

  // In range, not the defaults, "Auto Gain On/Off" off (it does not stay on).
  static constexpr double kPrimed[statetest::kNumParams] = {1, 1, 2, 1, 1, 1, 0, 12.5, -20, -35, 150, 1, 1};
  static constexpr double kOther[statetest::kNumParams] = {0, 1, 3, 0, 1, 0, 0, -7.3, -12, 40, 60, 0, 1};

  std::unique_ptr<olhost::PluginInstance> plug;
};

TYPED_TEST_SUITE_P(StateCases);

TYPED_TEST_P(StateCases, DefaultStateHasTheLayoutsSize)
{
  const auto bytes = this->plug->ComponentState();
  ASSERT_EQ(bytes.size(), this->kBlockSize);
  if (this->kWithCount) EXPECT_EQ(statetest::I32At(bytes, 0), 13);
  EXPECT_EQ(statetest::ValuesOf(bytes, this->kWithCount),
            std::vector<double>(std::begin(statetest::kDefaults), std::end(statetest::kDefaults)));
  EXPECT_EQ(statetest::BypassOf(bytes, this->kWithCount), 0);
}

TYPED_TEST_P(StateCases, RoundTripWritesTheSameBytesBack)
{
  const auto block = statetest::Block(this->kWithCount, this->kOther, 1);
  ASSERT_EQ(this->plug->SetComponentState(block), Steinberg::kResultOk);
  EXPECT_EQ(this->plug->ComponentState(), block);
  EXPECT_EQ(this->plug->ControllerState(), block);
  EXPECT_TRUE(this->Bypassed());

  // A second instance given the block ends up identical.
  auto other = TypeParam::NewInstance();
  ASSERT_EQ(other->SetComponentState(block), Steinberg::kResultOk);
  EXPECT_EQ(other->ComponentState(), block);
}

TYPED_TEST_P(StateCases, ControllerStateAndComponentStateAreOneBlock)
{
  const auto block = statetest::Block(this->kWithCount, this->kOther, 0);
  this->Prime();
  ASSERT_EQ(this->plug->SetControllerState(block), Steinberg::kResultOk);
  EXPECT_EQ(this->plug->ComponentState(), block);
  this->Prime();
  ASSERT_EQ(this->plug->SyncControllerToComponentState(block), Steinberg::kResultOk);
  EXPECT_EQ(this->plug->ComponentState(), block);
  EXPECT_FALSE(this->Bypassed());
}

TYPED_TEST_P(StateCases, StoredValuesAreClampedNotSnapped)
{
  struct Case
  {
    int idx;
    double stored;
    double expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
    {7, 75.0, 60.0},     // Gain Level above its maximum
    {10, -5.0, 0.0},     // Stereo Width below its minimum
    {0, 0.7, 0.7},       // a switch between its two values stays there
    {2, 7.0, 3.0},       // Channel Selector beyond its last item
    {9, -1000.0, -100.0},
    {8, inf, 0.0},
    {7, -inf, -60.0},
    {8, -6.4, -6.4},     // not snapped to the step
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("parameter " + std::to_string(c.idx) + " stored as " + std::to_string(c.stored));
    double values[statetest::kNumParams];
    std::copy(std::begin(statetest::kDefaults), std::end(statetest::kDefaults), values);
    values[c.idx] = c.stored;
    ASSERT_EQ(this->plug->SetComponentState(statetest::Block(this->kWithCount, values, 0)), Steinberg::kResultOk);
    EXPECT_EQ(this->Values()[static_cast<size_t>(c.idx)], c.expected);
  }
}

TYPED_TEST_P(StateCases, StoredNaNReadsAsTheDefault)
{
  double values[statetest::kNumParams];
  std::fill(std::begin(values), std::end(values), std::numeric_limits<double>::quiet_NaN());
  this->Prime();
  ASSERT_EQ(this->plug->SetComponentState(statetest::Block(this->kWithCount, values, 0)), Steinberg::kResultOk);
  EXPECT_EQ(this->Values(), std::vector<double>(std::begin(statetest::kDefaults), std::end(statetest::kDefaults)));

  // The plug-in's output stays a number.
  ASSERT_TRUE(this->plug->Start(48000.0, 256, Steinberg::Vst::kSample64));
  olhost::AudioBuffers<double> in(2, 256), out(2, 256);
  for (int i = 0; i < 256; ++i) in.data[0][i] = in.data[1][i] = 0.25;
  for (int b = 0; b < 20; ++b) this->plug->Process(in.Ptrs(), out.Ptrs(), 256);
  for (int ch = 0; ch < 2; ++ch)
    for (double s : out.data[static_cast<size_t>(ch)]) ASSERT_TRUE(std::isfinite(s));
}

TYPED_TEST_P(StateCases, DataEndingInsideTheValues)
{
  // Seven whole values and half of the eighth ("Gain Level"): refused, and
  // nothing of it is taken.
  statetest::Writer w;
  if (this->kWithCount) w.I32(13);
  w.Values(this->kOther, 7);
  w.I32(0x12345678);
  this->Prime();
  EXPECT_EQ(this->plug->SetComponentState(w.bytes), Steinberg::kResultFalse);
  EXPECT_EQ(this->Values(), std::vector<double>(std::begin(this->kPrimed), std::end(this->kPrimed)));
  EXPECT_TRUE(this->Bypassed());
}

TYPED_TEST_P(StateCases, EmptyStream)
{
  this->Prime();
  EXPECT_EQ(this->plug->SetComponentState({}), Steinberg::kResultFalse);
  EXPECT_EQ(this->Values(), std::vector<double>(std::begin(this->kPrimed), std::end(this->kPrimed)));
  EXPECT_TRUE(this->Bypassed());
}

TYPED_TEST_P(StateCases, RefusedStatesChangeNothing)
{
  // Each is cut short or cannot be read whole: every way in (component,
  // controller, the controller's component state) refuses it, and the state
  // written afterwards is the one written before, bypass word included.
  const size_t v = this->kValuesAt;
  const auto whole = statetest::Block(this->kWithCount, this->kOther, 1);
  auto cut = [&whole](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)); };
  struct Case
  {
    std::string what;
    std::vector<uint8_t> bytes;
    bool refuseSeeks;
  };
  std::vector<Case> cases = {
    {"empty", {}, false},
    {"inside the first value", cut(v + 3), false},
    {"inside Stereo Width", cut(v + 8 * 10 + 4), false},
    {"without the bypass word", cut(v + 8 * 13), false},
    {"bypass word cut to 2 bytes", cut(v + 8 * 13 + 2), false},
    {"whole, but the seek to the bypass word fails", whole, true},
  };
  if (this->kWithCount)
  {
    cases.push_back({"inside the count", cut(2), false});
    statetest::Writer fewer; // announces five, holds three
    fewer.I32(5).Values(this->kOther, 3);
    cases.push_back({"fewer values than the count", fewer.bytes, false});
  }
  const char* entries[] = {"component setState", "controller setState", "controller setComponentState"};
  for (const Case& c : cases)
  {
    for (int e = 0; e < 3; ++e)
    {
      SCOPED_TRACE(c.what + " through " + entries[e]);
      this->Prime();
      ASSERT_EQ(this->plug->SetComponentState(statetest::Block(this->kWithCount, this->kPrimed, 0)),
                Steinberg::kResultOk);
      const auto before = this->plug->ComponentState();
      olhost::ByteStream stream(c.bytes);
      stream.SetRefuseSeeks(c.refuseSeeks);
      Steinberg::tresult result = Steinberg::kResultOk;
      switch (e)
      {
        case 0: result = this->plug->Component()->setState(&stream); break;
        case 1: result = this->plug->Controller()->setState(&stream); break;
        default: result = this->plug->Controller()->setComponentState(&stream); break;
      }
      EXPECT_EQ(result, Steinberg::kResultFalse);
      EXPECT_EQ(this->plug->ComponentState(), before);
      EXPECT_FALSE(this->Bypassed());
    }
  }
}

TYPED_TEST_P(StateCases, StoredCountDecidesHowManyValuesAndWhereTheBypassIs)
{
  if (!this->kWithCount) GTEST_SKIP() << "this layout has no count";
  struct Case
  {
    int32_t count;
    int nValues;  // values written after the count
    int restored; // values the reader takes
  };
  const Case cases[] = {
    {5, 5, 5},     // fewer: bypass word right after the fifth value (offset 44)
    {0, 0, 0},     // none: bypass word at offset 4
    {-7, 0, 0},
    {20, 13, 13},  // more: surplus not skipped, bypass word after the thirteenth
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("count " + std::to_string(c.count));
    for (int32_t bypass : {1, 0})
    {
      this->Prime();
      if (bypass) ASSERT_EQ(this->plug->SetComponentState(statetest::Block(true, this->kPrimed, 0)), Steinberg::kResultOk);
      statetest::Writer w;
      w.I32(c.count).Values(this->kOther, c.nValues).I32(bypass).I32(0x7777);
      EXPECT_EQ(w.bytes.size() - 8, 4 + 8 * static_cast<size_t>(c.nValues));
      ASSERT_EQ(this->plug->SetComponentState(w.bytes), Steinberg::kResultOk);
      EXPECT_EQ(this->Values(), this->Mixed(this->kOther, c.restored));
      EXPECT_EQ(this->Bypassed(), bypass != 0);
    }
  }
}

TYPED_TEST_P(StateCases, TheOtherLayoutsBlockIsNotReadAsOwn)
{
  if (this->kWithCount)
  {
    // A block without the count: its first four bytes (the low half of
    // "DC Block", 0 for 0.0 and 1.0) are taken as the count, and the bypass
    // word comes from the high half of "DC Block".
    for (double dc : {1.0, 0.0})
    {
      this->Prime();
      double values[statetest::kNumParams];
      std::copy(std::begin(this->kOther), std::end(this->kOther), values);
      values[0] = dc;
      ASSERT_EQ(this->plug->SetComponentState(statetest::Block(false, values, 0)), Steinberg::kResultOk);
      EXPECT_EQ(this->Values(), std::vector<double>(std::begin(this->kPrimed), std::end(this->kPrimed)));
      EXPECT_EQ(this->Bypassed(), dc == 1.0);
    }
  }
  else
  {
    // A block with the count: read as values, every one lands in its range.
    this->Prime();
    this->plug->SetComponentState(statetest::Block(true, this->kOther, 1));
    const auto values = this->Values();
    for (int i = 0; i < statetest::kNumParams; ++i)
    {
      EXPECT_GE(values[static_cast<size_t>(i)], statetest::kMin[i]);
      EXPECT_LE(values[static_cast<size_t>(i)], statetest::kMax[i]);
    }
  }
}

TYPED_TEST_P(StateCases, BytesAfterTheBlockAreIgnored)
{
  auto block = statetest::Block(this->kWithCount, this->kOther, 1);
  const auto clean = block;
  block.insert(block.end(), 40, 0xAB);
  ASSERT_EQ(this->plug->SetComponentState(block), Steinberg::kResultOk);
  EXPECT_EQ(this->plug->ComponentState(), clean);
}

TYPED_TEST_P(StateCases, BlockMissingOnlyTheBypassWord)
{
  // The values are whole, but the block is not: refused, nothing taken.
  statetest::Writer w;
  if (this->kWithCount) w.I32(13);
  w.Values(this->kOther, statetest::kNumParams);
  this->Prime();
  EXPECT_EQ(this->plug->SetComponentState(w.bytes), Steinberg::kResultFalse);
  EXPECT_EQ(this->Values(), std::vector<double>(std::begin(this->kPrimed), std::end(this->kPrimed)));
  EXPECT_TRUE(this->Bypassed());
}

TYPED_TEST_P(StateCases, StreamThatDoesNotStartAtZero)
{
  // The host's stream holds other data first and stands at the block.
  std::vector<uint8_t> bytes(10, 0xEE);
  const auto block = statetest::Block(this->kWithCount, this->kOther, 1);
  bytes.insert(bytes.end(), block.begin(), block.end());
  olhost::ByteStream stream(bytes);
  stream.SetPosition(10);
  ASSERT_EQ(this->plug->Component()->setState(&stream), Steinberg::kResultOk);
  EXPECT_EQ(this->plug->ComponentState(), block);
}

TYPED_TEST_P(StateCases, ReadErrorWithBytesIsDataOnlyFromWaveLab)
{
  const auto block = statetest::Block(this->kWithCount, this->kOther, 1);
  struct Case
  {
    const char* host;
    bool accepted;
  };
  for (const Case c : {Case{"WaveLab Pro 11", true}, Case{"Cubase", false}})
  {
    SCOPED_TRACE(c.host);
    auto plug = TypeParam::NewInstance(c.host);
    ASSERT_TRUE(plug);
    const auto before = plug->ComponentState();
    olhost::ByteStream stream(block);
    stream.SetErrorOnShortRead(true); // the block is shorter than one read
    const auto result = plug->Component()->setState(&stream);
    if (c.accepted)
    {
      EXPECT_EQ(result, Steinberg::kResultOk);
      EXPECT_EQ(plug->ComponentState(), block);
    }
    else
    {
      // The gathering found nothing: refused, nothing changed.
      EXPECT_EQ(result, Steinberg::kResultFalse);
      EXPECT_EQ(plug->ComponentState(), before);
    }
  }
}

TYPED_TEST_P(StateCases, MissingOrRefusingStreams)
{
  EXPECT_EQ(this->plug->Component()->setState(nullptr), Steinberg::kResultFalse);
  EXPECT_EQ(this->plug->Component()->getState(nullptr), Steinberg::kResultFalse);
  // A stream that takes no bytes: the state is not saved, so saving fails.
  olhost::ByteStream refusing;
  refusing.SetRefuseWrites(true);
  EXPECT_EQ(this->plug->Component()->getState(&refusing), Steinberg::kResultFalse);
}

REGISTER_TYPED_TEST_SUITE_P(StateCases, DefaultStateHasTheLayoutsSize, RoundTripWritesTheSameBytesBack,
                            ControllerStateAndComponentStateAreOneBlock, StoredValuesAreClampedNotSnapped,
                            StoredNaNReadsAsTheDefault, DataEndingInsideTheValues, EmptyStream,
                            RefusedStatesChangeNothing,
                            StoredCountDecidesHowManyValuesAndWhereTheBypassIs, TheOtherLayoutsBlockIsNotReadAsOwn,
                            BytesAfterTheBlockAreIgnored, BlockMissingOnlyTheBypassWord,
                            StreamThatDoesNotStartAtZero, ReadErrorWithBytesIsDataOnlyFromWaveLab,
                            MissingOrRefusingStreams);
