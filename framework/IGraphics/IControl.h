#pragma once
// Editor controls: the IControl base and the stock controls (bitmap, switch,
// frames switch, text, caption, knob, filmstrip knob).
//
// Threads: a control's value, default and dirty flag are written by the audio
// thread (meters, automation) and by the user-interface thread (edits) and are
// read by the drawing without a lock, so each is an atomic that passes whole.
// A text control's text is written by one thread at a time (the audio thread
// for the readouts) and read by the drawing through a sequence lock: the
// writer never waits and a reader never sees a text half replaced.
// Everything else (rectangles, mouse state) belongs to the user-interface
// thread after construction.

#include "IGraphicsStructs.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class IPlugBase;
class IGraphics;

// A short text (at most kCapacity - 1 characters) shared between one writer
// and any number of readers without locking: a sequence counter around words
// that are each read and written atomically.
class SharedText
{
public:
  static constexpr int kCapacity = 32;

  SharedText() { Write(""); }
  // One writer at a time; never waits, never allocates. Longer texts are cut.
  void Write(const char* text);
  // Copies the current text into out (kCapacity bytes); retries while a write
  // is in progress, so the copy is always one whole text.
  void Read(char* out) const;
  // For the writer: whether the stored text equals text (as cut to capacity).
  bool Equals(const char* text) const;

private:
  static constexpr int kWords = kCapacity / 8;
  std::atomic<uint32_t> mSeq{0};
  std::atomic<uint64_t> mWords[kWords] = {};
};

class IControl
{
public:
  IControl(IPlugBase* plug, const IRECT& rect, int paramIdx = -1,
           IChannelBlend::EBlendMethod blend = IChannelBlend::kBlendNone);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Mouse, in editor pixels. The editor calls these on the user-interface thread.
  virtual void OnMouseDown(int x, int y, IMouseMod* mod);
  virtual void OnMouseUp(int /*x*/, int /*y*/, IMouseMod* /*mod*/) {}
  virtual void OnMouseDrag(int /*x*/, int /*y*/, int /*dX*/, int /*dY*/, IMouseMod* /*mod*/) {}
  virtual void OnMouseDblClick(int x, int y, IMouseMod* mod);
  virtual void OnMouseWheel(int /*x*/, int /*y*/, IMouseMod* /*mod*/, int /*d*/) {}

  // Draws the control; false when something could not be drawn.
  virtual bool Draw(IGraphics* graphics) = 0;
  // The area a redraw of this control may touch: its rectangle and, for
  // controls with text, the text that may stand out of it.
  virtual IRECT DrawArea(IGraphics* /*graphics*/) { return mRECT; }

  virtual bool IsHit(int x, int y) const { return mTargetRECT.Contains(x, y); }

  // Limits the value to the clamp range, marks the control for redraw and,
  // with pushParamToPlug, hands the value to the plug-in as an editor edit.
  virtual void SetDirty(bool pushParamToPlug = true);
  // A value from the plug-in (0..1): the first one also becomes the default;
  // later ones mark the control for redraw when they differ.
  virtual void SetValueFromPlug(double value);
  // A value the user typed or picked: stored and sent when it differs.
  virtual void SetValueFromUserInput(double value);

  // Text entry for the control's parameter over its rectangle (or the one
  // given); nothing without a parameter or with the prompt disabled.
  void PromptUserInput();
  void PromptUserInput(IRECT* rect);

