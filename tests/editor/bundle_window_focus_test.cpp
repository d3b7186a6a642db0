// The text entry's keyboard through the built bundle, as a user meets it on
// a Linux desktop: with no window manager, and under openbox in its stock
// configuration, which gives the host's window the focus on every click
// before it hands the click on to the editor; after the editor was closed and
// opened again; with a host that answers a press late while the user has
// moved on to another application; and with two editors in one host. Input
// comes through the X server (XTest); every host window and the other
// application listen for keys, so the test sees where each key went.
#include "HostEditorWindow.h"
#include "TestHost.h"
#include "../vst3/ParamIds.h"

#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, ...) clash with gtest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using olhost::HandlerCall;

namespace {

constexpr int kEditorW = 264, kEditorH = 513;
// Each host's window has room of its own to the right of the editor; one
// that docks two editors has a pane for each, side by side.
constexpr int kHostW = kEditorW + 116;
constexpr int kPaneGap = 36;
constexpr int kDockingHostW = 2 * kEditorW + kPaneGap + 116;
// Where the windows stand on the test's 1280 x 800 screen, apart from one
// another, and a place on the bare desktop for the pointer while typing.
constexpr int kHostX[2] = {0, 450};
constexpr int kOtherX = 950, kOtherSize = 200;
constexpr int kDesktopX = 640, kDesktopY = 760;

// Presses this far apart in time make no double click.
constexpr int kNoDoubleClickMs = 450;

// Places in the editor: a knob's or the caption's value text, and a point
// inside the gain knob's entry away from where the press opened it.
struct Place
{
  int x, y;
};
constexpr Place kGainText{168, 269}, kInsideGainEntry{161, 269}, kPanText{91, 371};

// Fatal failures of the running test so far: one sequence's end leaves the
// next sequence to run.
int FatalFailures()
{
  const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < r->total_part_count(); ++i)
    if (r->GetTestPartResult(i).fatally_failed()) ++n;
  return n;
}

bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done())
  {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// ---------------------------------------------------------------- window manager

// openbox on the test's display with its stock configuration, started with
// the fixture and stopped with it.
class Openbox
{
public:
  ~Openbox() { Stop(); }

  bool Start(std::string* error)
  {
    mPid = fork();
    if (mPid < 0) return Fail(error, "cannot fork");
    if (mPid == 0)
    {
      // Quiet: its messages are not the test's.
      if (FILE* devnull = std::fopen("/dev/null", "w"))
      {
        dup2(fileno(devnull), 1);
        dup2(fileno(devnull), 2);
      }
      execl(OL_OPENBOX, "openbox", "--config-file", "/etc/xdg/openbox/rc.xml", "--sm-disable",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Running once it announces itself on the root window.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return Fail(error, "cannot open the display");
    const bool running = WaitFor(
      [&] {
        int status = 0;
        return waitpid(mPid, &status, WNOHANG) == mPid || Announced(d);
      },
      15000);
    const bool announced = Announced(d);
    XCloseDisplay(d);
    if (!running || !announced) return Fail(error, std::string("openbox (") + OL_OPENBOX + ") did not start");
    return true;
  }

  void Stop()
  {
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    int status = 0;
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR)
    {
    }
    mPid = -1;
  }

private:
  bool Fail(std::string* error, const std::string& why)
  {
    Stop();
    *error = why;
    return false;
  }
  // The window manager's check window names it on the root window.
  static bool Announced(Display* d)
  {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Window wm = 0;
    if (!ReadProperty(d, DefaultRootWindow(d), check, XA_WINDOW, &wm)) return false;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool openbox = false;
    if (XGetWindowProperty(d, wm, name, 0, 64, False, utf8, &type, &format, &n, &after, &data) == Success && data)
      openbox = std::string(reinterpret_cast<char*>(data), n) == "Openbox";
    if (data) XFree(data);
    return openbox;
  }
  static bool ReadProperty(Display* d, Window w, Atom property, Atom wanted, Window* out)
  {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = XGetWindowProperty(d, w, property, 0, 1, False, wanted, &type, &format, &n, &after, &data) ==
                      Success &&
                    data && n == 1 && format == 32;
    if (ok) *out = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return ok;
  }

  pid_t mPid = -1;
};

// ---------------------------------------------------------------- sequences

enum class WindowManager
{
  kNone,
  kOpenbox
};

// What the user does, in order. Nothing waits for the host between steps but
// kWaitForKeys, which waits until the editor's entry has the keyboard (as a
// user sees the field before typing into it): a host that answers late is
// one that takes its time with what came before.
enum class Do
{
  kClick,       // a click at an editor's place
  kDoubleClick, // two clicks there at once
  kWaitForKeys, // until the editor's entry is open and has the focus
  kType,        // keys into an editor's entry at a typist's pace (each shown before the next), with
                // the pointer on the bare desktop
  kClickHost,   // a click into the host's own window beside the editor
  kClickOther,  // a click into another application's window
  kHostFocuses, // the host gives its window the focus at the server's time, after what came before
  kReopen       // the host closes the editor and opens it again, once its entry closed
};

struct Step
{
  Do what;
  int editor = 0;
  Place at = {0, 0};
  std::vector<unsigned long> keys = {};
};

Step Click(int editor, Place at) { return {Do::kClick, editor, at}; }
Step DoubleClick(int editor, Place at) { return {Do::kDoubleClick, editor, at}; }
Step WaitForKeys(int editor) { return {Do::kWaitForKeys, editor}; }
Step Type(int editor, std::vector<unsigned long> keys) { return {Do::kType, editor, {0, 0}, std::move(keys)}; }
Step ClickHost(int editor) { return {Do::kClickHost, editor}; }
Step ClickOther() { return {Do::kClickOther}; }
Step HostFocuses(int editor) { return {Do::kHostFocuses, editor}; }
Step Reopen(int editor) { return {Do::kReopen, editor}; }

// Who has the keyboard at the end: the host window of editor 0 or 1, or the
// other application.
enum Keyboard
{
  kHostOfA = 0,
  kHostOfB = 1,
  kOtherApplication = 2
};

// An edit the host receives: one perform of this value, in order per parameter.
struct Edit
{
  int editor;
  Vst::ParamID id;
  double normalized;
};

struct Sequence
{
  const char* name;
  int editors;
  std::vector<Step> steps;
  std::vector<Edit> edits; // every edit the hosts receive
  Keyboard keyboard;       // has the focus at the end and gets the next key, once
  bool docked = false;     // both editors in panes of one host window
};

// One plug-in instance with its editor in a window of its host's: the host's
// own window, or a pane of it.
struct Editor
{
  explicit Editor(olhost::RunLoop* loop) : frame(loop) {}
  std::unique_ptr<olhost::PluginInstance> plugin;
  olhost::X11HostWindow* host = nullptr;
  Window parent = 0; // what the editor is attached to
  olhost::PlugFrame frame;
  IPlugView* view = nullptr;
  bool attached = false;
};

class BundleEditorFocus : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    module = olhost::Module::Load(OL_TEST_BUNDLE_DIR, &error);
    ASSERT_TRUE(module) << error;
    user = XOpenDisplay(nullptr);
    ASSERT_NE(user, nullptr);
    // A window of the user's connection whose property changes tell the
    // server's time.
    clock = XCreateSimpleWindow(user, DefaultRootWindow(user), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(user, clock, PropertyChangeMask);
  }

  void TearDown() override
  {
    CloseAll();
    openbox.Stop();
    if (user)
    {
      XDestroyWindow(user, clock);
      XCloseDisplay(user);
    }
    module.reset();
  }

  void StartWindowManager(WindowManager wm)
  {
    manager = wm;
    if (wm == WindowManager::kNone) return;
    std::string error;
    ASSERT_TRUE(openbox.Start(&error)) << error;
  }

  // Opens the sequence's editors and the other application, with the
  // keyboard in the first host's window; each host's record of edits empty.
  void OpenAll(const Sequence& s)
  {
    const int n = s.editors;
    IPluginFactory* factory = module->GetFactory();
    std::string error;
    for (int i = 0; i < n; ++i)
    {
      auto e = std::make_unique<Editor>(&loop);
      e->plugin = olhost::PluginInstance::Create(factory, 0, &error);
      ASSERT_TRUE(e->plugin) << error;
      if (i == 0 || !s.docked)
      {
        const int w = s.docked ? kDockingHostW : kHostW;
        hosts.push_back(olhost::X11HostWindow::Open(kHostX[i], 0, w, kEditorH, i ? "host B" : "host A", &error));
        ASSERT_TRUE(hosts.back()) << error;
        hostWidth = w;
        Listen(hosts.back()->XDisplay(), hosts.back()->Id());
      }
      e->host = hosts.back().get();
      e->parent = e->host->Id();
      if (s.docked)
      {
        // A pane of the host's window, which takes keys as the host's own.
        Display* d = e->host->XDisplay();
        e->parent = XCreateSimpleWindow(d, e->host->Id(), i * (kEditorW + kPaneGap), 0, kEditorW, kEditorH, 0,
                                        BlackPixel(d, DefaultScreen(d)), BlackPixel(d, DefaultScreen(d)));
        Listen(d, e->parent);
        XMapWindow(d, e->parent);
        XSync(d, False);
      }
      e->view = e->plugin->CreateView();
      ASSERT_NE(e->view, nullptr);
      editors.push_back(std::move(e));
      ASSERT_TRUE(Attach(i));
    }
    factory->release();
    other = olhost::X11HostWindow::Open(kOtherX, 0, kOtherSize, kOtherSize, "another application", &error);
    ASSERT_TRUE(other) << error;
    Listen(other->XDisplay(), other->Id());

    XSetInputFocus(user, Host(0).Id(), RevertToParent, CurrentTime);
    ASSERT_TRUE(WaitFor([&] { return Focus() == Host(0).Id(); }));
    KeysOf(kHostOfA);
    loop.Run(100); // the editors' first events
    for (int i = 0; i < n; ++i) editors[i]->plugin->Handler().ClearCalls();
  }

  void CloseAll()
  {
    for (auto& e : editors)
    {
      if (!e->view) continue;
      if (e->attached) e->view->removed();
      e->view->setFrame(nullptr);
      e->view->release();
    }
    editors.clear(); // each instance before the module
    hosts.clear();
    other.reset();
  }

  bool Attach(int i)
  {
    Editor& e = *editors[i];
    e.view->setFrame(&e.frame);
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(e.parent));
    if (e.view->attached(parent, kPlatformTypeX11EmbedWindowID) != kResultOk) return false;
    e.attached = true;
    return WaitFor([&] {
      const unsigned long w = EditorWindow(i);
      XWindowAttributes attrs = {};
      return w && XGetWindowAttributes(user, w, &attrs) && attrs.map_state == IsViewable;
    });
  }

  static void Listen(Display* d, Window w)
  {
    XSelectInput(d, w, KeyPressMask | ButtonPressMask);
    XSync(d, False);
  }

  olhost::X11HostWindow& Host(int i) { return *editors[static_cast<size_t>(i)]->host; }
  // The editor's window: the one window inside its parent (0 if not so).
  unsigned long EditorWindow(int i) const
  {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window editor = 0;
    XSync(user, False);
    if (XQueryTree(user, editors[static_cast<size_t>(i)]->parent, &root, &parent, &children, &n) && n == 1)
      editor = children[0];
    if (children) XFree(children);
    return editor;
  }
  // The view's key probe: a key release is taken only while its text entry
  // (or menu) is open, and changes nothing.
  bool EntryOpen(int i) { return editors[static_cast<size_t>(i)]->view->onKeyUp('0', 0, 0) == kResultTrue; }

  unsigned long Focus()
  {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(user, &focus, &revert);
    return focus;
  }
  Window KeyboardWindow(Keyboard k)
  {
    return k == kOtherApplication ? other->Id() : editors[static_cast<size_t>(k)]->parent;
  }
  Display* KeyboardDisplay(Keyboard k) { return k == kOtherApplication ? other->XDisplay() : Host(k).XDisplay(); }
  // Key presses the window received since the last call.
  int KeysOf(Keyboard k)
  {
    Display* d = KeyboardDisplay(k);
    XSync(d, False);
    int n = 0;
    XEvent ev;
    while (XCheckTypedWindowEvent(d, KeyboardWindow(k), KeyPress, &ev)) ++n;
    return n;
  }
  std::string Describe(unsigned long window)
  {
    if (window == other->Id()) return "the other application";
    for (int i = 0; i < static_cast<int>(editors.size()); ++i)
    {
      if (window == editors[static_cast<size_t>(i)]->parent) return i ? "host B" : "host A";
      if (window == EditorWindow(i)) return i ? "editor B" : "editor A";
      if (window == Host(i).Id()) return "the host's window";
    }
    std::ostringstream s;
    s << "window 0x" << std::hex << window;
    return s.str();
  }

  // ---- the user's input, through the X server

  // The server's time now.
  Time ServerTime()
  {
    XChangeProperty(user, clock, XA_WM_NAME, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent ev;
    XWindowEvent(user, clock, PropertyChangeMask, &ev);
    return ev.xproperty.time;
  }
  // A later action of the user's comes later in the server's time too.
  void LetTheServerTimeMoveOn()
  {
    XSync(user, False);
    const Time now = ServerTime();
    while (ServerTime() == now)
    {
    }
  }
  void PointerTo(Window w, int x, int y)
  {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(user, w, DefaultRootWindow(user), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(user, DefaultScreen(user), rx, ry, CurrentTime);
  }
  void ButtonClick(Window w, int x, int y)
  {
    PointerTo(w, x, y);
    XTestFakeButtonEvent(user, 1, True, CurrentTime);
    XTestFakeButtonEvent(user, 1, False, CurrentTime);
    XSync(user, False);
  }
  void EditorClick(int i, Place at, int clicks)
  {
    // No double click with the click before, unless it is one.
    const auto since = std::chrono::steady_clock::now() - lastEditorClick;
    const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    if (ms < kNoDoubleClickMs) loop.Run(kNoDoubleClickMs - ms);
    for (int c = 0; c < clicks; ++c) ButtonClick(EditorWindow(i), at.x, at.y);
    lastEditorClick = std::chrono::steady_clock::now();
  }
  // A click into a window of another client's. With no window manager to
  // give it the focus, that client takes it at the time of the click, as an
  // application that takes the focus on a click does.
  void ForeignClick(Display* d, Window w, int x, int y)
  {
    LetTheServerTimeMoveOn();
    XSync(d, False);
    XEvent ev;
    while (XCheckTypedWindowEvent(d, w, ButtonPress, &ev))
    {
    }
    ButtonClick(w, x, y);
    if (manager != WindowManager::kNone) return;
    ASSERT_TRUE(WaitFor([&] {
      XSync(d, False);
      return XCheckTypedWindowEvent(d, w, ButtonPress, &ev) == True;
    })) << "the click reached its window";
    XSetInputFocus(d, w, RevertToParent, ev.xbutton.time);
    XSync(d, False);
  }
  void Keys(const std::vector<unsigned long>& keys)
  {
    XTestFakeMotionEvent(user, DefaultScreen(user), kDesktopX, kDesktopY, CurrentTime);
    for (const unsigned long k : keys)
    {
      const KeyCode code = XKeysymToKeycode(user, k);
      XTestFakeKeyEvent(user, code, True, CurrentTime);
      XTestFakeKeyEvent(user, code, False, CurrentTime);
    }
    XSync(user, False);
  }
  // A window manager holds a click until it has handled it: no button is
  // down once every click sent is through.
  bool ClicksThrough()
  {
    return WaitFor([&] {
      Window root, child;
      int rx, ry, wx, wy;
      unsigned int mask = 0;
      XQueryPointer(user, DefaultRootWindow(user), &root, &child, &rx, &ry, &wx, &wy, &mask);
      return (mask & (Button1Mask | Button2Mask | Button3Mask)) == 0;
    });
  }

  void Perform(const Step& s)
  {
    switch (s.what)
    {
      case Do::kClick: EditorClick(s.editor, s.at, 1); break;
      case Do::kDoubleClick: EditorClick(s.editor, s.at, 2); break;
      case Do::kWaitForKeys:
        ASSERT_TRUE(ClicksThrough());
        ASSERT_TRUE(loop.Run(5000, [&] { return EntryOpen(s.editor) && Focus() == EditorWindow(s.editor); }))
          << "the entry has the keyboard; the focus is in " << Describe(Focus());
        break;
      case Do::kType:
        for (const unsigned long key : s.keys)
        {
          olhost::RgbImage before, now;
          ASSERT_TRUE(Host(s.editor).Grab(EditorWindow(s.editor), &before));
          Keys({key});
          ASSERT_TRUE(loop.Run(5000, [&] {
            return Host(s.editor).Grab(EditorWindow(s.editor), &now) && now.rgb != before.rgb;
          })) << "the editor shows key " << key;
        }
        break;
      case Do::kClickHost: ForeignClick(Host(s.editor).XDisplay(), Host(s.editor).Id(), hostWidth - 58, 250); break;
      case Do::kClickOther: ForeignClick(other->XDisplay(), other->Id(), kOtherSize / 2, kOtherSize / 2); break;
      case Do::kHostFocuses:
        LetTheServerTimeMoveOn();
        XSetInputFocus(Host(s.editor).XDisplay(), Host(s.editor).Id(), RevertToParent, CurrentTime);
        XSync(Host(s.editor).XDisplay(), False);
        break;
      case Do::kReopen:
      {
        // Once the editor has handled what came before (its entry closed).
        ASSERT_TRUE(loop.Run(5000, [&] { return !EntryOpen(s.editor); }));
        Editor& e = *editors[static_cast<size_t>(s.editor)];
        ASSERT_EQ(e.view->removed(), kResultOk);
        e.attached = false;
        ASSERT_TRUE(Attach(s.editor));
        break;
      }
    }
  }

  int Performs(int i, Vst::ParamID id)
  {
    const auto calls = editors[static_cast<size_t>(i)]->plugin->Handler().Calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const HandlerCall& c) {
      return c.kind == HandlerCall::kPerform && c.id == id;
    }));
  }
  int ExpectedPerforms(const Sequence& s, int i, Vst::ParamID id)
  {
    return static_cast<int>(
      std::count_if(s.edits.begin(), s.edits.end(), [&](const Edit& e) { return e.editor == i && e.id == id; }));
  }
  // Every expected edit arrived and ended, no entry is open, and the
  // keyboard is where it belongs.
  bool Settled(const Sequence& s)
  {
    for (int i = 0; i < s.editors; ++i)
    {
      if (EntryOpen(i)) return false;
      const auto calls = editors[static_cast<size_t>(i)]->plugin->Handler().Calls();
      if (!calls.empty() && calls.back().kind != HandlerCall::kEnd) return false;
      for (const Edit& e : s.edits)
        if (e.editor == i && Performs(i, e.id) < ExpectedPerforms(s, i, e.id)) return false;
    }
    return Focus() == KeyboardWindow(s.keyboard);
  }

  void Run(const Sequence& s)
  {
    const int fatal = FatalFailures();
    OpenAll(s);
    if (FatalFailures() > fatal) return;
    for (const Step& step : s.steps)
    {
      Perform(step);
      if (FatalFailures() > fatal) return;
    }
    ASSERT_TRUE(ClicksThrough());
    const bool settled = loop.Run(5000, [&] { return Settled(s); });
    loop.Run(100); // anything else the input might still bring
    std::ostringstream state;
    state << "the focus is in " << Describe(Focus());
    for (int i = 0; i < s.editors; ++i) state << "; editor " << char('A' + i) << (EntryOpen(i) ? ": entry open" : ": no entry");
    EXPECT_TRUE(settled) << state.str();

    for (int i = 0; i < s.editors; ++i)
    {
      SCOPED_TRACE(i ? "editor B" : "editor A");
      olhost::PluginInstance& plugin = *editors[static_cast<size_t>(i)]->plugin;
      EXPECT_EQ(olhost::GestureFault(plugin.Handler().Calls()), "");
      for (Vst::ParamID id = 0; id <= paramids::kLimit; ++id)
        EXPECT_EQ(Performs(i, id), ExpectedPerforms(s, i, id)) << "edits of parameter " << id;
      for (const Edit& e : s.edits)
      {
        if (e.editor != i) continue;
        EXPECT_DOUBLE_EQ(plugin.Normalized(e.id), LastEdit(s, i, e.id)) << "parameter " << e.id;
      }
      EXPECT_FALSE(EntryOpen(i));
    }

    // The window with the keyboard gets the next key, once; no other does.
    EXPECT_EQ(Describe(Focus()), Describe(KeyboardWindow(s.keyboard)));
    std::vector<Keyboard> windows = {kOtherApplication};
    for (int i = 0; i < s.editors; ++i) windows.push_back(static_cast<Keyboard>(i));
    for (const Keyboard k : windows) KeysOf(k);
    Keys({XK_space});
    loop.Run(100); // long enough for an editor to take it if it would
    for (const Keyboard k : windows)
      EXPECT_EQ(KeysOf(k), k == s.keyboard ? 1 : 0) << "key presses of " << Describe(KeyboardWindow(k));
  }
  static double LastEdit(const Sequence& s, int i, Vst::ParamID id)
  {
    double v = 0.0;
    for (const Edit& e : s.edits)
      if (e.editor == i && e.id == id) v = e.normalized;
    return v;
  }

  void RunAll(WindowManager wm, const std::vector<Sequence>& sequences)
  {
    StartWindowManager(wm);
    if (HasFatalFailure()) return;
    for (const Sequence& s : sequences)
    {
      SCOPED_TRACE(s.name);
      Run(s);
      CloseAll();
    }
  }

  std::unique_ptr<olhost::Module> module;
  olhost::RunLoop loop;
  std::vector<std::unique_ptr<olhost::X11HostWindow>> hosts;
  int hostWidth = kHostW;
  std::vector<std::unique_ptr<Editor>> editors;
  std::unique_ptr<olhost::X11HostWindow> other;
  Display* user = nullptr;
  Window clock = 0;
  Openbox openbox;
  WindowManager manager = WindowManager::kNone;
  std::chrono::steady_clock::time_point lastEditorClick;
};

