#pragma once
#include "AAX.h"

#include <atomic>
#include <cmath>
#include <string>

// One host-visible parameter: identifier, name, default, number of steps and
// its current normalised value (0..1) as the host knows it. The value is read
// and written whole from any thread; everything else is set at creation.
class AAX_CParameter
{
public:
  AAX_CParameter(const char* id, const char* name, double defaultNormalized, int32_t numSteps)
    : mID(id ? id : ""), mName(name ? name : ""), mDefault(Clamp(defaultNormalized)), mNumSteps(numSteps),
      mValue(mDefault)
  {
  }

  const char* ID() const { return mID.c_str(); }
  const char* Name() const { return mName.c_str(); }
  int32_t NumberOfSteps() const { return mNumSteps; }
  double DefaultNormalizedValue() const { return mDefault; }

  double GetNormalizedValue() const { return mValue.load(std::memory_order_relaxed); }
  // Clamped to 0..1; a NaN is ignored.
  void SetNormalizedValue(double v)
  {
    if (!std::isnan(v)) mValue.store(Clamp(v), std::memory_order_relaxed);
  }

  // A two-state parameter shows offText below 0.5 and onText from 0.5 on.
  void SetBinaryTexts(const char* offText, const char* onText)
  {
    mOffText = offText ? offText : "";
    mOnText = onText ? onText : "";
    mBinary = true;
  }
  bool HasBinaryTexts() const { return mBinary; }
  const char* BinaryText(double normalized) const { return normalized >= 0.5 ? mOnText.c_str() : mOffText.c_str(); }

private:
  static double Clamp(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

  std::string mID, mName;
  double mDefault;
  int32_t mNumSteps;
  std::atomic<double> mValue;
  bool mBinary = false;
  std::string mOffText, mOnText;
};
