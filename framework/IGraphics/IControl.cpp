/*
 * Base and stock controls of the editor. IControl keeps a value clamped to mClampLo..mClampHi,
 * redraws on change and pushes edits to its parameter through SetParameterFromGUI, while the
 * plug-in pushes values back through SetValueFromPlug. The value-changing mouse handlers store a
 * new value and then call SetDirty, which clamps, redraws and notifies. FrameForValue maps a value
 * to a 1-based bitmap frame. Text controls keep their string in SharedText, a sequence-counter
 * buffer that lets one thread write while another reads a consistent copy.
 */
#include "IControl.h"
#include "IGraphics.h"
#include "IPlugBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

// ---------------------------------------------------------------- SharedText

void SharedText::Write(const char* text)
{
  // The text is truncated to kCapacity - 1 characters and zero-padded, so the last byte is always
  // a terminator.
  char buf[kCapacity] = {};
  if (text) std::strncpy(buf, text, kCapacity - 1);
  uint64_t words[kWords];
  std::memcpy(words, buf, sizeof(words));

  // The counter turns odd while the words change and even again afterwards, for example 4 → 5 → 6;
  // readers retry across an odd value or any change.
  const uint32_t s = mSeq.load(std::memory_order_relaxed);
  mSeq.store(s + 1, std::memory_order_relaxed);
  // Each word is a release store: a reader that sees any new word also sees
  // the odd counter stored before it and retries.
  for (int i = 0; i < kWords; ++i) mWords[i].store(words[i], std::memory_order_release);
  // This release store publishes all the words before the even counter.
  mSeq.store(s + 2, std::memory_order_release);
}

void SharedText::Read(char* out) const
{
  uint64_t words[kWords];
  for (;;)
  {
    // An odd count means a write is in progress, so the reader yields and tries again.
    const uint32_t s1 = mSeq.load(std::memory_order_acquire);
    if (s1 & 1u)
    {
      std::this_thread::yield();
      continue;
    }
    for (int i = 0; i < kWords; ++i) words[i] = mWords[i].load(std::memory_order_acquire);
    const uint32_t s2 = mSeq.load(std::memory_order_acquire);
    // An unchanged even count means no write overlapped the copy.
    if (s1 == s2) break;
  }
  std::memcpy(out, words, sizeof(words));
  // The terminator is set again in case the copied words end without one.
  out[kCapacity - 1] = '\0';
}

bool SharedText::Equals(const char* text) const
{
  // The candidate is padded exactly as Write pads it, so equal text gives equal words; the stored
  // words are read without the sequence counter.
  char buf[kCapacity] = {};
  if (text) std::strncpy(buf, text, kCapacity - 1);
  uint64_t words[kWords];
  std::memcpy(words, buf, sizeof(words));
  for (int i = 0; i < kWords; ++i)
    if (mWords[i].load(std::memory_order_relaxed) != words[i]) return false;
  return true;
}

// ---------------------------------------------------------------- IControl

int FrameForValue(double value, int nFrames)
{
  // Fewer than two frames, or a NaN value, give frame 1; frames are numbered from 1.
  if (nFrames < 2 || !(value == value)) return 1;
  // Rounds to the nearest frame: with 5 frames, value 0.6 gives 4 × 0.6 + 0.5 = 2.9, which is
  // frame 3, and value 1 gives 4.5, which is frame 5.
  const double f = static_cast<double>(nFrames - 1) * value + 0.5;
  if (f < 0.0) return 1;
  // Large values are capped here, before the int cast.
  if (f >= static_cast<double>(nFrames - 1)) return nFrames;
  const int frame = static_cast<int>(f) + 1;
  return frame < 1 ? 1 : (frame > nFrames ? nFrames : frame);
}

// The target rectangle starts out equal to the drawn one, and the blend weight is 1.
IControl::IControl(IPlugBase* plug, const IRECT& rect, int paramIdx, IChannelBlend::EBlendMethod blend)
  : mPlug(plug), mRECT(rect), mTargetRECT(rect), mParamIdx(paramIdx), mBlend(blend, 1.0f)
{
}

