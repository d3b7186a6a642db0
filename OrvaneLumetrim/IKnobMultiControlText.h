#pragma once
// A filmstrip knob that also writes its parameter's value (and label) as
// text beside, over or below the knob. A press on the text opens text entry,
// a press elsewhere sends the unchanged value as an edit, a double click
// restores the default the knob got when the editor was attached.
#include "IControl.h"

#include <string>

class IKnobMultiControlText : public IKnobMultiControl
{
public:
  // textPlacement: 0 below, 1 above, 2 centred over, 3 left of, 4 right of,
  // 5 at the lower right of the knob; other values give no text rectangle.
  // offset moves the text down in placements 0, 2, 3 and 4.
  IKnobMultiControlText(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap, const IText* text,
                        bool showParamLabel = true, int textPlacement = 2, int offset = 0);
  ~IKnobMultiControlText() override;

  bool Draw(IGraphics* graphics) override;
  IRECT DrawArea(IGraphics* graphics) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;

  const IRECT& GetTextRECT() const { return mTextRECT; }
  const IRECT& GetImageRECT() const { return mImgRECT; }
  // The text formed at the last draw.
  const std::string& GetValueText() const { return mStr; }
  // The text the knob shows for its parameter's current value.
  std::string FormValueText() const;

private:
  void FormValueText(char* out, int size) const;

  IRECT mTextRECT;
  IRECT mImgRECT;
  std::string mStr;
  bool mShowParamLabel;
  IRECT mLastInk;
};
