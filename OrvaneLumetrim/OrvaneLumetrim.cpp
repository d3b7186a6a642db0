#include "OrvaneLumetrim.h"
#include "IGraphics.h"
#include "IReadOutControl.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

// The chain without a recursion four frames at a time needs 256-bit vectors:
// those loops are built for AVX (without FMA: the arithmetic stays the
// same) and chosen at run time on a processor that has it.
#if defined(__x86_64__) && defined(__GNUC__)
#define OL_WIDE_CHAIN 1
#define OL_WIDE_TARGET __attribute__((target("avx")))
#else
#define OL_WIDE_CHAIN 0
#define OL_WIDE_TARGET
#endif

#if OL_WIDE_CHAIN && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#include <sys/platform/x86.h>
#define OL_HAVE_GLIBC_CPU_FEATURES 1
#endif

namespace {

// Whether this processor runs the four-frame loops: where it has AVX and the
// system lets programs use it. Where the C library keeps its own view of the
// processor's features (glibc), that view decides, so that whatever masks
// AVX for the C library's own routines masks it here too.
bool WideChainAvailable()
{
#if OL_WIDE_CHAIN && defined(OL_HAVE_GLIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX);
#elif OL_WIDE_CHAIN
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

} // namespace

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
  // The level of envelopes at 0 (all bits clear): AmpToDB(0.0), -infinity,
  // written out, so that construction takes no logarithm of 0 (a division
  // by zero that traps where the host unmasks it).
  std::fill(std::begin(mMeterDb), std::end(mMeterDb), -std::numeric_limits<double>::infinity());
  mHoldCounter = 0;
  mAutoGainActive = false;