IGraphics* IControl::GetGUI() const
{
  return mPlug ? mPlug->GetGUI() : nullptr;
}

void IControl::OnMouseDown(int, int, IMouseMod* mod)
{
  // Only a right click opens the entry prompt in the base control.
  if (mod && mod->R) PromptUserInput();
}

void IControl::OnMouseDblClick(int, int, IMouseMod*)
{
  PromptUserInput();
}

void IControl::SetDirty(bool pushParamToPlug)
{
  // A NaN fails both comparisons, so it passes the clamps and is replaced with mClampLo below.
  double v = GetValue();
  if (v < mClampLo) v = mClampLo;
  if (v > mClampHi) v = mClampHi;
  if (!(v == v)) v = mClampLo;
  StoreValue(v);
  Redraw();
  // Only a control bound to a parameter informs the plug-in, and then it calls UpdatePeers on the
  // GUI.
  if (pushParamToPlug && mPlug && mParamIdx >= 0)
  {
    mPlug->SetParameterFromGUI(mParamIdx, v);
    if (IGraphics* g = GetGUI()) g->UpdatePeers(this);
  }
}

void IControl::SetValueFromPlug(double value)
{
  if (value < mClampLo) value = mClampLo;
  if (value > mClampHi) value = mClampHi;
  // A NaN from the plug-in is dropped, and the control keeps its value.
  if (!(value == value)) return;
  // A negative default means none has been taken yet, so the first value from the plug-in becomes
  // the default and is drawn. Later values cause a redraw only when they differ.
  if (GetDefaultValue() < 0.0)
  {
    mDefaultValue.store(value, std::memory_order_relaxed);
    StoreValue(value);
    Redraw();
  }
  else if (GetValue() != value)
  {
    StoreValue(value);
    Redraw();
  }
}

void IControl::SetValueFromUserInput(double value)
{
  // An unchanged value causes no redraw and no call into the plug-in.
  if (GetValue() != value)
  {
    StoreValue(value);
    SetDirty(true);
  }
}

void IControl::PromptUserInput()
{
  // The prompt is shown over a copy of the control's rectangle.
  IRECT r = mRECT;
  PromptUserInput(&r);
}

void IControl::PromptUserInput(IRECT* rect)
{
  // A control without a parameter, with prompting disabled or without a plug-in does nothing.
  if (mParamIdx < 0 || mDisablePrompt || !mPlug) return;
  IGraphics* g = GetGUI();
  IParam* param = mPlug->GetParam(mParamIdx);
  if (!g || !param) return;
  g->PromptUserInput(this, param, rect ? rect : &mRECT);
  Redraw();
}

// ---------------------------------------------------------------- bitmap controls

IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                               IChannelBlend::EBlendMethod blend)
  : IControl(plug,
             IRECT(x, y, x + (bitmap ? bitmap->FrameWidth() : 0), y + (bitmap ? bitmap->FrameHeight() : 0)),
             paramIdx, blend),
    mBitmap(bitmap ? *bitmap : IBitmap())
{
}

// This constructor binds no parameter (index -1), so the control neither prompts nor pushes a
// value to the plug-in.
IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, const IBitmap* bitmap,
                               IChannelBlend::EBlendMethod blend)
  : IBitmapControl(plug, x, y, -1, bitmap, blend)
{
}

bool IBitmapControl::Draw(IGraphics* graphics)
{
  // DrawBitmap receives a copy of the rectangle.
  IRECT r = mRECT;
  return graphics->DrawBitmap(&mBitmap, &r, CurrentFrame(), &mBlend);
}

ISwitchControl::ISwitchControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                               IChannelBlend::EBlendMethod blend)
  : IBitmapControl(plug, x, y, paramIdx, bitmap, blend)
{
}

