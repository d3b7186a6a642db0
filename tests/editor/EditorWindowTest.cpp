// The Linux editor window on a real X server (a private Xvfb): a host-side
// parent window, the editor attached with a run loop that the test drives,
// synthetic input through XTest, and screenshots of the window.
#include "EditorFixture.h"
#include "IGraphicsLinux.h"
#include "XvfbServer.h"
#include "../RepeatingThread.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, ...) clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace Steinberg;

namespace {

// The host's run loop as the test drives it: file descriptors and timers,
// called back on the test's own thread.
class TestRunLoop : public Linux::IRunLoop
{
public:
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* h, Linux::FileDescriptor fd) override
  {
    h->addRef();
    mHandlers.push_back({h, fd});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* h) override
  {
    for (auto it = mHandlers.begin(); it != mHandlers.end(); ++it)
      if (it->first == h)
      {
        mHandlers.erase(it);
        h->release();
        return kResultOk;
      }
    return kInvalidArgument;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override
  {
    h->addRef();
    mTimers.push_back({h, ms, Now() + static_cast<long>(ms)});
    intervals.push_back(ms);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* h) override
  {
    for (auto it = mTimers.begin(); it != mTimers.end(); ++it)
      if (it->h == h)
      {
        mTimers.erase(it);
        h->release();
        return kResultOk;
      }
    return kInvalidArgument;
  }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  // Runs the loop for ms milliseconds, or until done() holds.
  void Pump(int ms, const std::function<bool()>& done = nullptr)
  {
    const long end = Now() + ms;
    while (Now() < end)
    {
      if (done && done()) return;
      long next = end;
      for (const auto& t : mTimers) next = std::min(next, t.due);
      std::vector<pollfd> fds;
      for (const auto& h : mHandlers) fds.push_back({h.second, POLLIN, 0});
      const int timeout = static_cast<int>(std::max(0L, std::min(next - Now(), 10L)));
      if (poll(fds.data(), fds.size(), timeout) > 0)
      {
        auto handlers = mHandlers;
        for (size_t i = 0; i < fds.size() && i < handlers.size(); ++i)
          if ((fds[i].revents & POLLIN) && Registered(handlers[i].first)) handlers[i].first->onFDIsSet(handlers[i].second);
      }
      auto timers = mTimers;
      for (auto& t : timers)
      {
        if (Now() < t.due) continue;
        for (auto& mine : mTimers)
          if (mine.h == t.h) mine.due = Now() + static_cast<long>(mine.ms);
        t.h->onTimer();
      }
    }
  }
  size_t NHandlers() const { return mHandlers.size(); }
  size_t NTimers() const { return mTimers.size(); }
  std::vector<Linux::TimerInterval> intervals;

private:
  struct Timer
  {
    Linux::ITimerHandler* h;
    Linux::TimerInterval ms;
    long due;
  };
  static long Now()
  {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
  }
  bool Registered(Linux::IEventHandler* h) const
  {
    for (const auto& x : mHandlers)
      if (x.first == h) return true;
    return false;
  }
  std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> mHandlers;
  std::vector<Timer> mTimers;
};

int OpenFileCount()
{
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd"))
  {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class EditorWindow : public ::testing::Test
{
protected:
  void SetUp() override
  {
    IGraphics::SetResourceSearchPath(OL_IMAGE_DIR);
    host = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr) << "no X server";
    parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 300, 560, 0, 0, 0);
    XMapWindow(host, parent);
    XSync(host, False);
    plug = std::make_unique<SpyPlug>();
    g = static_cast<IGraphicsLinux*>(plug->GetGUI());
  }
  void TearDown() override
  {
    if (g) g->CloseWindow();
    plug.reset();
    if (host)
    {
      XDestroyWindow(host, parent);
      XCloseDisplay(host);
    }
  }
  // Opens the editor and runs the loop until its first picture is on screen.
  bool Open()
  {
    if (!g->OpenWindow(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), &loop)) return false;
    ScreenDiff();
    return true;
  }
  // Runs the loop until the window shows exactly the offscreen snapshot, for
  // at most kWaitMs; the largest channel difference then (0: the same).
  int ScreenDiff()
  {
    int diff = -1;
    loop.Pump(kWaitMs, [&] {
      diff = MaxDiff(Screenshot(), Snapshot(), IRECT(0, 0, 264, 513));
      return diff == 0;
    });
    return diff;
  }
  // The window's pixels as the X server shows them.
  Picture Screenshot()
  {
    XSync(host, False);
    XImage* img = XGetImage(host, g->WindowId(), 0, 0, 264, 513, AllPlanes, ZPixmap);
    Picture p;
    if (!img) return p;
    p.w = 264;
    p.h = 513;
    p.px.resize(264 * 513);
    for (int y = 0; y < 513; ++y)
      for (int x = 0; x < 264; ++x)
      {
        const unsigned long v = XGetPixel(img, x, y);
        p.At(x, y) = {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
      }
    XDestroyImage(img);
    return p;
  }
  Picture Snapshot()
  {
    cairo_surface_t* s = g->RenderSnapshot();
    Picture p = FromSurface(s);
    cairo_surface_destroy(s);
    return p;
  }
  // A click of button 1 at editor pixel (x, y), through the X server.
  void XClick(int x, int y)
  {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(host, g->WindowId(), DefaultRootWindow(host), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(host, DefaultScreen(host), rx, ry, CurrentTime);
    XTestFakeButtonEvent(host, 1, True, CurrentTime);
    XTestFakeButtonEvent(host, 1, False, CurrentTime);
    XFlush(host);
  }
  void XKey(KeySym sym)
  {
    const KeyCode code = XKeysymToKeycode(host, sym);
    XTestFakeKeyEvent(host, code, True, CurrentTime);
    XTestFakeKeyEvent(host, code, False, CurrentTime);
    XFlush(host);
  }

  // How long a test waits for what it expects: generous, since CI machines
  // are loaded; conditions end the wait as soon as they hold.
  static constexpr int kWaitMs = 5000;
  Display* host = nullptr;
  Window parent = 0;
  TestRunLoop loop;
  std::unique_ptr<SpyPlug> plug;
  IGraphicsLinux* g = nullptr;
};

TEST_F(EditorWindow, OpensAChildWindowDrivenByTheRunLoop)
{
  ASSERT_TRUE(Open());
  EXPECT_TRUE(g->WindowIsOpen());
  EXPECT_EQ(loop.NHandlers(), 1u);
  ASSERT_EQ(loop.NTimers(), 1u);
  EXPECT_EQ(loop.intervals.back(), 33u); // 30 redraws a second

  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(host, g->WindowId(), &attrs));
  EXPECT_EQ(attrs.width, 264);
  EXPECT_EQ(attrs.height, 513);
  EXPECT_EQ(attrs.map_state, IsViewable);
  Window root, par, *children = nullptr;
  unsigned n = 0;
  XQueryTree(host, g->WindowId(), &root, &par, &children, &n);
  if (children) XFree(children);
  EXPECT_EQ(par, parent);
  XSizeHints hints;
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(host, g->WindowId(), &hints, &supplied));
  EXPECT_EQ(hints.min_width, 264);
  EXPECT_EQ(hints.max_width, 264);
  EXPECT_EQ(hints.min_height, 513);
  EXPECT_EQ(hints.max_height, 513);

