// The AAX adapter with the plug-in linked in: start-up, host parameters and
// master bypass, the chunk requests, rendering and the editor object.
#include "AAX_CEffectGUI_IPLUG.h"
#include "DirectRender.h"
#include "IGraphics.h"
#include "IPlugAAX_Describe.h"
#include "OrvaneLumetrim.h"
#include "SimAaxHost.h"
#include "../RepeatingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace simaax;

namespace
{
// The one chunk ID the plug-in offers, as ChunkTable checks; the tests use "Orvn" as an ID it does
// not know.
constexpr AAX_CTypeID kChunkID = AAX_FourCC("OrLm");
// The chunk data: a 4-byte count then 13 doubles, 108 bytes, the layout ChunkBuffer::Value reads.
constexpr int kBlockBytes = 4 + 13 * 8;

// The plug-in with its calls of Reset and OnParamChange recorded.
class RecordingPlug : public OrvaneLumetrim
{
public:
  // Built with a default IPlugInstanceInfo; the fixture holds it through a raw pointer and lets it
  // go with Release.
  RecordingPlug() : OrvaneLumetrim(IPlugInstanceInfo()) {}

  void Reset() override
  {
    // Logged before the plug-in's own reset, so the order of events matches the order of calls.
    events.push_back("reset");
    OrvaneLumetrim::Reset();
  }
  void OnParamChange(int idx, ParamChangeSource source) override
  {
    // The source is logged as its integer: the tests expect 2 for the recall during Initialize and
    // SetChunk, 1 for a host update and 3 for an edit from the editor.
    events.push_back("change " + std::to_string(idx) + " " + std::to_string(static_cast<int>(source)));
    OrvaneLumetrim::OnParamChange(idx, source);
  }
  // Counts events that start with prefix, so "change" counts every parameter change.
  int Count(const std::string& prefix) const
  {
    int n = 0;
    for (const auto& e : events)
      if (e.rfind(prefix, 0) == 0) ++n;
    return n;
  }

  std::vector<std::string> events;
};

class AdapterTest : public ::testing::Test
{
protected:
  // The same stem format for input and output, at 48 kHz; the tests render two channels with the
  // default one.
  explicit AdapterTest(AAX_EStemFormat stem = 0x00010002) : controller(48000.0, stem, stem)
  {
    plug = new RecordingPlug();
  }
  ~AdapterTest() override
  {
    // Runs whether or not the test initialised, as after RenderingBeforeInitialisationGivesSilence
    // and after the explicit Uninitialize in the first test.
    plug->Uninitialize();
    // RefCount is 1 without an editor object, so this Release drops the last reference the tests
    // see.
    plug->Release();
  }

  void Init()
  {
    // A fatal failure here returns only from Init; the calling test goes on and reports its own
    // failures after it.
    ASSERT_EQ(plug->Initialize(&controller), AAX_SUCCESS);
    // Cleared so a test sees only the events its own calls cause, not the reset and recall of
    // start-up.
    plug->events.clear();
  }

  // Renders one block straight through the adapter.
  std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& in)
  {
    // Renders from a copy and compares it afterwards, so an adapter that writes into the host's
    // input buffers fails every test that renders; in must hold at least one channel.
    std::vector<std::vector<float>> inCopy = in;
    // The output gets as many zeroed channels as the input, each as long as the first input.
    std::vector<std::vector<float>> out(in.size(), std::vector<float>(in[0].size(), 0.0f));
    simaax::RenderBuffers(plug, inCopy, out, &transport);
    EXPECT_EQ(inCopy, in) << "the host's input buffers changed";
    return out;
  }

  std::string ValueString(const char* id, double normalized)
  {
    // Zeroed so a failed call reads as an empty string.
    char text[64] = {};
    EXPECT_EQ(plug->GetParameterValueString(id, normalized, text, sizeof(text)), AAX_SUCCESS);
    return text;
  }

  double AaxValue(const char* id)
  {
    // -1 shows a call that wrote nothing.
    double v = -1.0;
    EXPECT_EQ(plug->GetParameterNormalizedValue(id, &v), AAX_SUCCESS);
    return v;
  }

  RecordingPlug* plug;
  SimController controller;
  SimTransport transport;
};

