#pragma once
// The host side of a plug-in editor on Linux: the run loop that a host offers
// its plug-ins (Steinberg::Linux::IRunLoop, handed out by the IPlugFrame), and
// a top-level X11 window into which the plug-in's view embeds its own window.
// Everything runs on the caller's thread, as in a host's UI thread.
//
// Xlib's header is not included here (its macros clash with other headers):
// the window ids are X11 XIDs, the display is Xlib's Display (struct _XDisplay).

#include "pluginterfaces/gui/iplugview.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace olhost {

// File-descriptor handlers and timers, called back from Run on the calling
// thread. Objects that are still registered when the loop goes are released.
class RunLoop : public Steinberg::Linux::IRunLoop
{
public:
  RunLoop() = default;
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  // Runs the loop for `milliseconds`, or until `done` holds (checked before
  // each round). True when `done` held.
  bool Run(int milliseconds, const std::function<bool()>& done = nullptr);

  // From now on each ready descriptor is answered `milliseconds` late, as by
  // a host whose UI thread is busy (0: at once).
  void SetLateness(int milliseconds) { mLatenessMs = milliseconds; }

  size_t EventHandlerCount() const { return mHandlers.size(); }
  size_t TimerCount() const { return mTimers.size(); }
  // The intervals of the timers registered so far, in order.
  const std::vector<Steinberg::Linux::TimerInterval>& TimerIntervals() const { return mIntervals; }

private:
  struct Handler
  {
    Steinberg::Linux::IEventHandler* handler;
    Steinberg::Linux::FileDescriptor fd;
  };
  struct Timer
  {
    Steinberg::Linux::ITimerHandler* handler;
    Steinberg::Linux::TimerInterval interval;
    int64_t due; // milliseconds on the steady clock
  };
  bool HandlerRegistered(Steinberg::Linux::IEventHandler* handler) const;
  Timer* FindTimer(Steinberg::Linux::ITimerHandler* handler);

  std::vector<Handler> mHandlers;
  std::vector<Timer> mTimers;
  std::vector<Steinberg::Linux::TimerInterval> mIntervals;
  int mLatenessMs = 0;
};

// The frame a host gives a view: it offers the run loop and accepts resize
// requests (passed on to the view's onSize, and noted).
class PlugFrame : public Steinberg::IPlugFrame
{
public:
  explicit PlugFrame(RunLoop* runLoop) : mRunLoop(runLoop) {}

  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  int ResizeRequests() const { return mResizeRequests; }

private:
  RunLoop* mRunLoop;
  int mResizeRequests = 0;
};

// Pixels read back from the X server: 8-bit RGB, rows top to bottom.
struct RgbImage
{
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A mapped top-level window on the X display named by DISPLAY, on a
// connection of its own (the plug-in opens its own connection).
class X11HostWindow
{
public:
  // Null with a reason when there is no display or no window. Returns once
  // the window is viewable (a window manager may take a moment).
  static std::unique_ptr<X11HostWindow> Open(int width, int height, const std::string& title, std::string* error);
  // The same at (x, y) on the screen, asked for as the user's choice of place.
  static std::unique_ptr<X11HostWindow> Open(int x, int y, int width, int height, const std::string& title,
                                             std::string* error);
  ~X11HostWindow();
  X11HostWindow(const X11HostWindow&) = delete;
  X11HostWindow& operator=(const X11HostWindow&) = delete;

  _XDisplay* XDisplay() const { return mDisplay; }
  unsigned long Id() const { return mWindow; }
  // What IPlugView::attached takes for kPlatformTypeX11EmbedWindowID.
  void* ParentHandle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)); }
  // The windows the plug-in made inside this one (XQueryTree).
  std::vector<unsigned long> Children() const;
  // The pixels of a viewable window (this one or one inside it), as the
  // server shows them. False when the server refuses (e.g. not viewable).
  bool Grab(unsigned long window, RgbImage* out) const;
  bool Grab(RgbImage* out) const { return Grab(mWindow, out); }
  // Destroys the window (and so every window inside it) at once, as a host
  // that closes its window before removing the plug-in's view does.
  void Destroy();

private:
  X11HostWindow() = default;
  _XDisplay* mDisplay = nullptr;
  unsigned long mWindow = 0;
};

} // namespace olhost