  ReserveWorkBuffers(GetBlockSize());
  mWideChain = WideChainAvailable();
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
  GetParam(kAutoGainMode)->ReadAsSwitch(); // RMS from 0.5 up, as OnParamChange reads it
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
  mWork.Reserve(2 * std::max(nFrames, 1));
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

// Processing starts again (after a stop, before an offline export, say): the
// DC blockers and the limiter start from rest, as in a new instance, so that
// what played before does not colour what comes now. The smoothers keep
// their values (restarting them would make the gain glide again), and so do
// the parameters, auto gain's learning and the meters.
void OrvaneLumetrim::OnActivate(bool active)
{
  if (!active) return;
  IMutexLock lock(this);
  for (auto& f : mDcBlocker) f.prevInput = f.prevOutput = 0.0;
  for (auto& l : mLimiter) l.envelope = 0.0;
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
//
// One block runs as one pass over its frames: each frame goes through every
// stage in chain order, the two channels side by side (ChainStages.h). Which
// stages run is decided once per block: the switches pick one loop among the
// specialised ones. While auto gain learns, the gain stage needs the whole
// block's levels after the polarity stage, so such a block takes two passes.

namespace {

enum : unsigned
{
  kDcOn = 1,
  kMuteOn = 2,
  kClipOn = 4,
  kLimitOn = 8,
  kNumStageFlags = 16
};

// DC blocker, mute, channel selector, polarity.
template <unsigned kStages, class F>
inline __attribute__((always_inline)) F FrontStages(F f, StereoRecursions& r, const BlockSettings& s)
{
  if constexpr ((kStages & kDcOn) != 0) f = DcBlock(f, r);
  if constexpr ((kStages & kMuteOn) != 0) f = Mute(f);
  f = SelectChannels(f, s.selector);
  return Polarity(f, s);
}

// Gain, pan, width, clip, limiter.
template <unsigned kStages, class F>
inline __attribute__((always_inline)) F BackStages(F f, StereoRecursions& r, const BlockSettings& s)
{
  f = Gain(f, s);
  f = Pan(f, s);
  f = Width(f, s);
  if constexpr ((kStages & kClipOn) != 0) f = Clip(f);
  if constexpr ((kStages & kLimitOn) != 0) f = Limit(f, r);
  return f;
}

constexpr bool HasRecursion(unsigned stages)
{
  return (stages & (kDcOn | kLimitOn)) != 0;
}

// The passes work on local copies of the recursions' state, the settings and
// the level sums, which stay in registers whatever the outputs alias.
template <class TIn, class TOut> struct Pass
{
  // Every stage, input to output, and the meters' levels; with kQuads, four
  // frames at a time where no recursion runs.
  template <unsigned kStages, bool kQuads>
  static inline __attribute__((always_inline)) void WholeLoop(const TIn* inL, const TIn* inR, TOut* outL,
                                                               TOut* outR, int n, StereoRecursions& recursions,
                                                               const BlockSettings& settings, BlockLevels& meters)
  {
    StereoRecursions r = recursions;
    const BlockSettings s = settings;
    TwoFrameLevels pairs;
    StereoLevels rest;
    int i = 0;
    if constexpr (!HasRecursion(kStages))
    {
      if constexpr (kQuads)
      {
        for (; i + 4 <= n; i += 4)
        {
          FourFrames f = BackStages<kStages>(FrontStages<kStages>(LoadFourFrames(inL, inR, i), r, s), r, s);
          pairs.Add(f);
          Store(outL, outR, i, f);
        }
      }
      // No recursion: two frames at a time.
      for (; i + 2 <= n; i += 2)
      {
        TwoFrames f = BackStages<kStages>(FrontStages<kStages>(LoadTwoFrames(inL, inR, i), r, s), r, s);
        pairs.Add(f);
        Store(outL, outR, i, f);
      }
    }
    for (; i < n; ++i)
    {
      Stereo f = BackStages<kStages>(FrontStages<kStages>(LoadStereo(inL, inR, i), r, s), r, s);
      rest.Add(f);
      Store(outL, outR, i, f);
    }
    recursions = r;
    meters = pairs.Result(rest);
  }

  template <unsigned kStages>
  static void Whole(const TIn* inL, const TIn* inR, TOut* outL, TOut* outR, int n, StereoRecursions& recursions,
                    const BlockSettings& settings, BlockLevels& meters)
  {
    WholeLoop<kStages, false>(inL, inR, outL, outR, n, recursions, settings, meters);
  }

  template <unsigned kStages>
  OL_WIDE_TARGET static void WholeWide(const TIn* inL, const TIn* inR, TOut* outL, TOut* outR, int n,
                                       StereoRecursions& recursions, const BlockSettings& settings,
                                       BlockLevels& meters)
  {
    WholeLoop<kStages, OL_WIDE_CHAIN>(inL, inR, outL, outR, n, recursions, settings, meters);
  }

  // Up to polarity, into the work buffer, with the auto-gain detectors' levels.
  template <unsigned kStages>
  static void Front(const TIn* inL, const TIn* inR, double* work, int n, StereoRecursions& recursions,
                    const BlockSettings& settings, BlockLevels& levels)
  {
    StereoRecursions r = recursions;
    const BlockSettings s = settings;
    StereoLevels m;
    for (int i = 0; i < n; ++i)
    {
      Stereo f = FrontStages<kStages>(LoadStereo(inL, inR, i), r, s);
      m.Add(f);
      Store(work, work + 1, 2 * i, f);
    }
    recursions = r;
    levels = m.Result();
  }

  // From gain on, out of the work buffer, and the meters' levels.
  template <unsigned kStages>
  static void Back(const double* work, TOut* outL, TOut* outR, int n, StereoRecursions& recursions,
                   const BlockSettings& settings, BlockLevels& meters)
  {
    StereoRecursions r = recursions;
    const BlockSettings s = settings;
    StereoLevels m;
    for (int i = 0; i < n; ++i)
    {
      Stereo f = BackStages<kStages>(LoadStereo(work, work + 1, 2 * i), r, s);
      m.Add(f);
      Store(outL, outR, i, f);
    }
    recursions = r;
    meters = m.Result();
  }

  using WholeFn = void (*)(const TIn*, const TIn*, TOut*, TOut*, int, StereoRecursions&, const BlockSettings&,
                           BlockLevels&);
  using FrontFn = void (*)(const TIn*, const TIn*, double*, int, StereoRecursions&, const BlockSettings&,
                           BlockLevels&);
  using BackFn = void (*)(const double*, TOut*, TOut*, int, StereoRecursions&, const BlockSettings&, BlockLevels&);

  // One specialised loop for each combination of the switches.
  template <unsigned... F>
  static constexpr std::array<WholeFn, sizeof...(F)> WholeLoops(std::integer_sequence<unsigned, F...>)
  {
    return {{&Whole<F>...}};
  }
  template <unsigned... F>
  static constexpr std::array<WholeFn, sizeof...(F)> WideLoops(std::integer_sequence<unsigned, F...>)
  {
    return {{(HasRecursion(F) ? &Whole<F> : &WholeWide<F>)...}};
  }
  template <unsigned... F>
  static constexpr std::array<FrontFn, sizeof...(F)> FrontLoops(std::integer_sequence<unsigned, F...>)
  {
    return {{&Front<F>...}};
  }
  template <unsigned... F>
  static constexpr std::array<BackFn, sizeof...(F)> BackLoops(std::integer_sequence<unsigned, F...>)
  {
    return {{&Back<F>...}};
  }
  static constexpr auto kWhole = WholeLoops(std::make_integer_sequence<unsigned, kNumStageFlags>());
  static constexpr auto kWholeWide = WideLoops(std::make_integer_sequence<unsigned, kNumStageFlags>());
  static constexpr auto kFront = FrontLoops(std::make_integer_sequence<unsigned, kNumStageFlags>());
  static constexpr auto kBack = BackLoops(std::make_integer_sequence<unsigned, kNumStageFlags>());
};

bool On(const IParam* p)
{
  return p->Value() >= 0.5;
}

} // namespace

void OrvaneLumetrim::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  ProcessChain<double, double>(inputs, outputs, nFrames);
}

void OrvaneLumetrim::ProcessReplacing(const double* const* inputs, double* const* outputs, int nFrames)
{
  ProcessChain<double, double>(inputs, outputs, nFrames);
}

void OrvaneLumetrim::ProcessReplacing(const float* const* inputs, float* const* outputs, int nFrames)
{
  ProcessChain<float, float>(inputs, outputs, nFrames);
}

// Channel selector and polarity.
BlockSettings OrvaneLumetrim::FrontSettings()
{
  BlockSettings s;
  const double sel = GetParam(kChannelSelector)->Value();
  s.selector = std::isfinite(sel) ? static_cast<int>(sel) : 0;
  if (On(GetParam(kPhaseRevL))) s.polarityL = -1.0;
  if (On(GetParam(kPhaseRevR))) s.polarityR = -1.0;
  return s;
}

// Gain, pan and width: each smoother takes its one step of the block.
void OrvaneLumetrim::BackSettings(BlockSettings& s)
{
  // The exponential is the dearest step of a short block; the gain seldom
  // moves, so it is computed again only when its value in dB does.
  const double d = mSmoother[kGainLevel].Next();
  if (!(d == mGainFactorDb))
  {
    mGainFactor = std::exp(d * 0.1151292546497);
    mGainFactorDb = d;
  }
  s.gain = mGainFactor;

  const double p = mSmoother[kPan].Next() / 100.0;
  if (p > 0.0)
  {
    s.panL = 1.0 - p;
    s.panR = 1.0 + p;
  }
  else if (p < 0.0)
  {
    const double a = std::fabs(p);
    s.panL = 1.0 + a;
    s.panR = 1.0 - a;
  }

  const double w = mSmoother[kStereoWidth].Next();
  if (w > 100.0) s.midScale = 100.0 / w;
  s.sideScale = w / 100.0;
}

template <class TIn, class TOut>
void OrvaneLumetrim::ProcessChain(const TIn* const* inputs, TOut* const* outputs, int nFrames)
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