class MonoAdapterTest : public AdapterTest
{
protected:
  // A one-channel stem format for input and output.
  MonoAdapterTest() : AdapterTest(0x00000001) {}
};

float MaxAbsDiff(const std::vector<float>& a, const std::vector<float>& b)
{
  float m = 0.0f;
  // b must be at least as long as a.
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}
} // namespace

// ---------------------------------------------------------------- start-up

TEST_F(AdapterTest, InitialisationResetsThenRecallsEveryParameterInOrder)
{
  // Calls Initialize directly, since Init would clear the events checked here.
  ASSERT_EQ(plug->Initialize(&controller), AAX_SUCCESS);
  std::vector<std::string> expected = {"reset"};
  // One reset, then every parameter in index order with source 2.
  for (int i = 0; i < kNumParams; ++i) expected.push_back("change " + std::to_string(i) + " 2");
  EXPECT_EQ(plug->events, expected);

  EXPECT_EQ(plug->SampleRateHz(), 48000);
  // The per-parameter state follows the parameter values, as in a VST3 instance.
  const double defaults[kNumParams] = {0, 0, 0, 0, 0, 0, 0, 0.0, -6.0, 0.0, 100.0, 0, 0};
  // Each smoother's target starts at its parameter's default value.
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(plug->Smoother(i).target, defaults[i]) << i;
  EXPECT_EQ(plug->Detector(0).targetDb, -6.0);
  EXPECT_EQ(plug->Detector(1).targetDb, -6.0);
  // The controller is referenced once while the plug-in is initialised and let go by Uninitialize;
  // the fixture's destructor then uninitialises a second time.
  EXPECT_EQ(controller.refs, 1); // held while initialised
  plug->Uninitialize();
  EXPECT_EQ(controller.refs, 0);
}

TEST_F(AdapterTest, StartsAtFullWidth)
{
  // Left and right in opposite phase: a width of 0 % would cancel them.
  Init();
  std::vector<std::vector<float>> in(2, std::vector<float>(64));
  for (int i = 0; i < 64; ++i)
  {
    in[0][static_cast<size_t>(i)] = 0.5f * std::sin(0.1f * i);
    in[1][static_cast<size_t>(i)] = -in[0][static_cast<size_t>(i)];
  }
  std::vector<std::vector<float>> out;
  // Only the last of 200 blocks of 64 frames, 12,800 frames in all, is compared; at full width
  // each channel leaves as it came in.
  for (int b = 0; b < 200; ++b) out = Render(in); // past the parameter glide
  EXPECT_LT(MaxAbsDiff(out[0], in[0]), 1e-5f);
  EXPECT_LT(MaxAbsDiff(out[1], in[1]), 1e-5f);
}

TEST_F(AdapterTest, RenderingBeforeInitialisationGivesSilence)
{
  // Render's outputs start zeroed, so this fails if the uninitialised adapter writes anything but
  // zeros.
  auto out = Render(TestSignal(2, 32, 1));
  EXPECT_EQ(out, std::vector<std::vector<float>>(2, std::vector<float>(32, 0.0f)));
}

// ---------------------------------------------------------------- parameters

