#pragma once
#include <atomic>
#include <climits>
#include <string>
#include <vector>

// One plug-in parameter: its declaration (type, range, step, label, value
// texts) and its current plain value. The value is read and written whole
// from any thread (host, audio, editor); everything else is set once at
// construction.
class IParam
{
public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

  static constexpr int kMaxTextLen = 32; // texts are at most 31 characters

  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitBool(const char* name, bool defaultVal, const char* label = "", const char* group = "");
  void InitEnum(const char* name, int defaultVal, int nEnums, const char* label = "", const char* group = "");
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", const char* group = "", double shape = 1.0);

  void SetDisplayText(int value, const char* text);

  // The plug-in reads this parameter as a switch (0 or 1, on from 0.5 up),
  // as it reads every bool. Its texts then follow that reading; those of
  // other parameters belong to the value truncated to a whole number. Call
  // after the parameter's Init.
  void ReadAsSwitch() { mReadAsSwitch = true; }
  // The value whose display text stands for this plain value: truncated,
  // as the plug-in reads it; beyond int's range (where no text lies) held
  // at its ends, so that the cast is always defined.
  int DisplayTextValue(double plain) const
  {
    if (mReadAsSwitch) return plain >= 0.5 ? 1 : 0;
    if (!(plain > INT_MIN - 1.0)) return INT_MIN;
    if (!(plain < INT_MAX + 1.0)) return INT_MAX;
    return static_cast<int>(plain);
  }

  // Plain value, clamped to the range. A NaN is no value and is ignored, so
  // the parameter (and everything that follows it) always holds a number.
  void Set(double value)
  {
    if (value == value) mValue.store(Clamp(value), std::memory_order_relaxed);
  }
  void SetNormalized(double normalized) { Set(GetNonNormalized(normalized)); }
  double Value() const { return mValue.load(std::memory_order_relaxed); }
  bool Bool() const { return Value() >= 0.5; }
  int Int() const { return static_cast<int>(Value()); }

  double GetNormalized() const { return GetNormalized(Value()); }
  double GetNormalized(double plain) const;
  double GetNonNormalized(double normalized) const;

  // Value text as a host sees it: the display text for DisplayTextValue(value)
  // when one exists and withDisplayText is set, else the number with the
  // display precision, rounded to it (with precision 0 the nearest whole
  // number, halves away from zero, never "-0"). Every text of a value, in
  // the host and in the editor, comes from here.
  void GetDisplayForHost(double value, bool normalized, char* buf, int bufSize,
                         bool withDisplayText = true) const;
  void GetDisplayForHost(char* buf, int bufSize, bool withDisplayText = true) const
  {
    GetDisplayForHost(Value(), false, buf, bufSize, withDisplayText);
  }
  std::string DisplayForHost(double value, bool normalized, bool withDisplayText = true) const;

  const char* GetNameForHost() const { return mName.c_str(); }
  // Empty while the current value shows a non-empty display text.
  const char* GetLabelForHost() const;
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroupForHost() const { return mGroup.c_str(); }

  // Display texts.
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  const char* GetDisplayText(int value) const; // nullptr when none
  const char* GetDisplayTextAtIdx(int idx, double* value = nullptr) const;
  bool MapDisplayText(const char* text, double* value) const;

  EParamType Type() const { return mType; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  double GetShape() const { return mShape; }
  double GetDefault() const { return mDefault; }
  double GetDefaultNormalized() const { return GetNormalized(mDefault); }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  bool GetNegateDisplay() const { return mNegateDisplay; }
  void NegateDisplay() { mNegateDisplay = true; }

  double Clamp(double v) const
  {
    if (v < mMin) return mMin;
    if (v > mMax) return mMax;
    return v;
  }

private:
  struct DisplayText
  {
    int value;
    std::string text;
  };

  void InitCommon(EParamType type, const char* name, double defaultVal, double minVal, double maxVal,
                  double step, const char* label, const char* group, double shape);

  EParamType mType = kTypeNone;
  std::string mName, mLabel, mGroup;
  double mMin = 0.0, mMax = 1.0, mStep = 1.0, mShape = 1.0, mDefault = 0.0;
  int mDisplayPrecision = 0;
  bool mNegateDisplay = false;
  bool mReadAsSwitch = false;
  std::atomic<double> mValue{0.0};
  std::vector<DisplayText> mDisplayTexts;
};
