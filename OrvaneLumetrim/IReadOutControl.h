#pragma once
// The meters' maximum readout: a text control whose text the audio thread
// writes (SetTextFromPlug, inherited: no allocation, no waiting) and whose
// press raises a flag that the audio thread takes with one atomic exchange,
// so no click is lost.
#include "IControl.h"

#include <atomic>

class IReadOutControl : public ITextControl
{
public:
  IReadOutControl(IPlugBase* plug, const IRECT& rect, const IText* text, const char* str);
  ~IReadOutControl() override;

  // Any button, any position, any modifiers: a click.
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  // The second press of a double click is a click as well.
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;

  void Click() { mClicked.store(true, std::memory_order_release); }
  // Audio thread: whether a click arrived since the last call (clears it).
  // A plain load first: the exchange, a locked instruction, runs only when a
  // click is there to take, not in every block.
  bool TakeClick()
  {
    return mClicked.load(std::memory_order_relaxed) && mClicked.exchange(false, std::memory_order_acq_rel);
  }
  bool ClickPending() const { return mClicked.load(std::memory_order_acquire); }

private:
  std::atomic<bool> mClicked{false};
};
