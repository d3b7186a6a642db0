#include "OrvaneLumetrim.h"
#include "IGraphics.h"
#include "IReadOutControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

OrvaneLumetrim::OrvaneLumetrim(IPlugInstanceInfo instanceInfo)
  : OrvaneLumetrimBase(instanceInfo, kNumParams, PLUG_CHANNEL_IO, 1, PLUG_NAME, "", PLUG_MFR, PLUG_VER,
                       PLUG_UNIQUE_ID, PLUG_MFR_ID, PLUG_LATENCY, PLUG_DOES_MIDI, PLUG_DOES_STATE_CHUNKS,
                       PLUG_IS_INST, PLUG_SC_CHANS)
{
  // Processing state: every record starts zeroed; the detectors start with
  // target 0 dB, gain target 0 and a running maximum of -60 dB.
  for (auto& d : mDetector)
  {
    d = LevelDetector();
    d.targetDb = 0.0;
    d.gainTarget = 0.0;
    d.maxDb = -60.0;
  }

  DeclareParameters();
  BuildEditor(); // ends with AttachGraphics
  MakeDefaultPreset("-", 1);

  mLastTempo = 0.0;
  mLastBlockSize = 0;
  std::fill(std::begin(mHoldDb), std::end(mHoldDb), -100.0);
  std::fill(std::begin(mMaxDb), std::end(mMaxDb), -100.0);
  mHoldCounter = 0;
  mAutoGainActive = false;

  ReserveWorkBuffers(GetBlockSize());
}

OrvaneLumetrim::~OrvaneLumetrim() = default;

void OrvaneLumetrim::DeclareParameters()
{
  GetParam(kDcBlock)->InitBool("DC Block", false, "", "");
  GetParam(kMute)->InitBool("Mute", false, "", "");
  GetParam(kChannelSelector)->InitEnum("Channel Selector", 0, 4, "", "");
  GetParam(kChannelSelector)->SetDisplayText(0, "LR");
  GetParam(kChannelSelector)->SetDisplayText(1, "L");
  GetParam(kChannelSelector)->SetDisplayText(2, "R");
  GetParam(kChannelSelector)->SetDisplayText(3, "RL");
  GetParam(kPhaseRevL)->InitBool("Phase Rev. L", false, "", "");
  GetParam(kPhaseRevR)->InitBool("Phase Rev. R", false, "", "");
  GetParam(kAutoGainMode)->InitEnum("Auto Gain Mode", 0, 2, "", "");
  GetParam(kAutoGainMode)->SetDisplayText(0, "Peak");
  GetParam(kAutoGainMode)->SetDisplayText(1, "RMS");
  GetParam(kAutoGainOnOff)->InitBool("Auto Gain On/Off", false, "", "");
  GetParam(kGainLevel)->InitDouble("Gain Level", 0.0, -60.0, 60.0, 0.1, "dB", "", 1.0);
  GetParam(kAutoGainLevel)->InitDouble("Auto Gain Level", -6.0, -60.0, 0.0, 1.0, "dB", "", 1.0);
  GetParam(kPan)->InitDouble("Pan", 0.0, -100.0, 100.0, 1.0, "", "", 1.0);
  GetParam(kStereoWidth)->InitDouble("Stereo Width", 100.0, 0.0, 200.0, 1.0, "%", "", 1.0);
  GetParam(kClip)->InitBool("Clip", false, "", "");
  GetParam(kLimit)->InitBool("Limit", false, "", "");
}

OrvaneLumetrim* MakePlug()
{
  static WDL_Mutex sMutex;
  WDL_MutexLock lock(&sMutex);
  return new OrvaneLumetrim(IPlugInstanceInfo());
}

void OrvaneLumetrim::ReserveWorkBuffers(int nFrames)
{
  for (auto& b : mWork) b.Reserve(std::max(nFrames, 1));
}

// ---------------------------------------------------------------- reset

