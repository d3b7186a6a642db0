// The audio thread must not touch the heap once processing runs. This binary
// links the counting allocation functions (AllocationCounter.h: operator
// new/delete and, with glibc, the malloc family) and drives the plug-in
// through blocks with every stage, auto gain and the meters busy while a
// counting window is open.
#include "AllocationCounter.h"
#include "OrvaneLumetrim.h"
#include "IReadOutControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class NoAllocation : public ::testing::Test
{
protected:
  static constexpr int kMaxBlock = 512;

  void SetUp() override
  {
    mPlug.reset(MakePlug());
    mPlug->SetSampleRate(44100.0);
    mPlug->SetBlockSize(kMaxBlock);
    mPlug->PrepareBuffers(kMaxBlock);
    mPlug->Reset();
    mPlug->RestorePreset(0);
    mPlug->SetTempo(120.0);
    for (auto& b : mIn) b.assign(kMaxBlock, 0.0);
    for (auto& b : mOut) b.assign(kMaxBlock, 0.0);
    for (auto& b : mInF) b.assign(kMaxBlock, 0.0f);
    for (auto& b : mOutF) b.assign(kMaxBlock, 0.0f);

    // Every stage on, auto gain learning, meters running.
    Set(kDcBlock, 1.0);
    Set(kClip, 1.0);
    Set(kLimit, 1.0);
    Set(kStereoWidth, 150.0);
    Set(kPan, 30.0);
    Set(kGainLevel, 6.0);
    Set(kPhaseRevR, 1.0);
    Set(kAutoGainMode, 1.0);
    Set(kAutoGainOnOff, 1.0);
    for (int b = 0; b < 20; ++b) Block(kMaxBlock, b);
  }

  void Set(int idx, double v)
  {
    mPlug->GetParam(idx)->Set(v);
    mPlug->OnParamChange(idx, IPlugBase::kSourceHost);
  }

  // A block of a rising and falling signal, louder every few blocks so that
  // the maxima and readouts keep moving.
  void Fill(int n, int blockNo)
  {
    const double level = 0.05 + 0.01 * (blockNo % 50);
    for (int i = 0; i < n; ++i)
    {
      const double x = level * (((i + blockNo) % 64) / 32.0 - 1.0);
      mIn[0][i] = x;
      mIn[1][i] = -0.5 * x;
      mInF[0][i] = static_cast<float>(x);
      mInF[1][i] = static_cast<float>(0.3 * x);
    }
  }

  void Block(int n, int blockNo)
  {
    Fill(n, blockNo);
    double* in[2] = {mIn[0].data(), mIn[1].data()};
    double* out[2] = {mOut[0].data(), mOut[1].data()};
    mPlug->ProcessDoubleReplacing(in, out, n);
  }

  void ExpectNoAllocation(const char* what)
  {
    EXPECT_EQ(gNewCalls.load(), 0) << what << ": operator new";
    EXPECT_EQ(gDeleteCalls.load(), 0) << what << ": operator delete";
    EXPECT_EQ(gMallocCalls.load(), 0) << what << ": malloc family";
    EXPECT_EQ(gFreeCalls.load(), 0) << what << ": free";
  }

  std::unique_ptr<OrvaneLumetrim> mPlug;
  std::vector<double> mIn[2], mOut[2];
  std::vector<float> mInF[2], mOutF[2];
};

TEST_F(NoAllocation, CountersSeeAnAllocation)
{
  // The replacement is in force: the window notices a plain allocation.
  {
    AllocationWindow w;
    std::vector<double>* volatile v = new std::vector<double>(1000);
    delete v;
  }
  EXPECT_GE(gNewCalls.load(), 1);
  if (kCountsMalloc)
  {
    {
      AllocationWindow w;
      void* volatile p = std::aligned_alloc(16, 4096); // volatile: the pair cannot be optimised away
      std::free(p);
    }
    EXPECT_EQ(gMallocCalls.load(), 1);
  }
}

TEST_F(NoAllocation, SteadyStateBlocks)
{
  AllocationWindow w;
  for (int b = 0; b < 400; ++b) Block(kMaxBlock, b);
  ASSERT_TRUE(mPlug->AutoGainActive());
  ExpectNoAllocation("blocks");
}

TEST_F(NoAllocation, VaryingBlockLengthsTempoAndClicks)
{
  const int lengths[] = {512, 64, 1, 333, 128, 500, 32, 512};
  AllocationWindow w;
  for (int b = 0; b < 400; ++b)
  {
    if (b % 7 == 0) mPlug->PeakReadOut()->Click();
    if (b % 11 == 0) mPlug->RmsReadOut()->Click();
    mPlug->SetTempo(90.0 + (b % 5) * 10.0);
    Block(lengths[b % 8], b);
  }
  ExpectNoAllocation("varying blocks");
}

TEST_F(NoAllocation, ParameterChangesOnTheAudioThread)
{
  // A VST3 host delivers automation inside process: OnParamChange runs on
  // the audio thread between blocks.
  AllocationWindow w;
  for (int b = 0; b < 200; ++b)
  {
    Set(kGainLevel, -10.0 + (b % 20));
    Set(kPan, (b % 40) * 5.0 - 100.0);
    Set(kStereoWidth, (b % 20) * 10.0);
    Set(kAutoGainLevel, -(b % 30));
    Set(kAutoGainMode, b % 2);
    Set(kChannelSelector, b % 4);
    Set(kMute, (b % 13) == 0);
    if (b % 50 == 0) Set(kAutoGainOnOff, 1.0);
    Block(kMaxBlock, b);
  }
  ExpectNoAllocation("parameter changes");
}

TEST_F(NoAllocation, PresetRecallOnTheAudioThread)
{
  // A VST3 host's preset queue recalls the preset inside process.
  AllocationWindow w;
  for (int b = 0; b < 20; ++b)
  {
    mPlug->RestorePreset(0);
    Block(kMaxBlock, b);
  }
  ExpectNoAllocation("preset recall");
}

TEST_F(NoAllocation, FrameworkBufferPaths)
{
  // 64-bit and 32-bit host buffers, stereo and mono, through the framework.
  double* in[2] = {mIn[0].data(), mIn[1].data()};
  double* out[2] = {mOut[0].data(), mOut[1].data()};
  float* inF[2] = {mInF[0].data(), mInF[1].data()};
  float* outF[2] = {mOutF[0].data(), mOutF[1].data()};
  AllocationWindow w;
  for (int b = 0; b < 100; ++b)
  {
    Fill(kMaxBlock, b);
    mPlug->ProcessBuffers(in, 2, out, 2, kMaxBlock, false);
    mPlug->ProcessBuffers(inF, 2, outF, 2, 256, false);
    mPlug->ProcessBuffers(inF, 2, outF, 2, kMaxBlock, b % 10 == 0);
  }
  mPlug->SetInputChannelConnections(1);
  mPlug->SetOutputChannelConnections(1);
  for (int b = 0; b < 100; ++b)
  {
    Fill(kMaxBlock, b);
    mPlug->ProcessBuffers(in, 1, out, 1, kMaxBlock, false);
    mPlug->ProcessBuffers(inF, 1, outF, 1, 100, false);
  }
  ExpectNoAllocation("framework buffers");
}

} // namespace
