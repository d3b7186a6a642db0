#pragma once
// The plug-in's small DSP records: plain values, no allocation, no virtuals.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>

// Decibel conversions shared by the chain, the level detector and the meters.
inline double DBToAmp(double dB) { return std::exp(dB * 0.1151292546497); }
inline double AmpToDB(double amp) { return 8.685889638065037 * std::log(std::fabs(amp)); }

// One-pole smoothing of a parameter value, advanced once per block.
struct ParamSmoother
{
  double current = 0.0;
  double coefficient = 0.0;
  double target = 0.0;
  bool started = false; // set up at least once since construction

  // Coefficient for a 5 ms time constant at blocksPerSecond. The first set-up
  // starts the glide from 0; later ones (a new block length, a reset) keep
  // the current value so that nothing jumps.
  void SetRate(int blocksPerSecond)
  {
    coefficient = std::exp(-1.0 / (blocksPerSecond * 0.005));
    if (!started) current = 0.0;
    started = true;
  }

  double Next()
  {
    if (!(current == target)) current = (1.0 - coefficient) * target + coefficient * current;
    return current;
  }
};

// One-pole, one-zero high-pass with its corner near 5 Hz.
struct DcBlocker
{
  double prevOutput = 0.0;
  double prevInput = 0.0;
  double b0 = 0.0, b1 = 0.0, a1 = 0.0;

  void SetSampleRate(int rateHz)
  {
    const double r = static_cast<double>(5.0f / static_cast<float>(rateHz));
    const double c = std::pow(2.718281828459045, r * -6.283185307179586);
    a1 = c;
    b0 = (c + 1.0) * 0.5;
    b1 = -(c + 1.0) * 0.5;
  }

  // One sample. The offset does not keep the recursion out of subnormal
  // numbers: on silence b0·x + b1·prevInput cancels to exactly 0 and the
  // output decays on a1 alone; the audio callbacks flush subnormals to zero.
  double Process(double sample)
  {
    const double x = sample + 1e-23;
    const double y = (b0 * x + b1 * prevInput) + a1 * prevOutput;
    prevInput = x;
    prevOutput = y;
    return y;
  }

  // After a non-finite input the recursion would stay non-finite for ever.
  void ClearIfNotFinite()
  {
    if (!std::isfinite(prevOutput) || !std::isfinite(prevInput)) prevOutput = prevInput = 0.0;
  }
};

// Peak follower with separate attack and release coefficients.
struct EnvelopeFollower
{
  double envelope = 0.0;
  double attack = 0.0;
  double release = 0.0;

  void SetTimes(double attackMs, double releaseMs, int rate)
  {
    attack = std::pow(0.01, 1.0 / ((rate * attackMs) * 0.001));
    release = std::pow(0.01, 1.0 / ((rate * releaseMs) * 0.001));
  }

  double Process(double x)
  {
    const double a = std::fabs(x);
    const double c = (a > envelope) ? attack : release;
    envelope = (envelope - a) * c + a;
    return envelope;
  }

  void ClearIfNotFinite()
  {
    if (!std::isfinite(envelope)) envelope = 0.0;
  }
};

// Learns the gain that brings the loudest block level to a target level.
struct LevelDetector
{
  double targetDb = 0.0;
  double mode = 0.0; // 1.0 RMS, anything else peak
  double gainTarget = 0.0;
  double maxDb = -60.0;
  double thresholdDb = 0.0;
  int sampleRate = 0;
  double smoothedGain = 0.0;
  double riseCoefficient = 0.0;
  double fallCoefficient = 0.0;

  void Restart()
  {
    maxDb = -100.0;
    gainTarget = 1.0;
    smoothedGain = 0.0;
  }

  void SetMode(bool rms)
  {
    mode = rms ? 1.0 : 0.0;
    maxDb = -60.0;
  }

  void SetTarget(double db)
  {
    targetDb = db;
    maxDb = -60.0;
  }

  void SetSampleRate(int rate)
  {
    if (rate == sampleRate) return;
    sampleRate = rate;
    smoothedGain = 0.0;
    riseCoefficient = std::exp(-1.0 / static_cast<double>(rate));
    fallCoefficient = std::exp(-1.0 / (static_cast<double>(rate) * 0.01));
  }

  // The block's level from its peak magnitude and its sum of squares (summed
  // in sample order: the learned gain depends on it). A new maximum above the
  // threshold sets the gain target.
  void Measure(int n, double peak, double sum)
  {
    const double level = (mode == 1.0) ? std::sqrt(sum / n) : peak;
    const double levelDb = AmpToDB(level);

    if (levelDb > maxDb && levelDb > thresholdDb)
    {
      maxDb = levelDb;
      // The gain that moves this level onto the target, a boost of at most
      // 15 dB. It is target - level, not the difference of the two levels'
      // magnitudes: they agree at or below 0 dB, but above it only this one
      // brings the level down onto the target (+3 dB to -6 dB cuts by 9 dB).
      double d = targetDb - levelDb;
      if (d > 15.0) d = 15.0;
      gainTarget = std::exp(d * 0.1151292546497);
    }
  }

  // One sample's step of the smoothed gain towards the gain target.
  double Smooth()
  {
    const double c = (gainTarget > smoothedGain) ? riseCoefficient : fallCoefficient;
    smoothedGain = (1.0 - c) * gainTarget + smoothedGain * c;
    return smoothedGain;
  }

  void ClearIfNotFinite()
  {
    if (!std::isfinite(smoothedGain)) smoothedGain = 0.0;
    if (!std::isfinite(gainTarget)) gainTarget = 1.0;
    if (!std::isfinite(maxDb)) maxDb = -60.0;
  }
};

// A block of doubles aligned to 16 bytes, owned by the plug-in and reused
// from block to block.
class AlignedBuffer
{
public:
  AlignedBuffer() = default;
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  ~AlignedBuffer() { FreeAligned(mData); }

  // Grows to hold n doubles; keeps the storage when it is large enough.
  // Throws std::bad_alloc when memory runs out, and then keeps the old one.
  void Reserve(int n)
  {
    if (n <= mSize) return;
    void* p = AllocAligned(((static_cast<size_t>(n) * sizeof(double) + 15) / 16) * 16);
    FreeAligned(mData);
    mData = static_cast<double*>(p);
    mSize = n;
  }
  double* Get() { return mData; }
  int Size() const { return mSize; }

private:
  // C++'s aligned allocation: the same on every platform (the Windows C
  // runtime has no aligned_alloc), and replaceable like any operator new.
  static void* AllocAligned(size_t bytes) { return ::operator new(bytes, std::align_val_t{16}); }
  static void FreeAligned(void* p)
  {
    if (p) ::operator delete(p, std::align_val_t{16});
  }

  double* mData = nullptr;
  int mSize = 0;
};
