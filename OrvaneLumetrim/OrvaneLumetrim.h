#pragma once
// OrvaneLumetrim: a channel conditioner. DC block, mute, channel selector,
// polarity, auto gain, smoothed gain, pan, stereo width, clip and limiter,
// with peak and RMS meters, hold markers and maximum readouts.

#include "ChainStages.h"
#include "DspRecords.h"
#include "resource.h"

#if defined(OL_API_AAX)
#include "IPlugAAX.h"
using OrvaneLumetrimBase = IPlugAAX;
#else
#include "IPlugVST3.h"
using OrvaneLumetrimBase = IPlugVST3;
#endif

class IReadOutControl;

enum EParams
{
  kDcBlock = 0,
  kMute,
  kChannelSelector,
  kPhaseRevL,
  kPhaseRevR,
  kAutoGainMode,
  kAutoGainOnOff,
  kGainLevel,
  kAutoGainLevel,
  kPan,
  kStereoWidth,
  kClip,
  kLimit,
  kNumParams
};

class OrvaneLumetrim : public OrvaneLumetrimBase
{
public:
  explicit OrvaneLumetrim(IPlugInstanceInfo instanceInfo);
  ~OrvaneLumetrim() override;

  void Reset() override;
  void OnActivate(bool active) override;
  void OnParamChange(int paramIdx, ParamChangeSource source) override;
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;
  void ProcessReplacing(const double* const* inputs, double* const* outputs, int nFrames) override;
  void ProcessReplacing(const float* const* inputs, float* const* outputs, int nFrames) override;

  // Read-only views for tests and tools.
  const ParamSmoother& Smoother(int idx) const { return mSmoother[idx]; }
  const LevelDetector& Detector(int side) const { return mDetector[side]; }
  const EnvelopeFollower& Limiter(int side) const { return mLimiter[side]; }
  const DcBlocker& DcFilter(int side) const { return mDcBlocker[side]; }
  const EnvelopeFollower& PeakMeter(int side) const { return mPeakMeter[side]; }
  const EnvelopeFollower& RmsMeter(int side) const { return mRmsMeter[side]; }
  double HoldDb(int m) const { return mHoldDb[m]; }
  double MaxDb(int m) const { return mMaxDb[m]; }
  int HoldCounter() const { return mHoldCounter; }
  int MeterControlIdx(int m) const { return mMeterControlIdx[m]; }
  int HoldControlIdx(int m) const { return mHoldControlIdx[m]; }
  IReadOutControl* PeakReadOut() const { return mPeakReadOut; }
  IReadOutControl* RmsReadOut() const { return mRmsReadOut; }
  bool AutoGainActive() const { return mAutoGainActive; }
  int SampleRateHz() const { return mSampleRateHz; }
  int LastBlockSize() const { return mLastBlockSize; }
  double LastTempo() const { return mLastTempo; }

private:
  void DeclareParameters();
  void BuildEditor();
  template <class TIn, class TOut> void ProcessChain(const TIn* const* inputs, TOut* const* outputs, int nFrames);
  BlockSettings FrontSettings();
  void BackSettings(BlockSettings& s);
  void AutoGainStep(int nFrames, const BlockLevels& levels);
  void MeasureMeters(const BlockLevels& levels, int nFrames);
  void UpdateMeterDisplay(int nFrames);
  double MeterDb(int m, double envelope);
  void ClearNonFiniteState();
  void ReserveWorkBuffers(int nFrames);

  int mSampleRateHz = 0;
  int mLastBlockSize = 0;
  double mLastTempo = 0.0;
  DcBlocker mDcBlocker[2];
  EnvelopeFollower mLimiter[2];
  ParamSmoother mSmoother[kNumParams];
  LevelDetector mDetector[2];
  EnvelopeFollower mPeakMeter[2];
  EnvelopeFollower mRmsMeter[2];
  int mMeterControlIdx[4] = {-1, -1, -1, -1};
  int mHoldControlIdx[4] = {-1, -1, -1, -1};
  double mHoldDb[4] = {-100.0, -100.0, -100.0, -100.0};
  double mMaxDb[4] = {-100.0, -100.0, -100.0, -100.0};
  int mHoldCounter = 0;
  uint64_t mMeterEnvelopeBits[4] = {0, 0, 0, 0}; // the meters' envelopes as last shown
  double mMeterDb[4] = {};                        // and their levels in dB
  IReadOutControl* mPeakReadOut = nullptr;
  IReadOutControl* mRmsReadOut = nullptr;
  bool mAutoGainActive = false;
  bool mWideChain = false; // the four-frame loops, on processors with AVX
  double mGainFactorDb = std::nan(""); // the gain stage's factor, for this value in dB
  double mGainFactor = 1.0;

  // While auto gain learns, the block's frames between the two passes (left
  // and right side by side), sized for the host's largest block so that the
  // audio thread does not allocate.
  AlignedBuffer mWork;
};

// Creates one instance under the process-wide creation lock.
OrvaneLumetrim* MakePlug();