void OrvaneLumetrim::Reset()
{
  IMutexLock lock(this);
  // First, before anything changes: when memory runs out the exception
  // leaves the plug-in as it was (the framework keeps the last set-up).
  ReserveWorkBuffers(GetBlockSize());
  mLastTempo = 0.0;
  mSampleRateHz = static_cast<int>(GetSampleRate());
  for (auto& f : mDcBlocker) f.SetSampleRate(mSampleRateHz);
  for (auto& l : mLimiter) l.SetTimes(0.0, 500.0, mSampleRateHz);
  for (auto& d : mDetector)
  {
    d.thresholdDb = -60.0;
    d.SetSampleRate(mSampleRateHz);
  }
  // The block-rate coefficients depend on the sample rate too: derive them
  // again in the next block.
  mLastBlockSize = 0;
}

// ---------------------------------------------------------------- parameters

void OrvaneLumetrim::OnParamChange(int paramIdx, ParamChangeSource source)
{
  IMutexLock lock(this);
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  const double v = param->Value();
  mSmoother[paramIdx].target = v;

  switch (paramIdx)
  {
    case kAutoGainMode:
      for (auto& d : mDetector) d.SetMode(v >= 0.5);
      break;
    case kAutoGainOnOff:
      mAutoGainActive = (v >= 0.5);
      GetParam(kAutoGainOnOff)->Set(0.0);
      for (auto& d : mDetector) d.Restart();
      break;
    case kAutoGainLevel:
      for (auto& d : mDetector) d.SetTarget(v);
      break;
    default:
      break;
  }

  // A recall while learning, of a gain that learning itself would not have
  // written as a settled value (0 or -60 dB), keeps learning switched on.
  if (source == kSourceRecall && mAutoGainActive)
  {
    const double gain = GetParam(kGainLevel)->Value();
    if (gain == 0.0 || gain == -60.0)
    {
      GetParam(kAutoGainOnOff)->Set(1.0);
      if (GetGUI()) GetGUI()->SetParameterFromPlug(kAutoGainOnOff, 1.0, false);
    }
  }
}

// ---------------------------------------------------------------- processing

