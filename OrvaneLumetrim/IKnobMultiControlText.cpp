/*
 * Draws a filmstrip knob frame and then its parameter text in a rectangle that the constructor
 * sets from the placement, the frame size and the text size. Draw records where its text landed,
 * and DrawArea joins that with the control and the new text's bounds, so the area covers the text
 * both before and after a change.
 */
#include "IKnobMultiControlText.h"
#include "IGraphics.h"
#include "IPlugBase.h"
#include "Platform.h"

#include <cstdio>

// The macOS build keeps a fixed text band across the middle of the knob; the
// others fit the text rectangle to the text at every draw.
static constexpr bool kFixedTextBand = (kPlatform == Platform::Mac);

IKnobMultiControlText::IKnobMultiControlText(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                                             const IText* text, bool showParamLabel, int textPlacement, int offset)
  : IKnobMultiControl(plug, x, y, paramIdx, bitmap), mShowParamLabel(showParamLabel)
{
  if (text) mText = *text;
  mDisablePrompt = false;
  // Saved before the placements widen mTargetRECT, so the bitmap still draws at the knob's own
  // rectangle.
  mImgRECT = mRECT;

  const int fw = mBitmap.FrameWidth(), fh = mBitmap.FrameHeight();
  const int s = mText.mSize;
  const int th = s + 4;
  const int o = offset;
  // One text line is the font size plus 4, and ct centres it on the knob: frame height 60, size 12
  // and offset 0 give th 16 and ct = y + 24.
  const int ct = y + fh / 2 - th / 2 + 2 + o;

  switch (textPlacement)
  {
    case 0:
      mTextRECT = IRECT(x, y + fh + 4 + o, x + fw, y + fh + 4 + o + th);
      // A placement outside the knob stretches the clickable target to the text's side; the
      // centred one needs none.
      mTargetRECT.B = mTextRECT.B;
      break;
    case 1:
      mTextRECT = IRECT(x, y - th - 4, x + fw, y);
      mTargetRECT.T = mTextRECT.T;
      break;
    case 2:
      if (kFixedTextBand)
        mTextRECT = IRECT(static_cast<int>(x + 0.2 * fw), ct, static_cast<int>(x + 0.8 * fw), ct + th);
      else
        mTextRECT = IRECT(x, ct, x + fw, ct + th);
      break;
    case 3:
      mTextRECT = IRECT(x - fw, ct, x, ct + th);
      mTargetRECT.L = mTextRECT.L;
      break;
    case 4:
      // The right edge follows the font size, not the frame width: size 12 ends it at x + 74.
      mTextRECT = IRECT(x + fw + 2, ct, x + 6 * s + 2, ct + th);
      mTargetRECT.R = mTextRECT.R;
      break;
    case 5:
      mTextRECT = IRECT(x + fw - 4, y + fh - th, x + 6 * s - 4, y + fh);
      mTargetRECT.R = mTextRECT.R;
      break;
    default:
      mTextRECT = IRECT();
      break;
  }
}

IKnobMultiControlText::~IKnobMultiControlText() = default;

void IKnobMultiControlText::FormValueText(char* out, int size) const
{
  FormParamDisplayText(out, size, mShowParamLabel);
}

std::string IKnobMultiControlText::FormValueText() const
{
  char buf[IParam::kMaxTextLen * 3];
  FormValueText(buf, sizeof(buf));
  return buf;
}

bool IKnobMultiControlText::Draw(IGraphics* graphics)
{
  graphics->DrawBitmap(&mBitmap, &mImgRECT, CurrentFrame(), &mBlend);

  char buf[IParam::kMaxTextLen * 3];
  FormValueText(buf, sizeof(buf));
  mStr.assign(buf); // keeps its storage from draw to draw

  IRECT band = mTextRECT;
  // On the fixed-band build r is a copy, so mTextRECT keeps its band; elsewhere mTextRECT itself
  // is refitted and cut to one line.
  IRECT& r = kFixedTextBand ? band : mTextRECT;
  graphics->DrawIText(&mText, buf, &r, true);
  r.B = r.T + mText.mSize + 4;
  mLastInk = graphics->TextBounds(&mText, buf, r);
  return graphics->DrawIText(&mText, buf, &r);
}

IRECT IKnobMultiControlText::DrawArea(IGraphics* graphics)
{
  char buf[IParam::kMaxTextLen * 3];
  FormValueText(buf, sizeof(buf));
  IRECT r = mTextRECT;
  graphics->DrawIText(&mText, buf, &r, true);
  r.B = r.T + mText.mSize + 4;
  return mRECT.Union(mLastInk).Union(graphics->TextBounds(&mText, buf, r));
}

void IKnobMultiControlText::OnMouseDown(int x, int y, IMouseMod* mod)
{
  if (!mTextRECT.Empty() && mTextRECT.Contains(x, y))
  {
    PromptUserInput(&mTextRECT);
    return;
  }
  // Not on the text: the value goes to the plug-in unchanged, as an edit.
  OnMouseDrag(x, y, 0, 0, mod);
}

void IKnobMultiControlText::OnMouseDblClick(int, int, IMouseMod*)
{
  const double def = GetDefaultValue();
  if (def < 0.0) return;
  StoreValue(def);
  SetDirty(true);
}