  // A mono input feeds both sides.
  const TIn* inL = inputs[0];
  const TIn* inR = IsInChannelConnected(1) ? inputs[1] : inputs[0];

  unsigned stages = 0;
  if (On(GetParam(kDcBlock))) stages |= kDcOn;
  if (On(GetParam(kMute))) stages |= kMuteOn;
  if (On(GetParam(kClip))) stages |= kClipOn;
  if (On(GetParam(kLimit))) stages |= kLimitOn;

  StereoRecursions r(mDcBlocker, mLimiter);
  BlockSettings settings = FrontSettings();
  BlockLevels meters;
  using P = Pass<TIn, TOut>;
  if (mAutoGainActive)
  {
    ReserveWorkBuffers(nFrames); // grows only for a block longer than announced
    double* work = mWork.Get();
    BlockLevels levels;
    P::kFront[stages](inL, inR, work, nFrames, r, settings, levels);
    AutoGainStep(nFrames, levels);
    BackSettings(settings);
    P::kBack[stages](work, outputs[0], outputs[1], nFrames, r, settings, meters);
  }
  else
  {
    BackSettings(settings);
    (mWideChain ? P::kWholeWide : P::kWhole)[stages](inL, inR, outputs[0], outputs[1], nFrames, r, settings, meters);
  }
  r.StoreTo(mDcBlocker, mLimiter);

