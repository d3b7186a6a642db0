// Xlib's error handler is one for the whole process, and it is the host's.
// Two instances' editors from the built bundle, each on a UI thread of its
// own, are held inside the host's beginEdit while the host makes a failing
// request on its own connection from another thread: the host's handler gets
// it, stays installed, and still gets the host's errors once the bundle's
// module is unloaded. Every change of the process's handler passes through
// this program (it exports XSetErrorHandler, see xerrors.dynlist), so a
// change made by the bundle or a library it calls is seen even when it
// happens to do no harm.
#include "HostEditorWindow.h"
#include "TestHost.h"

#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, ...) clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using namespace Steinberg;

namespace {
std::atomic<int> gForeignHandlerChanges{0};
thread_local bool tHostSetsHandler = false;
} // namespace

// The process's handler, set by whoever in the process sets it.
extern "C" XErrorHandler XSetErrorHandler(XErrorHandler handler)
{
  using SetProc = XErrorHandler (*)(XErrorHandler);
  static const SetProc real = reinterpret_cast<SetProc>(dlsym(RTLD_NEXT, "XSetErrorHandler"));
  if (!tHostSetsHandler) ++gForeignHandlerChanges;
  return real(handler);
}

namespace {

constexpr int kEditorW = 264, kEditorH = 513;

// The host's own handler: counts the errors of the host's connection.
std::atomic<int> gHostErrors{0};
std::atomic<Display*> gHostConnection{nullptr};
int HostHandler(Display* display, XErrorEvent*)
{
  if (display == gHostConnection.load()) ++gHostErrors;
  return 0;
}

XErrorHandler HostSets(XErrorHandler handler)
{
  tHostSetsHandler = true;
  const XErrorHandler previous = XSetErrorHandler(handler);
  tHostSetsHandler = false;
  return previous;
}

// A request that fails on `display` (a window it destroyed), synced: the
// process's handler has been called when this returns.
void FailingRequest(Display* display)
{
  const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, w);
  XMapWindow(display, w);
  XSync(display, False);
}

// A component handler that holds the editor inside beginEdit until the test
// lets it return.
class HoldingHandler : public olhost::ComponentHandler
{
public:
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override
  {
    const tresult r = ComponentHandler::beginEdit(id);
    std::unique_lock<std::mutex> lock(mMutex);
    mInside = true;
    mChanged.notify_all();
    mChanged.wait(lock, [&] { return mLetGo; });
    mInside = false;
    mLetGo = false;
    return r;
  }
  bool WaitUntilInside()
  {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mInside; });
  }
  void LetGo()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mLetGo = true;
    mChanged.notify_all();
  }
  bool Ended() const
  {
    const auto calls = Calls();
    return !calls.empty() && calls.back().kind == olhost::HandlerCall::kEnd;
  }

private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  bool mInside = false;
  bool mLetGo = false;
};

// One instance's editor on a UI thread of its own: the host's window (at
// screen x `left`), run loop and view are made, used and closed there.
class EditorOnItsOwnThread
{
public:
  EditorOnItsOwnThread(olhost::PluginInstance* plugin, int left) : mPlugin(plugin), mLeft(left)
  {
    mThread = std::thread([this] { Run(); });
  }
  ~EditorOnItsOwnThread() { Close(); }

  // The editor is open and has drawn.
  bool WaitOpen() { return WaitFor([&] { return mState != kOpening; }) && mState == kOpen; }
  // A click on the DC Block switch, through the X server.
  void ClickDcBlock() { Command(kClick); }
  void Close()
  {
    if (!mThread.joinable()) return;
    Command(kClose);
    mThread.join();
  }
  std::string Error() const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mError;
  }

private:
  enum State
  {
    kOpening,
    kOpen,
    kFailed
  };
  enum Order
  {
    kNothing,
    kClick,
    kClose
  };

  bool WaitFor(const std::function<bool()>& done)
  {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::seconds(10), done);
  }
  void Command(Order order)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mOrder = order;
    mChanged.notify_all();
  }
  Order TakeOrder()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    const Order o = mOrder;
    if (o == kClick) mOrder = kNothing;
    return o;
  }
  void Opened(State state, const std::string& error = "")
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mState = state;
    mError = error;
    mChanged.notify_all();
  }

  void Run()
  {
    std::string error;
    auto window = olhost::X11HostWindow::Open(kEditorW, kEditorH, "editor on its own thread", &error);
    if (!window) return Opened(kFailed, error);
    Display* d = window->XDisplay();
    XMoveWindow(d, window->Id(), mLeft, 0);
    XSync(d, False);
    olhost::RunLoop loop;
    olhost::PlugFrame frame(&loop);
    IPlugView* view = mPlugin->CreateView();
    if (!view) return Opened(kFailed, "no view");
    view->setFrame(&frame);
    if (view->attached(window->ParentHandle(), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
      view->setFrame(nullptr);
      view->release();
      return Opened(kFailed, "attached failed");
    }
    loop.Run(5000, [&] { return window->Children().size() == 1; });
    loop.Run(100); // its first drawing
    Opened(kOpen);

    for (;;)
    {
      loop.Run(20, [&] {
        std::lock_guard<std::mutex> lock(mMutex);
        return mOrder != kNothing;
      });
      const Order order = TakeOrder();
      if (order == kClose) break;
      if (order != kClick) continue;
      const auto children = window->Children();
      if (children.size() != 1) continue;
      int rx = 0, ry = 0;
      Window child;
      XTranslateCoordinates(d, children[0], DefaultRootWindow(d), 116, 16, &rx, &ry, &child);
      XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      XFlush(d);
    }
    view->removed();
    view->setFrame(nullptr);
    view->release();
  }

  olhost::PluginInstance* mPlugin;
  int mLeft;
  std::thread mThread;
  mutable std::mutex mMutex;
  std::condition_variable mChanged;
  State mState = kOpening;
  Order mOrder = kNothing;
  std::string mError;
};

