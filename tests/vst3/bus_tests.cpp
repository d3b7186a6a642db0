// Buses and speaker arrangements of the bundle.

#include "Bundle.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class BusTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    plug = bundletest::NewInstance();
    ASSERT_TRUE(plug);
  }
  // Reads the arrangement of bus 0 in one direction; if the call fails, the returned value stays 0
  // and the EXPECT records the failure.
  SpeakerArrangement Arrangement(BusDirection dir)
  {
    SpeakerArrangement arr = 0;
    EXPECT_EQ(plug->Processor()->getBusArrangement(dir, 0, arr), kResultTrue);
    return arr;
  }
  std::unique_ptr<olhost::PluginInstance> plug;
};

TEST_F(BusTest, OneStereoMainBusEachWayAndNoEventBus)
{
  IComponent* c = plug->Component();
  EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);

  struct Case
  {
    BusDirection dir;
    const char* name;
  };
  // Both directions share every property except the name, which is "Main Input" for the input and
  // "Output" for the output.
  for (const Case& bc : {Case{kInput, "Main Input"}, Case{kOutput, "Output"}})
  {
    BusInfo info = {};
    ASSERT_EQ(c->getBusInfo(kAudio, bc.dir, 0, info), kResultTrue);
    EXPECT_EQ(olhost::ToUtf8(info.name), bc.name);
    EXPECT_EQ(info.mediaType, kAudio);
    EXPECT_EQ(info.direction, bc.dir);
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
    EXPECT_EQ(Arrangement(bc.dir), SpeakerArr::kStereo);
  }

  // Only index 0 of the audio buses exists, so index 1, index -1 and any event bus are refused
  // with kInvalidArgument rather than a plain false.
  BusInfo info = {};
  EXPECT_EQ(c->getBusInfo(kAudio, kInput, 1, info), kInvalidArgument);
  EXPECT_EQ(c->getBusInfo(kEvent, kInput, 0, info), kInvalidArgument);
  EXPECT_EQ(c->getBusInfo(kAudio, kInput, -1, info), kInvalidArgument);
  SpeakerArrangement arr = 0;
  EXPECT_EQ(plug->Processor()->getBusArrangement(kInput, 1, arr), kInvalidArgument);
  // Deactivating the existing input bus is accepted, while activating a bus index that does not
  // exist is an invalid argument.
  EXPECT_EQ(c->activateBus(kAudio, kInput, 0, false), kResultTrue);
  EXPECT_EQ(c->activateBus(kAudio, kOutput, 3, true), kInvalidArgument);
  EXPECT_EQ(plug->Processor()->getLatencySamples(), 0u);
}

TEST_F(BusTest, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
  struct Case
  {
    const char* what;
    std::vector<SpeakerArrangement> ins, outs;
    bool accepted;
  };
  // Only a single mono or single stereo bus on each side with matching arrangements is accepted;
  // mismatched widths, surround layouts, empty arrangements, a second input bus and a missing side
  // are all refused.
  const Case cases[] = {
    {"mono to mono", {SpeakerArr::kMono}, {SpeakerArr::kMono}, true},
    {"stereo to stereo", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, true},
    {"mono to stereo", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, false},
    {"stereo to mono", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, false},
    {"3.0 to 3.0", {SpeakerArr::k30Cine}, {SpeakerArr::k30Cine}, false},
    {"3.1 to 3.1", {SpeakerArr::k31Cine}, {SpeakerArr::k31Cine}, false},
    {"4.0 to 4.0", {SpeakerArr::k40Music}, {SpeakerArr::k40Music}, false},
    {"5.0 to 5.0", {SpeakerArr::k50}, {SpeakerArr::k50}, false},
    {"stereo to 5.0", {SpeakerArr::kStereo}, {SpeakerArr::k50}, false},
    {"empty to empty", {SpeakerArr::kEmpty}, {SpeakerArr::kEmpty}, false},
    {"stereo with a side chain", {SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, false},
    {"no input bus", {}, {SpeakerArr::kStereo}, false},
    {"no output bus", {SpeakerArr::kStereo}, {}, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Start from mono so that a refusal is seen to leave the buses alone.
    ASSERT_TRUE(plug->SetChannels(1));
    // The arrays are copied because setBusArrangements takes non-const pointers; an empty side is
    // passed as nullptr with a count of 0.
    std::vector<SpeakerArrangement> ins = c.ins, outs = c.outs;
    const tresult r = plug->Processor()->setBusArrangements(ins.empty() ? nullptr : ins.data(),
                                                            static_cast<int32>(ins.size()),
                                                            outs.empty() ? nullptr : outs.data(),
                                                            static_cast<int32>(outs.size()));
    EXPECT_EQ(r, c.accepted ? kResultTrue : kResultFalse);
    // On refusal the buses must still be mono from the reset at the top of the loop. For example,
    // "mono to stereo" is refused, so both sides read kMono and the output bus reports one
    // channel.
    const SpeakerArrangement expected = c.accepted ? c.ins[0] : SpeakerArr::kMono;
    EXPECT_EQ(Arrangement(kInput), expected);
    EXPECT_EQ(Arrangement(kOutput), expected);
    BusInfo info = {};
    plug->Component()->getBusInfo(kAudio, kOutput, 0, info);
    // The bus info's channel count has to follow the arrangement: 1 for kMono and 2 for kStereo.
    EXPECT_EQ(info.channelCount, SpeakerArr::getChannelCount(expected));
  }
}

TEST_F(BusTest, MonoProcessingWritesOneChannel)
{
  ASSERT_TRUE(plug->SetChannels(1));
  ASSERT_TRUE(plug->Start(48000.0, 256, kSample32));
  ParamID gain = 0;
  ASSERT_TRUE(plug->FindParam("Gain Level", &gain));
  // Passing nullptr first checks that the text parses without needing an output; the next call
  // then fetches the normalized value.
  ASSERT_TRUE(plug->TextToValue(gain, "6", nullptr));
  ParamValue sixDb = 0;
  plug->TextToValue(gain, "6", &sixDb);
  plug->SetParam(gain, sixDb);

  // One channel each way, with guard samples after the block.
  std::vector<float> in(256 + 16, 0.0f), out(256 + 16, -7.0f);
  for (int i = 0; i < 256; ++i) in[static_cast<size_t>(i)] = 0.25f;
  float* inPtr[] = {in.data()};
  float* outPtr[] = {out.data()};
  for (int b = 0; b < 200; ++b) ASSERT_EQ(plug->Process(inPtr, outPtr, 256), kResultOk);
  // 0.1151292546497 is ln(10)/20, so exp(6 × 0.1151…) = 10^(6/20) ≈ 1.995, and the last sample of
  // the block is expected near 0.25 × 1.995 ≈ 0.499.
  EXPECT_NEAR(out[255], 0.25 * std::exp(6.0 * 0.1151292546497), 1e-4);
  for (size_t i = 256; i < out.size(); ++i) ASSERT_EQ(out[i], -7.0f) << "written past the block";
}

} // namespace