void OrvaneLumetrim::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  if (nFrames < 1) return;

  // Block-rate coefficients: smoothers and meter followers.
  if (nFrames != mLastBlockSize)
  {
    const int q = mSampleRateHz / nFrames;
    for (auto& s : mSmoother) s.SetRate(q);
    for (auto& m : mPeakMeter) m.SetTimes(0.0, 1000.0, q);
    for (auto& m : mRmsMeter) m.SetTimes(0.0, 1000.0, q);
    mLastBlockSize = nFrames;
  }

  // Limiter release: one beat at the host tempo. A tempo that is no positive
  // number (none given, 0, negative, NaN) keeps the release as it is.
  const double tempo = GetTempo();
  if (std::isfinite(tempo) && tempo > 0.0 && tempo != mLastTempo)
  {
    const double beatMs = 60000.0 / tempo;
    for (auto& l : mLimiter) l.SetTimes(0.0, beatMs, mSampleRateHz);
    mLastTempo = tempo;
  }

  double* in0 = inputs[0];
  double* in1 = inputs[1];
  const size_t bytes = sizeof(double) * static_cast<size_t>(nFrames);

  // Mono fill-in.
  if (!IsInChannelConnected(1)) std::memcpy(in1, in0, bytes);

  // DC block.
  if (GetParam(kDcBlock)->Value() >= 0.5)
  {
    mDcBlocker[0].Process(in0, nFrames);
    mDcBlocker[1].Process(in1, nFrames);
  }

  // Mute.
  if (GetParam(kMute)->Value() >= 0.5)
  {
    std::memset(in0, 0, bytes);
    std::memset(in1, 0, bytes);
  }

  // Work buffers and channel selector.
  ReserveWorkBuffers(nFrames); // grows only for a block longer than announced
  double* L = mWork[0].Get();
  double* R = mWork[1].Get();
  const double sel = GetParam(kChannelSelector)->Value();
  const int s = std::isfinite(sel) ? static_cast<int>(sel) : 0;
  const double* srcL = in0;
  const double* srcR = in1;
  if (s == 1) { srcL = in0; srcR = in0; }
  else if (s == 2) { srcL = in1; srcR = in1; }
  else if (s == 3) { srcL = in1; srcR = in0; }
  std::memcpy(L, srcL, bytes);
  std::memcpy(R, srcR, bytes);

  // Polarity.
  if (GetParam(kPhaseRevL)->Value() >= 0.5)
    for (int i = 0; i < nFrames; ++i) L[i] *= -1.0;
  if (GetParam(kPhaseRevR)->Value() >= 0.5)
    for (int i = 0; i < nFrames; ++i) R[i] *= -1.0;

  // Auto gain.
  if (mAutoGainActive) AutoGainStep(nFrames, L, R);

  // Gain, one value for the block.
  {
    const double d = mSmoother[kGainLevel].Next();
    const double g = std::exp(d * 0.1151292546497);
    for (int i = 0; i < nFrames; ++i) L[i] *= g;
    for (int i = 0; i < nFrames; ++i) R[i] *= g;
  }

  // Pan: linear, raising the far side.
  {
    const double p = mSmoother[kPan].Next() / 100.0;
    if (p > 0.0)
    {
      for (int i = 0; i < nFrames; ++i) L[i] *= (1.0 - p);
      for (int i = 0; i < nFrames; ++i) R[i] *= (1.0 + p);
    }
    else if (p < 0.0)
    {
      const double a = std::fabs(p);
      for (int i = 0; i < nFrames; ++i) L[i] *= (1.0 + a);
      for (int i = 0; i < nFrames; ++i) R[i] *= (1.0 - a);
    }
  }

  // Stereo width through mid and side.
  {
    double* mid = mWork[2].Get();
    double* side = mWork[3].Get();
    for (int i = 0; i < nFrames; ++i) mid[i] = (R[i] + L[i]) * 0.5;
    for (int i = 0; i < nFrames; ++i) R[i] = -R[i];
    for (int i = 0; i < nFrames; ++i) side[i] = (L[i] + R[i]) * 0.5;
    const double w = mSmoother[kStereoWidth].Next();
    if (w > 100.0)
    {
      const double midScale = 100.0 / w;
      for (int i = 0; i < nFrames; ++i) mid[i] *= midScale;
    }
    const double sideScale = w / 100.0;
    for (int i = 0; i < nFrames; ++i) side[i] *= sideScale;
    for (int i = 0; i < nFrames; ++i) L[i] = mid[i] + side[i];
    for (int i = 0; i < nFrames; ++i) side[i] = -side[i];
    for (int i = 0; i < nFrames; ++i) R[i] = mid[i] + side[i];
  }

  // Clip.
  if (GetParam(kClip)->Value() >= 0.5)
  {
    for (int i = 0; i < nFrames; ++i)
    {
      if (L[i] > 1.0) L[i] = 1.0;
      else if (L[i] < -1.0) L[i] = -1.0;
      if (R[i] > 1.0) R[i] = 1.0;
      else if (R[i] < -1.0) R[i] = -1.0;
    }
  }

  // Limiter.
  if (GetParam(kLimit)->Value() >= 0.5)
  {
    for (int i = 0; i < nFrames; ++i)
    {
      const double e = mLimiter[0].Process(L[i]);
      if (e > 1.0) L[i] = L[i] / e;
    }
    for (int i = 0; i < nFrames; ++i)
    {
      const double e = mLimiter[1].Process(R[i]);
      if (e > 1.0) R[i] = R[i] / e;
    }
  }

  MeasureMeters(L, R, nFrames);

  std::memcpy(outputs[0], L, bytes);
  std::memcpy(outputs[1], R, bytes);

  UpdateMeterDisplay(nFrames);
  ClearNonFiniteState();
}

void OrvaneLumetrim::ClearNonFiniteState()
{
  for (auto& f : mDcBlocker) f.ClearIfNotFinite();
  for (auto& l : mLimiter) l.ClearIfNotFinite();
  for (auto& m : mPeakMeter) m.ClearIfNotFinite();
  for (auto& m : mRmsMeter) m.ClearIfNotFinite();
  for (auto& d : mDetector) d.ClearIfNotFinite();
}

// ---------------------------------------------------------------- auto gain

