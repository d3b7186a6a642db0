#pragma once
// The Linux editor window: an X11 child window of the host's window, drawn
// from the editor's picture, with mouse and key events and a redraw timer,
// all driven by the host's run loop (no thread of its own). The window has a
// display connection of its own, whose X errors it keeps to itself; closing
// it destroys the window only. Xlib's process-wide error handler is the
// host's and is never touched.
#include "IGraphics.h"

#include <memory>

class IGraphicsLinux : public IGraphics
{
public:
  IGraphicsLinux(IPlugBase* plug, int width, int height, int frameRate = 0);
  ~IGraphicsLinux() override;

  // parent: the host's X11 window id; platformContext: the host's
  // Steinberg::Linux::IRunLoop*, of which the window keeps a reference until
  // it has unregistered from it on closing. Fails without either.
  bool OpenWindow(void* parent, void* platformContext) override;
  void CloseWindow() override;
  bool WindowIsOpen() const override;

  // The child window's X11 id (0 while closed).
  unsigned long WindowId() const;
  // The window's own display connection (a Display*; null while closed).
  void* XDisplayHandle() const;
  // What the run loop calls: pending X events, and the redraw tick.
  void OnXEvents();
  void OnTimer();

protected:
  void OnEntryClosed() override;

private:
  struct Impl;
  void Service();
  void HandleEvent(void* xevent);
  void Blit(const IRECT& area);
  // The host destroyed its window, and the editor's with it: no more drawing
  // or requests on that window; CloseWindow still tidies up the rest.
  void WindowGone();
  // Key presses are the window's only while its text entry or menu is open:
  // it then takes the X input focus, and hands it back when they close.
  void SyncKeys();
  // Takes the X input focus for the entry unless the user went elsewhere
  // since the input that opened it; true when the window has it.
  bool TakeFocus();
  // Sets the X input focus at the given X time, noting the request as the
  // editor's own.
  void RequestFocus(unsigned long window, unsigned long time);
  // A focus event that the editor's own request caused (by its serial).
  bool OwnFocusChange(unsigned long serial) const;
  unsigned long FocusNow() const;
  // The window lies in the same top-level window as the editor's.
  bool InHostsTopLevel(unsigned long window) const;
  // A press on the window is on its way: queued, or its button held over
  // the window while a window manager has it.
  bool PressUnderway();
  // The focus lent for a press that never came is lost.
  void SettleLentFocus();
  std::unique_ptr<Impl> mImpl;
};
