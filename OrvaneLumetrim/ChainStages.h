#pragma once
// The signal chain's stages in chain order, each doing exactly the chain's
// arithmetic in the same order. A stage takes the signal in one of two forms:
//   Stereo     one frame, left and right side by side in one Pair;
//   TwoFrames  two consecutive frames, a Pair for each side (for the chain
//              without a recursion, whose frames do not depend on each other);
//   FourFrames the same with four frames, a Quad for each side (for
//              processors with 256-bit vectors, in functions built for them).
// Every operation acts on each element of a vector alone, with IEEE results,
// so every form gives the bits a sample-by-sample loop gives.
#include "DspRecords.h"

#include <cstdint>
#include <cstring>

// The Quad forms are inlined only into the functions built for AVX; no
// function passes a Quad across a call, so the ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));
typedef float FloatQuad __attribute__((vector_size(16)));

template <class V> inline V Fill(double v)
{
  V r;
  for (unsigned k = 0; k < sizeof(V) / sizeof(double); ++k) r[k] = v;
  return r;
}
inline Pair Splat(double v) { return Fill<Pair>(v); }
template <class Mask, class V> inline V Select(Mask c, V a, V b) { return c ? a : b; } // per element
template <class V> inline V Magnitude(V v)                                              // clears the sign bits
{
  using Bits = decltype(v < v);
  return (V)((Bits)v & INT64_MAX);
}
inline Pair Swap(Pair v) { return Pair{v[1], v[0]}; }
inline Pair Low(Quad v) { return Pair{v[0], v[1]}; }
inline Pair High(Quad v) { return Pair{v[2], v[3]}; }

struct Stereo
{
  Pair lr;
};

template <class V> struct Frames
{
  V l, r;
};
using TwoFrames = Frames<Pair>;
using FourFrames = Frames<Quad>;

// ---- loading and storing, converting 32-bit samples on the way

inline Stereo LoadStereo(const double* l, const double* r, int i) { return {Pair{l[i], r[i]}}; }
inline Stereo LoadStereo(const float* l, const float* r, int i) { return {Pair{l[i], r[i]}}; }
inline TwoFrames LoadTwoFrames(const double* l, const double* r, int i)
{
  return {Pair{l[i], l[i + 1]}, Pair{r[i], r[i + 1]}};
}
inline TwoFrames LoadTwoFrames(const float* l, const float* r, int i)
{
  return {Pair{l[i], l[i + 1]}, Pair{r[i], r[i + 1]}};
}

inline FourFrames LoadFourFrames(const double* l, const double* r, int i)
{
  FourFrames f;
  std::memcpy(&f.l, l + i, sizeof(Quad));
  std::memcpy(&f.r, r + i, sizeof(Quad));
  return f;
}
inline FourFrames LoadFourFrames(const float* l, const float* r, int i)
{
  FloatQuad fl, fr;
  std::memcpy(&fl, l + i, sizeof(FloatQuad));
  std::memcpy(&fr, r + i, sizeof(FloatQuad));
  return {__builtin_convertvector(fl, Quad), __builtin_convertvector(fr, Quad)};
}

template <class T> inline void Store(T* l, T* r, int i, Stereo f)
{
  l[i] = static_cast<T>(f.lr[0]);
  r[i] = static_cast<T>(f.lr[1]);
}
template <class T> inline void Store(T* l, T* r, int i, TwoFrames f)
{
  l[i] = static_cast<T>(f.l[0]);
  l[i + 1] = static_cast<T>(f.l[1]);
  r[i] = static_cast<T>(f.r[0]);
  r[i + 1] = static_cast<T>(f.r[1]);
}
inline void Store(double* l, double* r, int i, FourFrames f)
{
  std::memcpy(l + i, &f.l, sizeof(Quad));
  std::memcpy(r + i, &f.r, sizeof(Quad));
}
inline void Store(float* l, float* r, int i, FourFrames f)
{
  const FloatQuad fl = __builtin_convertvector(f.l, FloatQuad);
  const FloatQuad fr = __builtin_convertvector(f.r, FloatQuad);
  std::memcpy(l + i, &fl, sizeof(FloatQuad));
  std::memcpy(r + i, &fr, sizeof(FloatQuad));
}