TEST_F(AdapterTest, FourteenHostParametersMasterBypassFirst)
{
  Init();
  int32_t n = 0;
  ASSERT_EQ(plug->GetNumberOfParameters(&n), AAX_SUCCESS);
  // Master bypass plus the plug-in's 13 parameters.
  ASSERT_EQ(n, 14);

  char id[32], name[64];
  ASSERT_EQ(plug->GetMasterBypassParameter(id, sizeof(id)), AAX_SUCCESS);
  const std::string bypassID = id;
  ASSERT_EQ(plug->GetParameterIDFromIndex(0, id, sizeof(id)), AAX_SUCCESS);
  // The bypass is host parameter index 0.
  EXPECT_EQ(bypassID, id);
  ASSERT_EQ(plug->GetParameterName(id, name, sizeof(name)), AAX_SUCCESS);
  EXPECT_STREQ(name, "Master Bypass");
  int32_t steps = 0;
  EXPECT_EQ(plug->GetParameterNumberOfSteps(id, &steps), AAX_SUCCESS);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(ValueString(id, 0.0), "bypass");
  EXPECT_EQ(ValueString(id, 1.0), "on");
  // The bypass starts at 0.
  EXPECT_EQ(AaxValue(id), 0.0);

  struct Expect
  {
    const char* name;
    int32_t steps;
  } expect[kNumParams] = {{"DC Block", 2},        {"Mute", 2},        {"Channel Selector", 4},
                          {"Phase Rev. L", 2},    {"Phase Rev. R", 2}, {"Auto Gain Mode", 2},
                          {"Auto Gain On/Off", 2}, {"Gain Level", 1201}, {"Auto Gain Level", 61},
                          {"Pan", 201},           {"Stereo Width", 201}, {"Clip", 2},
                          {"Limit", 2}};
  for (int i = 0; i < kNumParams; ++i)
  {
    // Plug-in parameter i is host index i + 1 with ID text i + 1, so "7" is Auto Gain On/Off, "8"
    // Gain Level, "10" Pan and "11" Stereo Width.
    ASSERT_EQ(plug->GetParameterIDFromIndex(i + 1, id, sizeof(id)), AAX_SUCCESS);
    EXPECT_EQ(std::string(id), std::to_string(i + 1));
    ASSERT_EQ(plug->GetParameterName(id, name, sizeof(name)), AAX_SUCCESS);
    EXPECT_STREQ(name, expect[i].name);
    EXPECT_EQ(plug->GetParameterNumberOfSteps(id, &steps), AAX_SUCCESS);
    EXPECT_EQ(steps, expect[i].steps) << i;
    double def = -1.0;
    EXPECT_EQ(plug->GetParameterDefaultNormalizedValue(id, &def), AAX_SUCCESS);
    // The host's default and current values are the plug-in parameter's own normalised values.
    EXPECT_DOUBLE_EQ(def, plug->GetParam(i)->GetDefaultNormalized());
    EXPECT_DOUBLE_EQ(AaxValue(id), plug->GetParam(i)->GetNormalized());
  }
  // Index 14 is one past the last.
  EXPECT_EQ(plug->GetParameterIDFromIndex(14, id, sizeof(id)), AAX_ERROR_INVALID_PARAMETER_ID);
  // Channel Selector at 1/3 of its 4 steps reads "L"; 0.75 of Gain Level reads 30.0, and 0.25 of
  // Stereo Width reads 50 as in the next test.
  EXPECT_EQ(ValueString("3", 1.0 / 3.0), "L");
  EXPECT_EQ(ValueString("6", 1.0), "RMS");
  EXPECT_EQ(ValueString("8", 0.75), "30.0");
  EXPECT_EQ(ValueString("11", 0.25), "50");
}

TEST_F(AdapterTest, HostUpdateSetsValueEditorAndPlugInWithSourceHost)
{
  Init();
  // ID "11" is parameter 10; the one event carries source 1 for a host update.
  ASSERT_EQ(plug->UpdateParameterNormalizedValue("11", 0.25, kAAX_UpdateSource_Automation), AAX_SUCCESS);
  EXPECT_EQ(plug->events, std::vector<std::string>{"change 10 1"});
  EXPECT_DOUBLE_EQ(plug->GetParam(kStereoWidth)->Value(), 50.0);
  EXPECT_DOUBLE_EQ(plug->Smoother(kStereoWidth).target, 50.0);
  EXPECT_DOUBLE_EQ(AaxValue("11"), 0.25);

  // The editor's controls of that parameter follow.
  IGraphics* gui = plug->GetGUI();
  // The editor exists after Init; every control bound to the width shows the normalised 0.25, and
  // at least one is bound.
  ASSERT_NE(gui, nullptr);
  int bound = 0;
  for (int c = 0; c < gui->NControls(); ++c)
    if (gui->GetControl(c)->ParamIdx() == kStereoWidth)
    {
      ++bound;
      EXPECT_DOUBLE_EQ(gui->GetControl(c)->GetValue(), 0.25);
    }
  EXPECT_GT(bound, 0);
}

TEST_F(AdapterTest, HostSwitchingAutoGainOnStartsLearningAndSetsItBack)
{
  Init();
  // Switching Auto Gain On/Off on starts learning, and the parameter reads 0 again at once.
  ASSERT_EQ(plug->UpdateParameterNormalizedValue("7", 1.0, kAAX_UpdateSource_Control), AAX_SUCCESS);
  EXPECT_TRUE(plug->AutoGainActive());
  EXPECT_EQ(plug->GetParam(kAutoGainOnOff)->Value(), 0.0);
}

