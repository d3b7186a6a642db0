/*
 * Readout mouse handlers: each single or double press only raises the click flag, which the audio
 * thread later takes and clears.
 */
#include "IReadOutControl.h"

IReadOutControl::IReadOutControl(IPlugBase* plug, const IRECT& rect, const IText* text, const char* str)
  : ITextControl(plug, rect, text, str)
{
}

IReadOutControl::~IReadOutControl() = default;

void IReadOutControl::OnMouseDown(int, int, IMouseMod*)
{
  Click();
}

void IReadOutControl::OnMouseDblClick(int, int, IMouseMod*)
{
  Click();
}