// What the chain's switches and smoothers decide for one block.
struct BlockSettings
{
  int selector = 0;       // 0 LR, 1 L, 2 R, 3 RL
  double polarityL = 1.0; // -1.0 reverses; multiplying by 1.0 changes nothing
  double polarityR = 1.0;
  double gain = 1.0;
  double panL = 1.0, panR = 1.0;
  double midScale = 1.0;  // 100 / width above 100 %
  double sideScale = 1.0; // width / 100
};

// The DC blockers' and limiters' state and coefficients, left and right side
// by side, for the length of one pass.
struct StereoRecursions
{
  Pair dcIn, dcOut, b0, b1, a1;
  Pair envelope, attack, release;

  StereoRecursions(const DcBlocker* dc, const EnvelopeFollower* limiter)
    : dcIn{dc[0].prevInput, dc[1].prevInput}, dcOut{dc[0].prevOutput, dc[1].prevOutput},
      b0{dc[0].b0, dc[1].b0}, b1{dc[0].b1, dc[1].b1}, a1{dc[0].a1, dc[1].a1},
      envelope{limiter[0].envelope, limiter[1].envelope}, attack{limiter[0].attack, limiter[1].attack},
      release{limiter[0].release, limiter[1].release}
  {
  }

  void StoreTo(DcBlocker* dc, EnvelopeFollower* limiter) const
  {
    for (int side = 0; side < 2; ++side)
    {
      dc[side].prevInput = dcIn[side];
      dc[side].prevOutput = dcOut[side];
      limiter[side].envelope = envelope[side];
    }
  }
};

// ---- the stages, in chain order

// One-pole, one-zero high-pass (DcBlocker::Process on each side).
inline Stereo DcBlock(Stereo f, StereoRecursions& r)
{
  const Pair x = f.lr + 1e-23;
  const Pair y = (r.b0 * x + r.b1 * r.dcIn) + r.a1 * r.dcOut;
  r.dcIn = x;
  r.dcOut = y;
  return {y};
}

inline Stereo Mute(Stereo) { return {Splat(0.0)}; }
template <class V> inline Frames<V> Mute(Frames<V>) { return {V{}, V{}}; }

inline Stereo SelectChannels(Stereo f, int selector)
{
  switch (selector)
  {
    case 1: return {Splat(f.lr[0])};
    case 2: return {Splat(f.lr[1])};
    case 3: return {Swap(f.lr)};
    default: return f;
  }
}

template <class V> inline Frames<V> SelectChannels(Frames<V> f, int selector)
{
  switch (selector)
  {
    case 1: return {f.l, f.l};
    case 2: return {f.r, f.r};
    case 3: return {f.r, f.l};
    default: return f;
  }
}

inline Stereo Polarity(Stereo f, const BlockSettings& s) { return {f.lr * Pair{s.polarityL, s.polarityR}}; }
template <class V> inline Frames<V> Polarity(Frames<V> f, const BlockSettings& s) { return {f.l * s.polarityL, f.r * s.polarityR}; }

inline Stereo Gain(Stereo f, const BlockSettings& s) { return {f.lr * s.gain}; }
template <class V> inline Frames<V> Gain(Frames<V> f, const BlockSettings& s) { return {f.l * s.gain, f.r * s.gain}; }

// Linear pan, raising the far side.
inline Stereo Pan(Stereo f, const BlockSettings& s) { return {f.lr * Pair{s.panL, s.panR}}; }
template <class V> inline Frames<V> Pan(Frames<V> f, const BlockSettings& s) { return {f.l * s.panL, f.r * s.panR}; }

// Stereo width through mid and side: mid = (R + L) / 2, side = (L - R) / 2,
// each scaled, then L = mid + side and R = mid - side.
template <class V> inline Frames<V> Width(Frames<V> f, const BlockSettings& s)
{
  const V mid = ((f.r + f.l) * 0.5) * s.midScale;
  const V side = ((f.l - f.r) * 0.5) * s.sideScale;
  return {mid + side, mid - side};
}

// The same with the sides in one Pair: L and R each in both elements, so
// that mid is (R + L) * 0.5 in both and the side (L - R) * 0.5 is scaled by
// {0.5, -0.5}: side in the left element and exactly -side in the right one,
// which gives mid - side there. Not mid + (R - L): R - L equals -(L - R)
// except where L = R, where it is +0 and -(L - R) is -0, and with mid -0
// (both sides -0) that would give +0 where the chain gives -0.
inline Stereo Width(Stereo f, const BlockSettings& s)
{
  const Pair l = Pair{f.lr[0], f.lr[0]};
  const Pair r = Pair{f.lr[1], f.lr[1]};
  const Pair mid = ((r + l) * 0.5) * s.midScale;
  const Pair side = ((l - r) * Pair{0.5, -0.5}) * s.sideScale; // {side, -side}
  return {mid + side};
}