TEST_F(AdapterTest, BadUpdatesChangeNothing)
{
  Init();
  // Unknown IDs, a null ID and a NaN value are each refused before anything changes: no events,
  // and Gain Level still 0.
  EXPECT_EQ(plug->UpdateParameterNormalizedValue("14", 0.5, kAAX_UpdateSource_Automation),
            AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(plug->UpdateParameterNormalizedValue("0", 0.5, kAAX_UpdateSource_Automation),
            AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(plug->UpdateParameterNormalizedValue(nullptr, 0.5, kAAX_UpdateSource_Automation),
            AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(plug->UpdateParameterNormalizedValue("8", std::nan(""), kAAX_UpdateSource_Automation),
            AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_TRUE(plug->events.empty());
  EXPECT_EQ(plug->GetParam(kGainLevel)->Value(), 0.0);

  // Out of range is clamped.
  ASSERT_EQ(plug->UpdateParameterNormalizedValue("8", 7.0, kAAX_UpdateSource_Automation), AAX_SUCCESS);
  // A normalised 7.0 lands on the top: a gain of 60 and a host value of 1.0.
  EXPECT_EQ(plug->GetParam(kGainLevel)->Value(), 60.0);
  EXPECT_EQ(AaxValue("8"), 1.0);
}

TEST_F(AdapterTest, EditorEditReachesTheHostParameter)
{
  Init();
  // An edit of Pan, index 9, from the editor shows at host ID "10" with source 3.
  plug->SetParameterFromGUI(kPan, 0.75);
  EXPECT_DOUBLE_EQ(AaxValue("10"), 0.75);
  EXPECT_EQ(plug->events, std::vector<std::string>{"change 9 3"});
}

TEST_F(AdapterTest, MasterBypassPassesInputThroughUntouched)
{
  Init();
  ASSERT_EQ(plug->UpdateParameterNormalizedValue("8", 0.75, kAAX_UpdateSource_Automation), AAX_SUCCESS); // +30 dB
  plug->events.clear();
  // The master bypass itself causes no OnParamChange.
  ASSERT_EQ(plug->UpdateParameterNormalizedValue(IPlugAAX::kMasterBypassID, 1.0, kAAX_UpdateSource_Automation),
            AAX_SUCCESS);
  EXPECT_TRUE(plug->events.empty()); // the bypass is no plug-in parameter
  EXPECT_TRUE(plug->IsMasterBypassed());
  const auto in = TestSignal(2, 256, 3);
  // With bypass on, output equals input sample for sample despite the raised gain.
  EXPECT_EQ(Render(in), in);

  ASSERT_EQ(plug->UpdateParameterNormalizedValue(IPlugAAX::kMasterBypassID, 0.0, kAAX_UpdateSource_Automation),
            AAX_SUCCESS);
  const auto out = Render(in);
  // Off again, the +30 dB moves the first channel by more than 0.1.
  EXPECT_GT(MaxAbsDiff(out[0], in[0]), 0.1f);
}

// ---------------------------------------------------------------- rendering

TEST_F(AdapterTest, ResetsWhenTheBlockLengthChanges)
{
  Init();
  // Lengths 64, 64, 128, 128, 32, 64 change at blocks one, three, five and six, hence four resets.
  for (int n : {64, 64, 128, 128, 32, 64})
  {
    std::vector<std::vector<float>> in = TestSignal(2, n, 5);
    Render(in);
  }
  // The first block after initialisation has a new length too.
  EXPECT_EQ(plug->Count("reset"), 4);
}

TEST_F(AdapterTest, ReadsTheTempoFromTheTransport)
{
  Init();
  // RenderBuffers hands the transport over in the render context, so the tempo is read while
  // rendering.
  transport.tempo = 96.0;
  Render(TestSignal(2, 64, 1));
  EXPECT_DOUBLE_EQ(plug->GetTempo(), 96.0);
  EXPECT_DOUBLE_EQ(plug->LastTempo(), 96.0);
}

TEST_F(AdapterTest, BlocksLongerThanTheBuffersAreRenderedInPieces)
{
  Init();
  // Two full pieces of kMaxRenderBlock frames and a last one of 100.
  const int n = IPlugAAX::kMaxRenderBlock * 2 + 100;
  const auto in = TestSignal(2, n, 9);
  ASSERT_EQ(plug->UpdateParameterNormalizedValue(IPlugAAX::kMasterBypassID, 1.0, kAAX_UpdateSource_Automation),
            AAX_SUCCESS);
  // Bypassed, an equal output shows that every frame of all three pieces was written.
  EXPECT_EQ(Render(in), in);
  ASSERT_EQ(plug->UpdateParameterNormalizedValue(IPlugAAX::kMasterBypassID, 0.0, kAAX_UpdateSource_Automation),
            AAX_SUCCESS);
  const auto out = Render(in);
  for (const auto& ch : out)
    for (float s : ch) ASSERT_TRUE(std::isfinite(s));
  // The last piece is processed too: at full width and 0 dB the tail follows the input.
  EXPECT_LT(std::fabs(out[0][static_cast<size_t>(n - 1)] - in[0][static_cast<size_t>(n - 1)]), 1e-3f);
}

TEST_F(MonoAdapterTest, MonoComponentRendersOneChannel)
{
  Init();
  // The mono stem format leaves one input and one output connected.
  EXPECT_EQ(plug->NInChannelsConnected(), 1);
  EXPECT_EQ(plug->NOutChannelsConnected(), 1);
  const auto in = TestSignal(1, 64, 2);
  std::vector<std::vector<float>> out;
  for (int b = 0; b < 200; ++b) out = Render(in);
  EXPECT_LT(MaxAbsDiff(out[0], in[0]), 1e-5f);
}

TEST_F(AdapterTest, HostCallsWhileRendering)
{
  // Parameter updates, chunk saves and restores on a host thread while the
  // audio thread renders: everything goes through the instance's lock.
  Init();
  ChunkBuffer chunk(kBlockBytes, kChunkID);
  // i is touched only by the host thread.
  int i = 0;
  RepeatingThread hostThread([&] {
    plug->UpdateParameterNormalizedValue("8", (i % 10) / 10.0, kAAX_UpdateSource_Automation);
    plug->UpdateParameterNormalizedValue("11", (i % 7) / 7.0, kAAX_UpdateSource_Automation);
    // The bypass flips every round.
    plug->UpdateParameterNormalizedValue(IPlugAAX::kMasterBypassID, i % 2, kAAX_UpdateSource_Automation);
    // fSize is restored every round, so each GetChunk is offered the full block.
    chunk.get()->fSize = kBlockBytes;
    if (plug->GetChunk(kChunkID, chunk.get()) == AAX_SUCCESS) plug->SetChunk(kChunkID, chunk.get());
    ++i;
  });
  // A fatal failure here returns with the host thread stopped and joined.
  const auto in = TestSignal(2, 128, 8);
  // 300 blocks of 128 frames while the host thread runs; every sample must stay finite.
  for (int b = 0; b < 300; ++b)
  {
    const auto out = Render(in);
    for (const auto& ch : out)
      for (float s : ch) ASSERT_TRUE(std::isfinite(s)) << "block " << b;
  }
}

// ---------------------------------------------------------------- chunks

TEST_F(AdapterTest, ChunkTable)
{
  Init();
  int32_t n = 0;
  EXPECT_EQ(plug->GetNumberOfChunks(&n), AAX_SUCCESS);
  EXPECT_EQ(n, 1);

  AAX_CTypeID id = 1;
  EXPECT_EQ(plug->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, kChunkID);
  // Indices past the end and below zero are refused and set the ID to 0; starting it at 1 shows
  // the write.
  for (int32_t idx : {1, -1, 2})
  {
    id = 1;
    EXPECT_EQ(plug->GetChunkIDFromIndex(idx, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
  }

  uint32_t size = 1;
  EXPECT_EQ(plug->GetChunkSize(kChunkID, &size), AAX_SUCCESS);
  EXPECT_EQ(size, static_cast<uint32_t>(kBlockBytes));
  // An unknown ID gives an error and a size of 0.
  EXPECT_EQ(plug->GetChunkSize(AAX_FourCC("Orvn"), &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0u);
}

TEST_F(AdapterTest, GetChunkWritesTheParameterBlock)
{
  Init();
  // Set on the plug-in directly, without the host.
  plug->GetParam(kGainLevel)->Set(-12.5);
  plug->GetParam(kChannelSelector)->Set(3.0);
  ChunkBuffer chunk(kBlockBytes, kChunkID);
  ASSERT_EQ(plug->GetChunk(kChunkID, chunk.get()), AAX_SUCCESS);
  // GetChunk sets fSize to the block size.
  EXPECT_EQ(chunk.get()->fSize, kBlockBytes);
  int32_t count = 0;
  std::memcpy(&count, chunk.data(), 4);
  // The count comes first, then each parameter's value as a double.
  EXPECT_EQ(count, 13);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(chunk.Value(i), plug->GetParam(i)->Value()) << i;

  EXPECT_EQ(plug->GetChunk(AAX_FourCC("Orvn"), chunk.get()), AAX_ERROR_INVALID_CHUNK_ID);
}

TEST_F(AdapterTest, GetChunkNeverWritesPastTheRoomTheHostGave)
{
  Init();
  ChunkBuffer chunk(kBlockBytes, kChunkID);
  // A byte pattern over the whole block, with fSize one byte short of it.
  std::memset(chunk.data(), 0x5A, kBlockBytes);
  chunk.get()->fSize = kBlockBytes - 1;
  EXPECT_EQ(plug->GetChunk(kChunkID, chunk.get()), AAX_ERROR_INVALID_CHUNK_ID);
  // The refusal leaves every byte as it was.
  for (int i = 0; i < kBlockBytes; ++i) ASSERT_EQ(chunk.data()[i], 0x5A) << i;
}

TEST_F(AdapterTest, SetChunkRestoresClampsAndTellsTheHost)
{
  Init();
  ChunkBuffer chunk(kBlockBytes, kChunkID);
  // The chunk starts as the current state, so only the values set below differ.
  ASSERT_EQ(plug->GetChunk(kChunkID, chunk.get()), AAX_SUCCESS);
  chunk.SetValue(kGainLevel, 75.0);    // above the range
  chunk.SetValue(kStereoWidth, -5.0);  // below it
  chunk.SetValue(kDcBlock, 0.7);       // no snapping to steps
  chunk.SetValue(kPan, 40.0);
  int32_t changes = -1;
  ASSERT_EQ(plug->GetNumberOfChanges(&changes), AAX_SUCCESS);

  ASSERT_EQ(plug->SetChunk(kChunkID, chunk.get()), AAX_SUCCESS);
  // Values above and below the range are clamped to 60 and 0; 0.7 on the two-step DC Block is kept
  // as it is.
  EXPECT_EQ(plug->GetParam(kGainLevel)->Value(), 60.0);
  EXPECT_EQ(plug->GetParam(kStereoWidth)->Value(), 0.0);
  EXPECT_EQ(plug->GetParam(kDcBlock)->Value(), 0.7);
  EXPECT_EQ(plug->GetParam(kPan)->Value(), 40.0);
  std::vector<std::string> expected;
  // Every parameter is announced with source 2, changed or not.
  for (int i = 0; i < kNumParams; ++i) expected.push_back("change " + std::to_string(i) + " 2");
  EXPECT_EQ(plug->events, expected);
  // The host's parameters follow, and the change count tells the host.
  EXPECT_DOUBLE_EQ(AaxValue("8"), 1.0);
  // Pan at 40 reads 0.7 on the host side.
  EXPECT_DOUBLE_EQ(AaxValue("10"), 0.7);
  int32_t after = -1;
  ASSERT_EQ(plug->GetNumberOfChanges(&after), AAX_SUCCESS);
  // The change count grows by one for the whole chunk.
  EXPECT_EQ(after, changes + 1);
}

TEST_F(AdapterTest, SetChunkWithAnotherIDChangesNothing)
{
  Init();
  ChunkBuffer chunk(kBlockBytes, AAX_FourCC("Orvn"));
  ASSERT_EQ(plug->GetChunk(kChunkID, chunk.get()), AAX_SUCCESS);
  chunk.SetValue(kGainLevel, 10.0);
  // GetChunk above filled the chunk even though it carries the unknown ID; SetChunk still refuses
  // that ID.
  EXPECT_EQ(plug->SetChunk(AAX_FourCC("Orvn"), chunk.get()), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(plug->GetParam(kGainLevel)->Value(), 0.0);
  EXPECT_TRUE(plug->events.empty());
  int32_t changes = -1;
  plug->GetNumberOfChanges(&changes);
  // No change has been counted since Init.
  EXPECT_EQ(changes, 0);
}

TEST_F(AdapterTest, SetChunkTooShortForItsValuesIsRefusedAndChangesNothing)
{
  Init();
  // Pan is moved from its default so a restore that overwrote it would show.
  plug->GetParam(kPan)->Set(-20.0);
  ChunkBuffer chunk(kBlockBytes, kChunkID);
  ASSERT_EQ(plug->GetChunk(kChunkID, chunk.get()), AAX_SUCCESS);
  // Parameters 0 to 6 except Auto Gain On/Off get 1.0 and Gain Level 20 in the chunk, so any value
  // applied would show.
  for (int i = 0; i < 7; ++i)
    if (i != kAutoGainOnOff) chunk.SetValue(i, 1.0);
  chunk.SetValue(kGainLevel, 20.0);
  int32_t changes = -1;
  ASSERT_EQ(plug->GetNumberOfChanges(&changes), AAX_SUCCESS);
  const double hostPan = AaxValue("10");
  // The count, seven values and half of the eighth; half of the count; none;
  // a nonsense size; all but the last byte.
  for (int size : {64, 2, 0, -8, kBlockBytes - 1})
  {
    SCOPED_TRACE(size);
    chunk.get()->fSize = size;
    plug->events.clear();
    EXPECT_EQ(plug->SetChunk(kChunkID, chunk.get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    // Each refused size leaves every parameter, the events, the host's pan and the change count as
    // they were.
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(plug->GetParam(i)->Value(), i == kPan ? -20.0 : plug->GetParam(i)->GetDefault()) << i;
    EXPECT_TRUE(plug->events.empty());
    EXPECT_EQ(AaxValue("10"), hostPan);
    int32_t after = -1;
    ASSERT_EQ(plug->GetNumberOfChanges(&after), AAX_SUCCESS);
    EXPECT_EQ(after, changes);
  }
}

TEST_F(AdapterTest, SetChunkWithACountBelowThirteenSetsThoseValues)
{
  Init();
  plug->GetParam(kPan)->Set(-20.0);
  ChunkBuffer chunk(kBlockBytes, kChunkID);
  ASSERT_EQ(plug->GetChunk(kChunkID, chunk.get()), AAX_SUCCESS);
  const int32_t count = 5;
  std::memcpy(chunk.data(), &count, 4);
  for (int i = 0; i < kNumParams; ++i)
    if (i != kAutoGainOnOff) chunk.SetValue(i, 1.0);
  // 4 + 5 * 8 = 44 bytes: the count and exactly five values.
  chunk.get()->fSize = 4 + 5 * 8;
  ASSERT_EQ(plug->SetChunk(kChunkID, chunk.get()), AAX_SUCCESS);
  // Only the five counted values are set; Pan keeps -20 though all 13 parameters are announced.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(plug->GetParam(i)->Value(), 1.0) << i;
  EXPECT_EQ(plug->GetParam(kPan)->Value(), -20.0);
  EXPECT_EQ(plug->Count("change"), 13);
}

TEST_F(AdapterTest, CompareActiveChunk)
{
  Init();
  plug->GetParam(kGainLevel)->Set(-3.3);
  ChunkBuffer chunk(kBlockBytes, kChunkID);
  ASSERT_EQ(plug->GetChunk(kChunkID, chunk.get()), AAX_SUCCESS);

  // -1 shows whether the call wrote.
  AAX_CBoolean equal = -1;
  ASSERT_EQ(plug->CompareActiveChunk(chunk.get(), &equal), AAX_SUCCESS);
  EXPECT_EQ(equal, 1);

  struct Case
  {
    int idx;
    double delta;
    bool equal;
  } cases[] = {{kGainLevel, 0.001, false}, {kDcBlock, 0.001, false}, {kStereoWidth, -0.001, false},
               {kGainLevel, 1e-7, true},   {kPan, 1e-9, true},       {kLimit, 1e300, false}};
  for (const Case& c : cases)
  {
    ChunkBuffer changed(kBlockBytes, kChunkID);
    // A copy of the matching block, then one value moved by delta.
    std::memcpy(changed.data(), chunk.data(), kBlockBytes);
    changed.SetValue(c.idx, changed.Value(c.idx) + c.delta);
    equal = -1;
    ASSERT_EQ(plug->CompareActiveChunk(changed.get(), &equal), AAX_SUCCESS);
    EXPECT_EQ(equal, c.equal ? 1 : 0) << c.idx << " " << c.delta;
  }

  // Another chunk ID is reported equal, whatever it holds.
  ChunkBuffer other(4, AAX_FourCC("Orvn"));
  equal = -1;
  ASSERT_EQ(plug->CompareActiveChunk(other.get(), &equal), AAX_SUCCESS);
  EXPECT_EQ(equal, 1);
}

TEST_F(AdapterTest, ShortChunksCompareDifferentWithoutReadingPastTheData)
{
  Init();
  // Each chunk's memory holds the full matching block; only fSize is short,
  // so reading past the data would find the chunk equal.
  for (int size : {0, 3, 4, 12, 100, kBlockBytes - 1, -4})
  {
    ChunkBuffer chunk(kBlockBytes, kChunkID);
    ASSERT_EQ(plug->GetChunk(kChunkID, chunk.get()), AAX_SUCCESS);
    chunk.get()->fSize = size;
    AAX_CBoolean equal = -1;
    ASSERT_EQ(plug->CompareActiveChunk(chunk.get(), &equal), AAX_SUCCESS);
    EXPECT_EQ(equal, 0) << size;
  }
  // Bytes after the block do not matter.
  ChunkBuffer longer(kBlockBytes + 16, kChunkID);
  ASSERT_EQ(plug->GetChunk(kChunkID, longer.get()), AAX_SUCCESS);
  // fSize covers the 16 extra bytes, which GetChunk left at zero.
  longer.get()->fSize = kBlockBytes + 16;
  AAX_CBoolean equal = -1;
  ASSERT_EQ(plug->CompareActiveChunk(longer.get(), &equal), AAX_SUCCESS);
  EXPECT_EQ(equal, 1);
}

TEST_F(AdapterTest, NullArgumentsAreRefused)
{
  Init();
  // Each null pointer is refused with AAX_ERROR_NULL_OBJECT.
  EXPECT_EQ(plug->GetChunk(kChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(plug->SetChunk(kChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
  AAX_CBoolean equal;
  EXPECT_EQ(plug->CompareActiveChunk(nullptr, &equal), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(plug->GetChunkSize(kChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(plug->GetNumberOfParameters(nullptr), AAX_ERROR_NULL_OBJECT);
}

// ---------------------------------------------------------------- editor object

TEST_F(AdapterTest, EditorObjectShowsTheInstancesOwnEditor)
{
  Init();
  AAX_IEffectGUI* gui = MakeAaxGui();
  ASSERT_NE(gui, nullptr);
  // The editor object is the IPlug editor type.
  auto* iplugGui = dynamic_cast<AAX_CEffectGUI_IPLUG*>(gui);
  ASSERT_NE(iplugGui, nullptr);
  ASSERT_EQ(gui->Initialize(static_cast<AAX_CIPlugParameters*>(plug)), AAX_SUCCESS);
  // It shows the editor the instance already has, not a new one.
  EXPECT_EQ(iplugGui->GetGraphics(), plug->GetGUI());
  EXPECT_EQ(plug->RefCount(), 2u); // the editor object keeps the instance
  int32_t w = 0, h = 0;
  ASSERT_EQ(gui->GetViewSize(&w, &h), AAX_SUCCESS);
  EXPECT_EQ(w, plug->GetGUI()->WindowWidth());
  EXPECT_EQ(h, plug->GetGUI()->WindowHeight());
  // A null container is refused.
  EXPECT_EQ(gui->CreateViewContainer(nullptr), AAX_ERROR_NULL_OBJECT);
  gui->Release();
  // Releasing the editor object gives back its reference on the instance.
  EXPECT_EQ(plug->RefCount(), 1u);
}