void OrvaneLumetrim::AutoGainStep(int nFrames, const double* left, const double* right)
{
  IParam* gain = GetParam(kGainLevel);
  if (gain->Value() == 0.0)
  {
    mDetector[0].Restart();
    mDetector[1].Restart();
  }
  const double gL = mDetector[0].Process(nFrames, left);
  const double gR = mDetector[1].Process(nFrames, right);
  const double g = (gR < gL) ? gR : gL;
  const double gainDb = AmpToDB(g);
  gain->Set(gainDb); // clamps to -60..60, no snapping to the step
  if (GetGUI()) GetGUI()->SetParameterFromPlug(kGainLevel, gainDb, false);
  OnParamChange(kGainLevel, kSourcePlug);
}

// ---------------------------------------------------------------- meters

void OrvaneLumetrim::MeasureMeters(const double* left, const double* right, int nFrames)
{
  double peakL = 0.0, peakR = 0.0, sumL = 0.0, sumR = 0.0;
  for (int i = 0; i < nFrames; ++i)
  {
    const double aL = std::fabs(left[i]);
    const double aR = std::fabs(right[i]);
    if (aL > peakL) peakL = aL;
    if (aR > peakR) peakR = aR;
    sumL += left[i] * left[i];
    sumR += right[i] * right[i];
  }
  const double n = static_cast<double>(nFrames);
  mPeakMeter[0].Process(peakL);
  mPeakMeter[1].Process(peakR);
  mRmsMeter[0].Process(std::sqrt(sumL / n));
  mRmsMeter[1].Process(std::sqrt(sumR / n));
}

namespace {
double MeterValue(double dB)
{
  double v = (dB + 24.0) / 24.0;
  if (!(v > 0.0)) return 0.0;
  return v > 1.0 ? 1.0 : v;
}
} // namespace

void OrvaneLumetrim::UpdateMeterDisplay(int nFrames)
{
  // Timed clearing of the hold markers, about every three seconds.
  const int T = 3 * (mSampleRateHz / nFrames);
  if (mHoldCounter >= T)
  {
    std::fill(std::begin(mHoldDb), std::end(mHoldDb), -100.0);
    mHoldCounter = 0;
  }
  ++mHoldCounter;

  // Clicks on the readouts clear their kind.
  if (mPeakReadOut && mPeakReadOut->TakeClick())
  {
    mHoldDb[0] = mHoldDb[1] = -100.0;
    mMaxDb[0] = mMaxDb[1] = -100.0;
  }
  if (mRmsReadOut && mRmsReadOut->TakeClick())
  {
    mHoldDb[2] = mHoldDb[3] = -100.0;
    mMaxDb[2] = mMaxDb[3] = -100.0;
  }

  IGraphics* gui = GetGUI();
  if (!gui) return;

  const EnvelopeFollower* followers[2] = {mPeakMeter, mRmsMeter};
  IReadOutControl* readouts[2] = {mPeakReadOut, mRmsReadOut};
  for (int pair = 0; pair < 2; ++pair)
  {
    const int l = pair * 2, r = l + 1;
    const double dL = AmpToDB(followers[pair][0].envelope);
    const double dR = AmpToDB(followers[pair][1].envelope);
    if (dL > mHoldDb[l]) mHoldDb[l] = dL;
    if (dR > mHoldDb[r]) mHoldDb[r] = dR;
    bool rose = false;
    if (mHoldDb[l] > mMaxDb[l]) { mMaxDb[l] = mHoldDb[l]; rose = true; }
    if (mHoldDb[r] > mMaxDb[r]) { mMaxDb[r] = mHoldDb[r]; rose = true; }

    if (IControl* c = gui->GetControl(mMeterControlIdx[l])) c->SetValueFromPlug(MeterValue(dL));
    if (IControl* c = gui->GetControl(mMeterControlIdx[r])) c->SetValueFromPlug(MeterValue(dR));
    if (IControl* c = gui->GetControl(mHoldControlIdx[l])) c->SetValueFromPlug(MeterValue(mHoldDb[l]));
    if (IControl* c = gui->GetControl(mHoldControlIdx[r])) c->SetValueFromPlug(MeterValue(mHoldDb[r]));

    // The readout shows the larger of the pair's two maxima.
    if (rose && readouts[pair])
    {
      char text[32];
      std::snprintf(text, sizeof(text), "%2.2f", std::max(mMaxDb[l], mMaxDb[r]));
      readouts[pair]->SetTextFromPlug(text);
    }
  }
  gui->SetAllControlsDirty();
}