// The sequences of a user with the entry, in one host and in two.
std::vector<Sequence> EntrySequences()
{
  using namespace paramids;
  const int A = 0, B = 1;
  return {
    {"a press inside the open entry keeps what was typed",
     1,
     {Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1}), Click(A, kInsideGainEntry), WaitForKeys(A),
      Type(A, {XK_2, XK_Return})},
     {{A, kGain, GainN(12.0)}},
     kHostOfA},
    {"a double click inside the open entry keeps what was typed",
     1,
     {Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1}), DoubleClick(A, kInsideGainEntry), WaitForKeys(A),
      Type(A, {XK_2, XK_Return})},
     {{A, kGain, GainN(12.0)}},
     kHostOfA},
    {"Escape after a press inside the open entry leaves the value",
     1,
     {Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1}), Click(A, kInsideGainEntry), WaitForKeys(A),
      Type(A, {XK_2, XK_Escape})},
     {},
     kHostOfA},
    {"a press on another value's text commits the first and opens the second with the keyboard",
     1,
     {Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1}), Click(A, kPanText), WaitForKeys(A),
      Type(A, {XK_2, XK_Return})},
     {{A, kGain, GainN(1.0)}, {A, kPan, PanN(2.0)}},
     kHostOfA},
    {"a click into the host's window beside the editor commits the entry",
     1,
     {Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1, XK_2}), ClickHost(A)},
     {{A, kGain, GainN(12.0)}},
     kHostOfA},
    {"a click into another application commits the entry",
     1,
     {Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1, XK_2}), ClickOther()},
     {{A, kGain, GainN(12.0)}},
     kOtherApplication},
    {"after the editor was closed and opened again, a click into another application commits the entry",
     1,
     {Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1, XK_Return}), Reopen(A), Click(A, kGainText), WaitForKeys(A),
      Type(A, {XK_1, XK_2, XK_BackSpace, XK_2}), ClickOther()},
     {{A, kGain, GainN(1.0)}, {A, kGain, GainN(12.0)}},
     kOtherApplication},
    {"a host that answers the press by focusing its own window at a time of its own leaves the entry the keyboard",
     1,
     {Click(A, kGainText), HostFocuses(A), WaitForKeys(A), Type(A, {XK_1, XK_2, XK_Return})},
     {{A, kGain, GainN(12.0)}},
     kHostOfA},
    {"an entry opened while another application has the keyboard gives it to the host after Enter",
     1,
     {ClickOther(), Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1, XK_2, XK_Return})},
     {{A, kGain, GainN(12.0)}},
     kHostOfA},
    {"a click into another application before the host answers the press keeps the keyboard there",
     1,
     {Click(A, kGainText), ClickOther()},
     {},
     kOtherApplication},
    {"Enter in the second editor's entry gives the keyboard to its own host",
     2,
     {Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1}), Click(B, kPanText), WaitForKeys(B),
      Type(B, {XK_2, XK_Return})},
     {{A, kGain, GainN(1.0)}, {B, kPan, PanN(2.0)}},
     kHostOfB},
    {"Escape in the second editor's entry gives the keyboard to its own host",
     2,
     {Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1}), Click(B, kPanText), WaitForKeys(B),
      Type(B, {XK_2, XK_Escape})},
     {{A, kGain, GainN(1.0)}},
     kHostOfB},
  };
}

TEST_F(BundleEditorFocus, TheEntryKeepsTheKeyboardUntilTheUserLeavesItWithNoWindowManager)
{
  // And with two editors docked in one host window: with no window manager
  // to give the host's window the focus on the click, the first editor's
  // window has it when the second's entry opens.
  std::vector<Sequence> sequences = EntrySequences();
  const int A = 0, B = 1;
  sequences.push_back({"Enter in the second of two docked editors gives the keyboard to its own pane",
                       2,
                       {Click(A, kGainText), WaitForKeys(A), Type(A, {XK_1}), Click(B, kPanText), WaitForKeys(B),
                        Type(B, {XK_2, XK_Return})},
                       {{A, paramids::kGain, paramids::GainN(1.0)}, {B, paramids::kPan, paramids::PanN(2.0)}},
                       kHostOfB,
                       true});
  RunAll(WindowManager::kNone, sequences);
}

TEST_F(BundleEditorFocus, TheEntryKeepsTheKeyboardUntilTheUserLeavesItUnderOpenbox)
{
  RunAll(WindowManager::kOpenbox, EntrySequences());
}

} // namespace