  int ParamIdx() const { return mParamIdx; }
  double GetValue() const { return mValue.load(std::memory_order_relaxed); }
  double GetDefaultValue() const { return mDefaultValue.load(std::memory_order_relaxed); }
  const IRECT* GetRECT() const { return &mRECT; }
  const IRECT* GetTargetRECT() const { return &mTargetRECT; }
  void SetTargetArea(const IRECT& r) { mTargetRECT = r; }
  IText* GetText() { return &mText; }
  const IChannelBlend* GetBlend() const { return &mBlend; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  void SetTextEntryLength(int len) { mTextEntryLength = len; }
  void DisablePrompt(bool disable) { mDisablePrompt = disable; }
  bool IsPromptDisabled() const { return mDisablePrompt; }
  void Clamp(double lo, double hi) { mClampLo = lo; mClampHi = hi; }

  void Hide(bool hide) { mHide = hide; SetDirty(false); }
  bool IsHidden() const { return mHide; }
  void GrayOut(bool gray) { mGrayed = gray; SetDirty(false); }
  bool IsGrayed() const { return mGrayed; }

  bool IsDirty() const { return mDirty.load(std::memory_order_acquire); }
  // Takes the redraw mark (the drawing calls this once per redraw).
  bool TakeDirty() { return mDirty.exchange(false, std::memory_order_acq_rel); }
  // Marks for redraw without touching the value.
  void Redraw() { mDirty.store(true, std::memory_order_release); }

protected:
  IGraphics* GetGUI() const;
  // The parameter's display text for its current value (the display text, or
  // the number with its precision), followed by a blank and its label when asked.
  void FormParamDisplayText(char* out, int size, bool withLabel) const;
  void StoreValue(double v) { mValue.store(v, std::memory_order_relaxed); }

  IPlugBase* mPlug;
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx;
  IChannelBlend mBlend;
  IText mText;
  double mClampLo = 0.0, mClampHi = 1.0;
  bool mHide = false, mGrayed = false;
  bool mDisablePrompt = true;
  int mTextEntryLength = 7;

private:
  std::atomic<double> mValue{0.0};
  std::atomic<double> mDefaultValue{-1.0};
  std::atomic<bool> mDirty{true};
};

// Frame of an N-frame filmstrip for a value in 0..1: frame 1 to N.
int FrameForValue(double value, int nFrames);

// Shows the frame of its value; without a parameter it only displays.
class IBitmapControl : public IControl
{
public:
  IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                 IChannelBlend::EBlendMethod blend = IChannelBlend::kBlendNone);
  IBitmapControl(IPlugBase* plug, int x, int y, const IBitmap* bitmap,
                 IChannelBlend::EBlendMethod blend = IChannelBlend::kBlendNone);
  bool Draw(IGraphics* graphics) override;
  const IBitmap& GetBitmap() const { return mBitmap; }
  int CurrentFrame() const { return FrameForValue(GetValue(), mBitmap.N); }

protected:
  IBitmap mBitmap;
};

// A press (and a double click alike) steps to the next frame, wrapping to 0.
class ISwitchControl : public IBitmapControl
{
public:
  ISwitchControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                 IChannelBlend::EBlendMethod blend = IChannelBlend::kBlendNone);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
};

// Its rectangle is cut into N zones (side by side, or stacked); a press in
// zone i sets the value i / (N - 1).
class ISwitchFramesControl : public ISwitchControl
{
public:
  ISwitchFramesControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                       bool imagesAreHorizontal = false,
                       IChannelBlend::EBlendMethod blend = IChannelBlend::kBlendNone);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  const std::vector<IRECT>& Zones() const { return mZones; }

private:
  std::vector<IRECT> mZones;
};

// A text in the text style on its rectangle; it only displays.
class ITextControl : public IControl
{
public:
  ITextControl(IPlugBase* plug, const IRECT& rect, const IText* text, const char* str = "");
  // From any one thread at a time (the audio thread for the readouts): stores
  // a differing text and marks the control for redraw. No allocation, no wait.
  void SetTextFromPlug(const char* str);
  // A whole copy of the current text.
  std::string TextCopy() const;
  void GetTextCopy(char* out) const { mStr.Read(out); }

  bool Draw(IGraphics* graphics) override;
  IRECT DrawArea(IGraphics* graphics) override;

protected:
  // The text this control draws now; the caption forms its own.
  virtual void CurrentText(char* out, int size);
  SharedText mStr;

private:
  IRECT mLastInk; // where the last drawn text lay (user-interface thread)
};

// Its parameter's value as text; a press (either button) or a double click
// opens text entry for the parameter.
class ICaptionControl : public ITextControl
{
public:
  ICaptionControl(IPlugBase* plug, const IRECT& rect, int paramIdx, const IText* text, bool showParamLabel = true);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;

protected:
  void CurrentText(char* out, int size) override;

private:
  bool mShowParamLabel;
};

constexpr double DEFAULT_GEARING = 4.0;

// Drag (vertical by default, 1/gearing of the range per rectangle height,
// ten times finer with Control or Shift) and wheel.
class IKnobControl : public IControl
{
public:
  enum EDirection { kVertical, kHorizontal };
  IKnobControl(IPlugBase* plug, const IRECT& rect, int paramIdx, EDirection direction = kVertical,
               double gearing = DEFAULT_GEARING);
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override;
  bool Draw(IGraphics*) override { return true; }

protected:
  EDirection mDirection;
  double mGearing;
};

// A knob pictured as a filmstrip: draws the frame of its value.
class IKnobMultiControl : public IKnobControl
{
public:
  IKnobMultiControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                    EDirection direction = kVertical, double gearing = DEFAULT_GEARING);
  bool Draw(IGraphics* graphics) override;
  const IBitmap& GetBitmap() const { return mBitmap; }
  int CurrentFrame() const { return FrameForValue(GetValue(), mBitmap.N); }

protected:
  IBitmap mBitmap;
};
