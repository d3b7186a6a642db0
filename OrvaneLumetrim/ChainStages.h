#pragma once
// The signal chain's stages, one frame at a time, in chain order. Each stage
// does exactly the arithmetic of the chain, in the same order, on both
// channels of a frame side by side. A stage works on plain doubles (one
// frame) or on `Pair`s (two consecutive frames of a channel, for the stretches
// of the chain without a recursion): every operation acts on each element
// alone, so both give the same bits.
#include "DspRecords.h"

#include <cstdint>

typedef double Pair __attribute__((vector_size(16)));
typedef int64_t PairBits __attribute__((vector_size(16)));

// Plain double and Pair forms of the few operations that differ between them.
inline double Splat(double v, double) { return v; }
inline Pair Splat(double v, Pair) { return Pair{v, v}; }
inline double Select(bool c, double a, double b) { return c ? a : b; }
template <class Mask> inline Pair Select(Mask c, Pair a, Pair b) { return c ? a : b; } // per element
inline double Magnitude(double v) { return std::fabs(v); }
inline Pair Magnitude(Pair v) { return (Pair)((PairBits)v & INT64_MAX); } // clears the sign bits

template <class V> struct Frame
{
  V l, r;
};

template <class T, class V> inline V LoadSamples(const T* p, int i);
template <> inline double LoadSamples<double, double>(const double* p, int i) { return p[i]; }
template <> inline double LoadSamples<float, double>(const float* p, int i) { return p[i]; }
template <> inline Pair LoadSamples<double, Pair>(const double* p, int i) { return Pair{p[i], p[i + 1]}; }
template <> inline Pair LoadSamples<float, Pair>(const float* p, int i) { return Pair{p[i], p[i + 1]}; }

inline void StoreSamples(double* p, int i, double v) { p[i] = v; }
inline void StoreSamples(float* p, int i, double v) { p[i] = static_cast<float>(v); }
inline void StoreSamples(double* p, int i, Pair v)
{
  p[i] = v[0];
  p[i + 1] = v[1];
}
inline void StoreSamples(float* p, int i, Pair v)
{
  p[i] = static_cast<float>(v[0]);
  p[i + 1] = static_cast<float>(v[1]);
}

// What the chain's switches and smoothers decide for one block.
struct BlockSettings
{
  int selector = 0;            // 0 LR, 1 L, 2 R, 3 RL
  double polarityL = 1.0;      // -1.0 reverses; multiplying by 1.0 changes nothing
  double polarityR = 1.0;
  double gain = 1.0;
  double panL = 1.0, panR = 1.0;
  double midScale = 1.0;       // 100 / width above 100 %
  double sideScale = 1.0;      // width / 100
};

// ---- the stages, in chain order

inline Frame<double> DcBlock(Frame<double> f, DcBlocker& left, DcBlocker& right)
{
  return {left.Process(f.l), right.Process(f.r)};
}

template <class V> inline Frame<V> Mute(Frame<V>)
{
  const V zero = Splat(0.0, V());
  return {zero, zero};
}

template <class V> inline Frame<V> SelectChannels(Frame<V> f, int selector)
{
  switch (selector)
  {
    case 1: return {f.l, f.l};
    case 2: return {f.r, f.r};
    case 3: return {f.r, f.l};
    default: return f;
  }
}

template <class V> inline Frame<V> Polarity(Frame<V> f, const BlockSettings& s)
{
  return {f.l * s.polarityL, f.r * s.polarityR};
}

template <class V> inline Frame<V> Gain(Frame<V> f, const BlockSettings& s)
{
  return {f.l * s.gain, f.r * s.gain};
}

// Linear pan, raising the far side.
template <class V> inline Frame<V> Pan(Frame<V> f, const BlockSettings& s)
{
  return {f.l * s.panL, f.r * s.panR};
}

// Stereo width through mid and side.
template <class V> inline Frame<V> Width(Frame<V> f, const BlockSettings& s)
{
  const V mid = ((f.r + f.l) * 0.5) * s.midScale;
  const V side = ((f.l - f.r) * 0.5) * s.sideScale;
  return {mid + side, mid - side};
}

template <class V> inline V ClipSample(V x)
{
  const V one = Splat(1.0, x);
  return Select(x > one, one, Select(x < -one, -one, x)); // a NaN passes
}

template <class V> inline Frame<V> Clip(Frame<V> f)
{
  return {ClipSample(f.l), ClipSample(f.r)};
}

inline double LimitSample(EnvelopeFollower& limiter, double x)
{
  const double e = limiter.Process(x);
  return (e > 1.0) ? x / e : x;
}

inline Frame<double> Limit(Frame<double> f, EnvelopeFollower& left, EnvelopeFollower& right)
{
  return {LimitSample(left, f.l), LimitSample(right, f.r)};
}

// A block's peak magnitudes and sums of squares per side: for the meters, and
// (as plain doubles, summed in sample order) for the auto-gain detectors.
// The peak is a magnitude, so a block that swings only below zero shows on
// the meters as loud as its mirror image, not as silence.
template <class V> struct BlockLevels
{
  V peakL = Splat(0.0, V()), peakR = Splat(0.0, V());
  V sumL = Splat(0.0, V()), sumR = Splat(0.0, V());

  void Add(Frame<V> f)
  {
    const V aL = Magnitude(f.l);
    const V aR = Magnitude(f.r);
    peakL = Select(aL > peakL, aL, peakL);
    peakR = Select(aR > peakR, aR, peakR);
    sumL = sumL + f.l * f.l;
    sumR = sumR + f.r * f.r;
  }
};

// The levels of frames that went through BlockLevels<Pair>: the larger of the
// two peaks and the two partial sums added (a display needs no more).
inline BlockLevels<double> Combine(const BlockLevels<Pair>& p)
{
  BlockLevels<double> d;
  d.peakL = Select(p.peakL[1] > p.peakL[0], p.peakL[1], p.peakL[0]);
  d.peakR = Select(p.peakR[1] > p.peakR[0], p.peakR[1], p.peakR[0]);
  d.sumL = p.sumL[0] + p.sumL[1];
  d.sumR = p.sumR[0] + p.sumR[1];
  return d;
}
