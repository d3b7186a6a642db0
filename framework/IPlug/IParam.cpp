/*
 * Implements a plug-in parameter's set-up, its mapping between plain and normalized values, and
 * its value text. Each Init function goes through InitCommon. InitCommon cuts the texts to length,
 * orders the range, takes the display precision from the step, and clamps the default before
 * storing it as the value. GetNormalized and GetNonNormalized are inverse curves bent by mShape.
 * GetDisplayForHost prefers a display text picked through DisplayTextValue, and GetLabelForHost
 * hides the unit while such a text shows.
 */
#include "IParam.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::string Truncated(const char* s)
{
  // A null text becomes empty, and a longer text is cut to kMaxTextLen - 1, so 31 characters.
  std::string out = s ? s : "";
  if (out.size() > IParam::kMaxTextLen - 1) out.resize(IParam::kMaxTextLen - 1);
  return out;
}

// As many decimals as the step has (0.1 -> 1, 1.0 -> 0, 0.25 -> 2).
int PrecisionOfStep(double step)
{
  double s = std::fabs(step);
  int p = 0;
  while (p < 6)
  {
    double scaled = s * std::pow(10.0, p);
    // The tolerance grows with the scaled value, so a step of 0.1, whose product with 10 lands a
    // hair off 1.0, still counts as whole at p = 1. A step such as 1/3 never does and stops at the
    // cap of 6.
    if (std::fabs(scaled - std::round(scaled)) < 1e-9 * (scaled > 1.0 ? scaled : 1.0)) break;
    ++p;
  }
  return p;
}
} // namespace

void IParam::InitCommon(EParamType type, const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, const char* group, double shape)
{
  mType = type;
  mReadAsSwitch = type == kTypeBool;
  mName = Truncated(name);
  mLabel = Truncated(label);
  mGroup = Truncated(group);
  mMin = minVal;
  // A max below min collapses the range to the single value min. GetRange is then 0, and
  // GetNormalized returns 0.
  mMax = maxVal < minVal ? minVal : maxVal;
  mStep = step;
  // A shape of zero or below falls back to 1, the linear curve, so the exponents mShape and 1 /
  // mShape stay positive.
  mShape = shape > 0.0 ? shape : 1.0;
  mDisplayPrecision = PrecisionOfStep(step);
  // Clamp reads mMin and mMax, so the default can only be clamped after they are set.
  mDefault = Clamp(defaultVal);
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, const char* group)
{
  InitCommon(kTypeBool, name, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 0.1, label, group, 1.0);
  SetDisplayText(0, "off");
  SetDisplayText(1, "on");
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums, const char* label, const char* group)
{
  // Four enums give the range 0..3. A count of one or fewer gives the one-value range 0.
  InitCommon(kTypeEnum, name, defaultVal, 0.0, nEnums > 1 ? nEnums - 1 : 0, 0.1, label, group, 1.0);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, const char* group, double shape)
{
  InitCommon(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, group, shape);
}

void IParam::SetDisplayText(int value, const char* text)
{
  // A second text for the same value replaces the first, so each value has one entry. Entries keep
  // the order they were first added in, which is the order GetDisplayTextAtIdx walks.
  for (auto& dt : mDisplayTexts)
  {
    if (dt.value == value)
    {
      dt.text = Truncated(text);
      return;
    }
  }
  mDisplayTexts.push_back({value, Truncated(text)});
}

double IParam::GetNormalized(double plain) const
{
  double range = GetRange();
  if (range <= 0.0) return 0.0;
  double n = (Clamp(plain) - mMin) / range;
  if (n < 0.0) n = 0.0;
  if (n > 1.0) n = 1.0;
  // With shape 2 on a 0..100 range, plain 25 gives n = 0.25, then 0.25^(1/2) = 0.5.
  // GetNonNormalized squares 0.5 back to 25.
  if (mShape != 1.0) n = std::pow(n, 1.0 / mShape);
  return n;
}

double IParam::GetNonNormalized(double normalized) const
{
  double n = normalized;
  if (n < 0.0) n = 0.0;
  if (n > 1.0) n = 1.0;
  if (mShape != 1.0) n = std::pow(n, mShape);
  return mMin + n * GetRange();
}

const char* IParam::GetDisplayText(int value) const
{
  for (const auto& dt : mDisplayTexts)
    if (dt.value == value) return dt.text.c_str();
  return nullptr;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* value) const
{
  if (idx < 0 || idx >= NDisplayTexts()) return nullptr;
  if (value) *value = mDisplayTexts[static_cast<size_t>(idx)].value;
  return mDisplayTexts[static_cast<size_t>(idx)].text.c_str();
}

bool IParam::MapDisplayText(const char* text, double* value) const
{
  if (!text) return false;
  for (const auto& dt : mDisplayTexts)
  {
    // This is an exact, case-sensitive match, and when two values share a text the first entry
    // wins.
    if (dt.text == text)
    {
      if (value) *value = dt.value;
      return true;
    }
  }
  return false;
}

void IParam::GetDisplayForHost(double value, bool normalized, char* buf, int bufSize, bool withDisplayText) const
{
  if (!buf || bufSize <= 0) return;
  double v = normalized ? GetNonNormalized(value) : value;

  if (withDisplayText && std::isfinite(v))
  {
    const char* dt = GetDisplayText(DisplayTextValue(v));
    if (dt && *dt)
    {
      std::snprintf(buf, static_cast<size_t>(bufSize), "%s", dt);
      return;
    }
  }

  double shown = mNegateDisplay ? -v : v;
  if (mDisplayPrecision == 0)
  {
    // The nearest whole number, halves away from zero, as decimals round to
    // their last digit: Pan -40 that a float-keeping host hands back as
    // -39.9999976 reads "-40". Printed from the double, with no cast to an
    // integer type; -0.0 reads "0", and so does what is no number.
    double whole = std::isfinite(shown) ? std::round(shown) : 0.0;
    // -0.0 compares equal to 0.0, so this stores a positive zero. For example, -0.4 rounds to -0.0
    // and prints "0".
    if (whole == 0.0) whole = 0.0;
    std::snprintf(buf, static_cast<size_t>(bufSize), "%.0f", whole);
  }
  else
  {
    std::snprintf(buf, static_cast<size_t>(bufSize), "%.*f", mDisplayPrecision, shown);
  }
}

std::string IParam::DisplayForHost(double value, bool normalized, bool withDisplayText) const
{
  char buf[64];
  GetDisplayForHost(value, normalized, buf, sizeof(buf), withDisplayText);
  return buf;
}

const char* IParam::GetLabelForHost() const
{
  double v = Value();
  if (std::isfinite(v))
  {
    const char* dt = GetDisplayText(DisplayTextValue(v));
    // While a text such as "on" shows, no unit label goes next to it.
    if (dt && *dt) return "";
  }
  return mLabel.c_str();
}