  // The window shows exactly the offscreen snapshot.
  EXPECT_EQ(ScreenDiff(), 0);

  g->CloseWindow();
  EXPECT_FALSE(g->WindowIsOpen());
  EXPECT_EQ(loop.NHandlers(), 0u);
  EXPECT_EQ(loop.NTimers(), 0u);
}

TEST_F(EditorWindow, ClickOnTheDcSwitchReachesTheHost)
{
  ASSERT_TRUE(Open());
  plug->events.clear();
  XClick(120, 20);
  loop.Pump(kWaitMs, [&] { return plug->GetParam(kDcBlock)->Value() == 1.0 && !plug->events.empty() &&
                               plug->events.back().kind == HostEvent::kEnd; });
  EXPECT_EQ(plug->GetParam(kDcBlock)->Value(), 1.0);
  ASSERT_GE(plug->events.size(), 3u);
  EXPECT_EQ(plug->events.front().kind, HostEvent::kBegin);
  EXPECT_EQ(plug->events.back().kind, HostEvent::kEnd);
  EXPECT_EQ(ScreenDiff(), 0);
  EXPECT_EQ(static_cast<IBitmapControl*>(g->GetControl(1))->CurrentFrame(), 2);

  // A host change shows on a following tick.
  HostSet(plug.get(), kLimit, 1.0);
  EXPECT_EQ(ScreenDiff(), 0);
}