  MeasureMeters(meters, nFrames);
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

void OrvaneLumetrim::AutoGainStep(int nFrames, const BlockLevels& levels)
{
  IParam* gain = GetParam(kGainLevel);
  if (gain->Value() == 0.0)
  {
    mDetector[0].Restart();
    mDetector[1].Restart();
  }
  LevelDetector left = mDetector[0];
  LevelDetector right = mDetector[1];
  left.Measure(nFrames, levels.peakL, levels.sumL);
  right.Measure(nFrames, levels.peakR, levels.sumR);
  for (int i = 0; i < nFrames; ++i)
  {
    left.Smooth();
    right.Smooth();
  }
  mDetector[0] = left;
  mDetector[1] = right;

  const double gL = left.smoothedGain;
  const double gR = right.smoothedGain;
  const double g = (gR < gL) ? gR : gL;
  const double gainDb = AmpToDB(g);
  gain->Set(gainDb); // clamps to -60..60, no snapping to the step
  if (GetGUI()) GetGUI()->SetParameterFromPlug(kGainLevel, gainDb, false);
  OnParamChange(kGainLevel, kSourcePlug);
}

// ---------------------------------------------------------------- meters

void OrvaneLumetrim::MeasureMeters(const BlockLevels& levels, int nFrames)
{
  const double n = static_cast<double>(nFrames);
  mPeakMeter[0].Process(levels.peakL);
  mPeakMeter[1].Process(levels.peakR);
  mRmsMeter[0].Process(std::sqrt(levels.sumL / n));
  mRmsMeter[1].Process(std::sqrt(levels.sumR / n));
}

namespace {
double MeterValue(double dB)
{
  double v = (dB + 24.0) / 24.0;
  if (!(v > 0.0)) return 0.0;
  return v > 1.0 ? 1.0 : v;
}
} // namespace

// A meter's level in dB. The logarithm is the dearest step of a short block;
// a steady or silent meter keeps its envelope, and with it its level.
double OrvaneLumetrim::MeterDb(int m, double envelope)
{
  uint64_t bits;
  std::memcpy(&bits, &envelope, sizeof(bits));
  if (bits != mMeterEnvelopeBits[m])
  {
    mMeterEnvelopeBits[m] = bits;
    mMeterDb[m] = AmpToDB(envelope);
  }
  return mMeterDb[m];
}

void OrvaneLumetrim::UpdateMeterDisplay(int nFrames)
{
  // Timed clearing of the hold markers, about every three seconds. At the
  // highest rates with the shortest blocks three seconds' worth of blocks
  // exceeds what the counter holds: the period is then as long as it can count.
  const int T = static_cast<int>(std::min<int64_t>(3 * static_cast<int64_t>(mSampleRateHz / nFrames), INT_MAX));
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
    const double dL = MeterDb(l, followers[pair][0].envelope);
    const double dR = MeterDb(r, followers[pair][1].envelope);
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