TEST(BundleEditorXErrors, TheHostsHandlerGetsEveryErrorOfItsOwnWhateverTheEditorsDo)
{
  const XErrorHandler before = HostSets(HostHandler);
  Display* host = XOpenDisplay(nullptr);
  ASSERT_NE(host, nullptr);
  gHostConnection = host;
  gHostErrors = 0;
  gForeignHandlerChanges = 0;
  [[maybe_unused]] const std::string library =
    std::string(OL_TEST_BUNDLE_DIR) + "/Contents/x86_64-linux/OrvaneLumetrim.so";

  {
    std::string error;
    auto module = olhost::Module::Load(OL_TEST_BUNDLE_DIR, &error);
    ASSERT_TRUE(module) << error;
    IPluginFactory* factory = module->GetFactory();
    auto first = olhost::PluginInstance::Create(factory, 0, &error);
    auto second = olhost::PluginInstance::Create(factory, 0, &error);
    factory->release();
    ASSERT_TRUE(first && second) << error;
    HoldingHandler firstHost, secondHost;
    ASSERT_EQ(first->Controller()->setComponentHandler(&firstHost), kResultTrue);
    ASSERT_EQ(second->Controller()->setComponentHandler(&secondHost), kResultTrue);

    {
      EditorOnItsOwnThread firstEditor(first.get(), 0), secondEditor(second.get(), 300);
      // However this block ends, no editor stays held (the threads join).
      struct LetGoAtTheEnd
      {
        HoldingHandler& a;
        HoldingHandler& b;
        ~LetGoAtTheEnd()
        {
          a.LetGo();
          b.LetGo();
        }
      } letGo{firstHost, secondHost};
      ASSERT_TRUE(firstEditor.WaitOpen()) << firstEditor.Error();
      ASSERT_TRUE(secondEditor.WaitOpen()) << secondEditor.Error();

      // Both editors inside beginEdit at once, each on its own thread; the
      // host's request fails meanwhile on this one.
      firstEditor.ClickDcBlock();
      ASSERT_TRUE(firstHost.WaitUntilInside());
      secondEditor.ClickDcBlock();
      ASSERT_TRUE(secondHost.WaitUntilInside());
      FailingRequest(host);
      EXPECT_EQ(gHostErrors.load(), 1) << "the host's error did not reach the host's handler";

      // Let go in the order they came: each gesture ends.
      firstHost.LetGo();
      ASSERT_TRUE(olhost::RunLoop().Run(10000, [&] { return firstHost.Ended(); }));
      FailingRequest(host);
      EXPECT_EQ(gHostErrors.load(), 2);
      secondHost.LetGo();
      ASSERT_TRUE(olhost::RunLoop().Run(10000, [&] { return secondHost.Ended(); }));
      EXPECT_EQ(olhost::GestureFault(firstHost.Calls()), "");
      EXPECT_EQ(olhost::GestureFault(secondHost.Calls()), "");
    } // both editors closed, on their threads

    // Looked at, and left as it is.
    const XErrorHandler installed = HostSets(HostHandler);
    HostSets(installed);
    EXPECT_EQ(installed, &HostHandler) << "the host's X error handler was replaced";
    first->Controller()->setComponentHandler(&first->Handler());
    second->Controller()->setComponentHandler(&second->Handler());
    first.reset();
    second.reset();
  } // the module unloaded

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // (A sanitizer's runtime may keep a closed library mapped.)
  EXPECT_EQ(dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr) << "the bundle's library is still loaded";
#endif
  FailingRequest(host);
  EXPECT_EQ(gHostErrors.load(), 3) << "after the module went, the host's error did not reach its handler";
  EXPECT_EQ(gForeignHandlerChanges.load(), 0) << "something in the bundle set the process's X error handler";

  gHostConnection = nullptr;
  XCloseDisplay(host);
  HostSets(before);
}

} // namespace
