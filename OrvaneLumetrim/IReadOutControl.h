#pragma once
// Placeholder readout; the editor's object model gives it its text control base.
#include "IGraphics.h"
#include <atomic>
#include <string>

class IReadOutControl : public IControl
{
public:
  bool TakeClick() { return mClicked.exchange(false); }
  void Click() { mClicked.store(true); }
  void SetTextFromPlug(const char* text) { mText = text; }
  std::string TextCopy() const { return mText; }

private:
  std::atomic<bool> mClicked{false};
  std::string mText;
};
