// Saved state of the bundle (the Linux layout: parameter count, thirteen
// values, bypass word): the shared cases, bypass, refused states while auto
// gain learns, and slow host streams while audio runs.

#include "Bundle.h"
#include "StateCases.h"

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

INSTANTIATE_TYPED_TEST_SUITE_P(Bundle, StateCases, bundletest::LinuxBundle);

namespace {

TEST(BundleState, BypassPersistsThroughState)
{
  auto plug = bundletest::NewInstance();
  ASSERT_TRUE(plug);
  ASSERT_TRUE(plug->Start(48000.0, 128, Steinberg::Vst::kSample32));
  plug->QueueParam(0x62707373, 1.0);
  olhost::AudioBuffers<float> in(2, 128), out(2, 128);
  plug->Process(in.Ptrs(), out.Ptrs(), 128);
  const auto state = plug->ComponentState();
  ASSERT_EQ(state.size(), 112u);
  EXPECT_EQ(statetest::BypassOf(state, true), 1);

  auto other = bundletest::NewInstance();
  ASSERT_EQ(other->SetComponentState(state), Steinberg::kResultOk);
  EXPECT_EQ(other->Normalized(0x62707373), 1.0);
}

} // namespace

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID kAutoGainOnOff = 6;
constexpr ParamID kGain = 7;
constexpr int kBlock = 256;

// A stereo sine of the given peak, one block.
olhost::AudioBuffers<double> Sine(double peak)
{
  olhost::AudioBuffers<double> in(2, kBlock);
  for (int i = 0; i < kBlock; ++i)
    for (auto& ch : in.data) ch[static_cast<size_t>(i)] = peak * std::sin(0.07 * i);
  return in;
}

TEST(BundleState, AutoGainKeepsLearningThroughARefusedState)
{
  // Two instances learn from the same signal; one is offered refused states
  // between its blocks. Both go on alike, bit for bit.
  auto plug = bundletest::NewInstance();
  auto twin = bundletest::NewInstance();
  ASSERT_TRUE(plug && twin);
  olhost::AudioBuffers<double> in = Sine(0.25), out(2, kBlock), twinOut(2, kBlock);
  for (auto* p : {plug.get(), twin.get()})
  {
    ASSERT_TRUE(p->Start(48000.0, kBlock, kSample64));
    p->QueueParam(kAutoGainOnOff, 1.0);
  }
  auto run = [&](int blocks) {
    for (int b = 0; b < blocks; ++b)
    {
      ASSERT_EQ(plug->Process(in.Ptrs(), out.Ptrs(), kBlock), kResultOk);
      ASSERT_EQ(twin->Process(in.Ptrs(), twinOut.Ptrs(), kBlock), kResultOk);
      ASSERT_EQ(out.data, twinOut.data) << "block " << b;
    }
  };
  run(20);
  const double learnedBefore = plug->Plain(kGain);

  const auto whole = plug->ComponentState();
  ASSERT_EQ(whole.size(), 112u);
  const std::vector<uint8_t> refused[] = {
    {},                                            // empty
    {whole.begin(), whole.begin() + 4 + 8 * 10 + 4}, // ends inside "Stereo Width"
    {whole.begin(), whole.begin() + 110},            // bypass word cut to 2 bytes
  };
  for (const auto& bytes : refused) EXPECT_EQ(plug->SetComponentState(bytes), kResultFalse);
  olhost::ByteStream unseekable(whole);
  unseekable.SetRefuseSeeks(true);
  EXPECT_EQ(plug->Component()->setState(&unseekable), kResultFalse);

  run(20);
  EXPECT_EQ(plug->ComponentState(), twin->ComponentState());
  EXPECT_GT(plug->Plain(kGain), learnedBefore) << "learning went on";
}

// A host's stream on a slow disk or network share: its first read or write
// waits inside the call until the test opens the latch.
class LatchedStream : public olhost::ByteStream
{
public:
  using olhost::ByteStream::ByteStream;

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    Wait();
    return olhost::ByteStream::read(buffer, numBytes, numBytesRead);
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
  {
    Wait();
    return olhost::ByteStream::write(buffer, numBytes, numBytesWritten);
  }

  void WaitUntilInside()
  {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mInside; });
  }
  void Open()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mOpen = true;
    mChanged.notify_all();
  }

private:
  void Wait()
  {
    std::unique_lock<std::mutex> lock(mMutex);
    mInside = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return mOpen; });
  }

  std::mutex mMutex;
  std::condition_variable mChanged;
  bool mInside = false;
  bool mOpen = false;
};

// While a state call waits inside the host's stream, a block is processed on
// another thread. Holding the plug-in's lock across the stream call would
// keep that block waiting until the latch opens: the test would never end.
class StateStreamWhileProcessing : public ::testing::Test
{
protected:
  void SetUp() override
  {
    plug = bundletest::NewInstance();
    ASSERT_TRUE(plug);
    ASSERT_TRUE(plug->Start(48000.0, kBlock, kSample64));
  }

  // Runs stateCall on one thread; once it is inside the stream, one block on
  // another, which must complete; then opens the latch.
  tresult WhileInsideTheStream(LatchedStream& stream, const std::function<tresult()>& stateCall)
  {
    tresult stateResult = kResultFalse;
    std::thread state([&] { stateResult = stateCall(); });
    stream.WaitUntilInside();
    tresult processResult = kResultFalse;
    std::thread audio([&] { processResult = plug->Process(in.Ptrs(), out.Ptrs(), kBlock); });
    audio.join();
    EXPECT_EQ(processResult, kResultOk);
    stream.Open();
    state.join();
    return stateResult;
  }

  std::unique_ptr<olhost::PluginInstance> plug;
  olhost::AudioBuffers<double> in = Sine(0.5);
  olhost::AudioBuffers<double> out{2, kBlock};
};

TEST_F(StateStreamWhileProcessing, GetStateWritesTheStreamOutsideTheLock)
{
  const double values[statetest::kNumParams] = {0, 1, 3, 0, 1, 0, 0, -7.3, -12, 40, 60, 0, 1};
  ASSERT_EQ(plug->SetComponentState(statetest::Block(true, values, 1)), kResultOk);
  const auto expected = plug->ComponentState();
  LatchedStream stream;
  EXPECT_EQ(WhileInsideTheStream(stream, [&] { return plug->Component()->getState(&stream); }), kResultOk);
  EXPECT_EQ(stream.Bytes(), expected);
}

TEST_F(StateStreamWhileProcessing, SetStateReadsTheStreamOutsideTheLock)
{
  const double values[statetest::kNumParams] = {0, 0, 3, 0, 1, 1, 0, -7.3, -12, 40, 60, 1, 0};
  const auto block = statetest::Block(true, values, 1);
  LatchedStream stream(block);
  EXPECT_EQ(WhileInsideTheStream(stream, [&] { return plug->Component()->setState(&stream); }), kResultOk);
  EXPECT_EQ(plug->ComponentState(), block);
}

} // namespace