void ISwitchControl::OnMouseDown(int, int, IMouseMod*)
{
  double v = GetValue();
  // Each click advances one frame; with 3 frames the value goes 0 → 0.5 → 1 and then wraps to 0. A
  // one-frame bitmap steps by 1.
  v += (mBitmap.N > 1) ? 1.0 / static_cast<double>(mBitmap.N - 1) : 1.0;
  // The 0.001 margin keeps a last step that sums to slightly above 1 from wrapping early.
  if (v > 1.001) v = 0.0;
  StoreValue(v);
  SetDirty(true);
}

void ISwitchControl::OnMouseDblClick(int x, int y, IMouseMod* mod)
{
  // A double click counts as one more click, so fast clicking keeps advancing.
  OnMouseDown(x, y, mod);
}

ISwitchFramesControl::ISwitchFramesControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                                           bool imagesAreHorizontal, IChannelBlend::EBlendMethod blend)
  : ISwitchControl(plug, x, y, paramIdx, bitmap, blend)
{
  // The area is split into one equal zone per frame along the frames' direction; for example,
  // width 100 with 3 frames at L = 0 gives 0–33, 33–66 and 66–99.
  const int n = mBitmap.N;
  if (imagesAreHorizontal)
  {
    const double w = static_cast<double>(mRECT.W()) / n;
    for (int i = 0; i < n; ++i)
    {
      const int l = mRECT.L + static_cast<int>(std::floor(i * w));
      mZones.emplace_back(l, mRECT.T, static_cast<int>(l + w), mRECT.B);
    }
  }
  else
  {
    const double h = static_cast<double>(mRECT.H()) / n;
    for (int i = 0; i < n; ++i)
    {
      const int t = mRECT.T + static_cast<int>(std::floor(i * h));
      mZones.emplace_back(mRECT.L, t, mRECT.R, static_cast<int>(t + h));
    }
  }
}

void ISwitchFramesControl::OnMouseDown(int x, int y, IMouseMod*)
{
  const int n = static_cast<int>(mZones.size());
  for (int i = 0; i < n; ++i)
  {
    if (mZones[static_cast<size_t>(i)].Contains(x, y))
    {
      // Zone i sets the value i / (n - 1), so three zones set 0, 0.5 and 1; a single zone sets 0.
      StoreValue(n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0);
      SetDirty(true);
      // The first zone that contains the point wins; a click outside all of them changes nothing.
      return;
    }
  }
}

// ---------------------------------------------------------------- text controls

ITextControl::ITextControl(IPlugBase* plug, const IRECT& rect, const IText* text, const char* str)
  : IControl(plug, rect)
{
  if (text) mText = *text;
  // A null string is stored as empty.
  mStr.Write(str ? str : "");
}

void ITextControl::SetTextFromPlug(const char* str)
{
  // Unchanged text skips the write and the redraw.
  if (mStr.Equals(str ? str : "")) return;
  mStr.Write(str ? str : "");
  Redraw();
}

std::string ITextControl::TextCopy() const
{
  char buf[SharedText::kCapacity];
  // Read returns a copy that no write overlapped.
  mStr.Read(buf);
  return buf;
}

void ITextControl::CurrentText(char* out, int size)
{
  char buf[SharedText::kCapacity];
  mStr.Read(buf);
  // The text is truncated to size - 1 characters.
  std::snprintf(out, static_cast<size_t>(size), "%s", buf);
}

bool ITextControl::Draw(IGraphics* graphics)
{
  char buf[128];
  CurrentText(buf, sizeof(buf));
  // The ink bounds are recorded even for empty text, so DrawArea can still cover what the previous
  // text painted.
  mLastInk = graphics->TextBounds(&mText, buf, mRECT);
  if (!buf[0]) return true;
  IRECT r = mRECT;
  return graphics->DrawIText(&mText, buf, &r);
}

IRECT ITextControl::DrawArea(IGraphics* graphics)
{
  char buf[128];
  CurrentText(buf, sizeof(buf));
  // The union covers the old ink and the new text bounds, so text that shrinks or grows is fully
  // repainted.
  return mRECT.Union(mLastInk).Union(graphics->TextBounds(&mText, buf, mRECT));
}