TEST_F(EditorWindow, EventsAlreadyInXlibsQueueAreTakenOnTheNextTick)
{
  // Xlib reads events into its own queue while it waits to write a picture to
  // a busy server; the connection's descriptor then stays quiet. A press and
  // release held that way must still reach the host, at the latest on the
  // next redraw tick.
  ASSERT_TRUE(Open());
  plug->events.clear();
  Display* d = static_cast<Display*>(g->XDisplayHandle());
  ASSERT_NE(d, nullptr);
  XEvent press{};
  press.xbutton.type = ButtonPress;
  press.xbutton.display = d;
  press.xbutton.window = g->WindowId();
  press.xbutton.x = 120;
  press.xbutton.y = 20;
  press.xbutton.button = Button1;
  press.xbutton.same_screen = True;
  press.xbutton.time = 100000;
  XEvent release = press;
  release.xbutton.type = ButtonRelease;
  release.xbutton.time = 100050;
  XPutBackEvent(d, &release); // put back at the head: the press ends up first
  XPutBackEvent(d, &press);

  loop.Pump(kWaitMs, [&] { return !plug->events.empty() && plug->events.back().kind == HostEvent::kEnd; });
  EXPECT_EQ(plug->GetParam(kDcBlock)->Value(), 1.0);
  ASSERT_GE(plug->events.size(), 3u);
  EXPECT_EQ(plug->events.front().kind, HostEvent::kBegin);
  EXPECT_EQ(plug->events.back().kind, HostEvent::kEnd);
}

TEST_F(EditorWindow, TextEntryTakesTypedKeys)
{
  ASSERT_TRUE(Open());
  XClick(168, 269);
  loop.Pump(kWaitMs, [&] { return g->TextEntryActive(); });
  ASSERT_TRUE(g->TextEntryActive());
  loop.Pump(100);
  XKey(XK_1);
  XKey(XK_2);
  loop.Pump(kWaitMs, [&] { return g->TextEntryText() == "12"; });
  EXPECT_EQ(g->TextEntryText(), "12");
  // The field shows on screen.
  EXPECT_EQ(ScreenDiff(), 0);
  XKey(XK_Return);
  loop.Pump(kWaitMs, [&] { return !g->TextEntryActive(); });
  EXPECT_DOUBLE_EQ(plug->GetParam(kGainLevel)->Value(), 12.0);
}

TEST_F(EditorWindow, RefusesWithoutParentOrRunLoop)
{
  EXPECT_FALSE(g->OpenWindow(nullptr, &loop));
  EXPECT_FALSE(g->OpenWindow(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), nullptr));
  // An id that names no window fails the open and leaves the host running.
  EXPECT_FALSE(g->OpenWindow(reinterpret_cast<void*>(static_cast<uintptr_t>(0x7ffffff0)), &loop));
  EXPECT_FALSE(g->WindowIsOpen());
  EXPECT_EQ(loop.NHandlers(), 0u);
  EXPECT_EQ(loop.NTimers(), 0u);
}

TEST_F(EditorWindow, OpenAndCloseRepeatedlyWhileAudioRuns)
{
  PrepareAudio(plug.get(), 48000, 256);
  plug->recordParamChanges = false;
  const int filesBefore = OpenFileCount();
  {
    int n = 0;
    RepeatingThread audio([&] {
      ProcessConst(plug.get(), 0.3 + 0.2 * ((n++ / 50) % 2), 256);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    });
    for (int i = 0; i < 25; ++i)
    {
      ASSERT_TRUE(g->OpenWindow(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), &loop)) << "open " << i;
      loop.Pump(20);
      g->CloseWindow();
    }
  } // the audio thread stopped and joined
  EXPECT_EQ(OpenFileCount(), filesBefore);
  EXPECT_EQ(loop.NHandlers(), 0u);
  EXPECT_EQ(loop.NTimers(), 0u);
  EXPECT_EQ(g->NControls(), 25);

  // Reopened, it shows the current state at once: meters and readouts.
  ASSERT_TRUE(Open());
  EXPECT_NE(plug->PeakReadOut()->TextCopy(), "");
  EXPECT_EQ(ScreenDiff(), 0);
}

} // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  XvfbServer server;
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).find("gtest_list_tests") != std::string::npos) listing = true;
  if (!listing && !server.Start(OL_XVFB))
  {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