// Above 1 becomes 1, else below -1 becomes -1; a NaN passes. Two selects one
// after the other (the second cannot change a 1), with no branch on the signal.
template <class V> inline V ClipSamples(V x)
{
  x = Select(Fill<V>(1.0) < x, Fill<V>(1.0), x);
  return Select(Fill<V>(-1.0) > x, Fill<V>(-1.0), x);
}

inline Stereo Clip(Stereo f) { return {ClipSamples(f.lr)}; }
template <class V> inline Frames<V> Clip(Frames<V> f) { return {ClipSamples(f.l), ClipSamples(f.r)}; }

// Each side's envelope steps on its sample (EnvelopeFollower::Process); a
// side whose envelope exceeds 1 leaves divided by it. The other side is
// divided by 1.0, which gives exactly its sample (a NaN included): dividing
// it by its envelope and discarding the quotient would compute 0 / 0 on
// silence, an invalid operation that traps where the host unmasks it.
inline Stereo Limit(Stereo f, StereoRecursions& r)
{
  const Pair a = Magnitude(f.lr);
  const Pair c = Select(a > r.envelope, r.attack, r.release);
  r.envelope = (r.envelope - a) * c + a;
  return {f.lr / Select(r.envelope > Splat(1.0), r.envelope, Splat(1.0))};
}

// ---- block levels

// A block's peak magnitudes and sums of squares per side, for the meters and
// for the auto-gain detectors. The peak is a magnitude, so a block that
// swings only below zero shows on the meters as loud as its mirror image,
// not as silence.
struct BlockLevels
{
  double peakL = 0.0, peakR = 0.0, sumL = 0.0, sumR = 0.0;
};

// Levels of Stereo frames: each side's sum in sample order, as the learned
// gain needs it.
struct StereoLevels
{
  Pair peak = Splat(0.0), sum = Splat(0.0);

  void Add(Stereo f)
  {
    const Pair a = Magnitude(f.lr);
    peak = Select(a > peak, a, peak);
    sum = sum + f.lr * f.lr;
  }

  BlockLevels Result() const { return {peak[0], peak[1], sum[0], sum[1]}; }
};

// Levels of TwoFrames, then of the Stereo frames after them: each side's sum
// in three parts (even frames, odd frames, the rest), enough for a display.
struct TwoFrameLevels
{
  Pair peakL = Splat(0.0), peakR = Splat(0.0), sumL = Splat(0.0), sumR = Splat(0.0);
  Quad peak4L = Quad{}, peak4R = Quad{}; // of the FourFrames

  void Add(TwoFrames f)
  {
    const Pair aL = Magnitude(f.l);
    const Pair aR = Magnitude(f.r);
    peakL = Select(aL > peakL, aL, peakL);
    peakR = Select(aR > peakR, aR, peakR);
    sumL = sumL + f.l * f.l;
    sumR = sumR + f.r * f.r;
  }

  // Four frames as two pairs of frames, one after the other: the sums see
  // the same additions in the same order.
  void Add(FourFrames f)
  {
    const Quad sqL = f.l * f.l;
    const Quad sqR = f.r * f.r;
    const Quad aL = Magnitude(f.l);
    const Quad aR = Magnitude(f.r);
    peak4L = Select(aL > peak4L, aL, peak4L);
    peak4R = Select(aR > peak4R, aR, peak4R);
    sumL = (sumL + Low(sqL)) + High(sqL);
    sumR = (sumR + Low(sqR)) + High(sqR);
  }

  BlockLevels Result(const StereoLevels& rest) const
  {
    BlockLevels b = rest.Result();
    for (int k = 0; k < 4; ++k)
    {
      const double l = k < 2 ? peakL[k] : 0.0, r = k < 2 ? peakR[k] : 0.0;
      if (l > b.peakL) b.peakL = l;
      if (r > b.peakR) b.peakR = r;
      if (peak4L[k] > b.peakL) b.peakL = peak4L[k];
      if (peak4R[k] > b.peakR) b.peakR = peak4R[k];
    }
    b.sumL = (sumL[0] + sumL[1]) + b.sumL;
    b.sumR = (sumR[0] + sumR[1]) + b.sumR;
    return b;
  }
};