ICaptionControl::ICaptionControl(IPlugBase* plug, const IRECT& rect, int paramIdx, const IText* text,
                                 bool showParamLabel)
  : ITextControl(plug, rect, text, ""), mShowParamLabel(showParamLabel)
{
  // Set after the base constructor, which binds no parameter; prompting is enabled for captions.
  mParamIdx = paramIdx;
  mDisablePrompt = false;
}

void IControl::FormParamDisplayText(char* out, int size, bool withLabel) const
{
  // The output is "value label" when withLabel is set, otherwise just the value; without a
  // parameter it stays empty.
  out[0] = '\0';
  const IParam* param = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!param) return;
  char value[IParam::kMaxTextLen * 2];
  param->GetDisplayForHost(value, sizeof(value), true);
  if (withLabel)
    std::snprintf(out, static_cast<size_t>(size), "%s %s", value, param->GetLabelForHost());
  else
    std::snprintf(out, static_cast<size_t>(size), "%s", value);
}

void ICaptionControl::CurrentText(char* out, int size)
{
  // A caption ignores the stored string and formats the parameter's current display each time.
  FormParamDisplayText(out, size, mShowParamLabel);
}

void ICaptionControl::OnMouseDown(int, int, IMouseMod* mod)
{
  // A left or right click, or a call with no modifier info, opens the prompt.
  if (!mod || mod->L || mod->R) PromptUserInput();
}

void ICaptionControl::OnMouseDblClick(int, int, IMouseMod*)
{
  PromptUserInput();
}

// ---------------------------------------------------------------- knobs

IKnobControl::IKnobControl(IPlugBase* plug, const IRECT& rect, int paramIdx, EDirection direction, double gearing)
  : IControl(plug, rect, paramIdx), mDirection(direction), mGearing(gearing)
{
}

void IKnobControl::OnMouseDrag(int, int, int dX, int dY, IMouseMod* mod)
{
  double gearing = mGearing;
  // Ctrl or Shift multiplies the gearing by 10, which makes the drag ten times finer.
  if (mod && (mod->C || mod->S)) gearing *= 10.0;
  double v = GetValue();
  if (mDirection == kVertical)
  {
    // Top minus bottom is negative, so dragging up raises the value: with T = 0, B = 100 and
    // gearing 4, dY = -10 adds -10 / -100 / 4 = 0.025.
    const int span = mTargetRECT.T - mTargetRECT.B;
    // A zero-size target leaves the value unchanged.
    if (span != 0) v += static_cast<double>(dY) / static_cast<double>(span) / gearing;
  }
  else
  {
    const int span = mTargetRECT.R - mTargetRECT.L;
    if (span != 0) v += static_cast<double>(dX) / static_cast<double>(span) / gearing;
  }
  StoreValue(v);
  SetDirty(true);
}

void IKnobControl::OnMouseWheel(int, int, IMouseMod* mod, int d)
{
  // Each wheel notch moves the value by 0.01, or by 0.001 with Ctrl or Shift; SetDirty then clamps
  // the result.
  const double step = (mod && (mod->C || mod->S)) ? 0.001 : 0.01;
  StoreValue(GetValue() + d * step);
  SetDirty(true);
}

// The rectangle is one frame of the bitmap; a null bitmap gives an empty rectangle.
IKnobMultiControl::IKnobMultiControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                                     EDirection direction, double gearing)
  : IKnobControl(plug,
                 IRECT(x, y, x + (bitmap ? bitmap->FrameWidth() : 0), y + (bitmap ? bitmap->FrameHeight() : 0)),
                 paramIdx, direction, gearing),
    mBitmap(bitmap ? *bitmap : IBitmap())
{
}

bool IKnobMultiControl::Draw(IGraphics* graphics)
{
  IRECT r = mRECT;
  // DrawBitmap receives a copy of the rectangle and the frame for the current value.
  return graphics->DrawBitmap(&mBitmap, &r, CurrentFrame(), &mBlend);
}
