#include "IGraphicsLinux.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

using namespace Steinberg;

namespace {
// The run loop's view of the window: forwards file-descriptor and timer
// calls while the window is open. Reference counted, since the host may hold
// it until it has unregistered it.
class RunLoopHandler : public Linux::IEventHandler, public Linux::ITimerHandler
{
public:
  explicit RunLoopHandler(IGraphicsLinux* owner) : mOwner(owner) {}
  void Detach() { mOwner = nullptr; }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, FUnknown_iid) || FUnknownPrivate::iidEqual(iid, Linux::IEventHandler_iid))
    {
      addRef();
      *obj = static_cast<Linux::IEventHandler*>(this);
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler_iid))
    {
      addRef();
      *obj = static_cast<Linux::ITimerHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++mRefs; }
  uint32 PLUGIN_API release() override
  {
    const uint32 n = --mRefs;
    if (n == 0) delete this;
    return n;
  }
  // Nothing the editor throws (a failed allocation) reaches the host's run
  // loop: the event or tick is dropped, and the next one goes on. The
  // handler holds itself, since the window may close (and let go of it)
  // inside the call.
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
  {
    addRef();
    try
    {
      if (mOwner) mOwner->OnXEvents();
    }
    catch (...)
    {
    }
    release();
  }
  void PLUGIN_API onTimer() override
  {
    addRef();
    try
    {
      if (mOwner) mOwner->OnTimer();
    }
    catch (...)
    {
    }
    release();
  }

private:
  virtual ~RunLoopHandler() = default;
  std::atomic<uint32> mRefs{1};
  IGraphicsLinux* mOwner;
};

// Xlib has one error handler for the whole process, the host's or its own
// default one, which ends the process. The editor's own requests can fail
// (its window destroyed with the host's, a parent that is no window), so
// while the editor works on its connection a trap of its own is installed:
// errors of that connection are noted there, errors of any other connection
// go on to the handler that was installed before, which is restored when the
// editor's work is done. Errors reach a handler only while Xlib reads from
// the connection, which on the editor's connection happens only inside the
// editor's own calls, all of them made under a trap on the calling thread.
class XErrorTrap
{
public:
  explicit XErrorTrap(Display* display) : mDisplay(display), mOuter(sCurrent)
  {
    sCurrent = this;
    XErrorHandler previous = XSetErrorHandler(Note);
    // A trap inside another keeps the handler from before the outer one.
    mPrevious = (previous == Note && mOuter) ? mOuter->mPrevious : previous;
  }
  ~XErrorTrap()
  {
    sCurrent = mOuter;
    XSetErrorHandler(mOuter ? Note : mPrevious);
  }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Errors of the editor's connection noted so far, and the resource of the last.
  int Errors() const { return mErrors; }
  XID LastResource() const { return mLastResource; }

private:
  static int Note(Display* display, XErrorEvent* error)
  {
    for (XErrorTrap* t = sCurrent; t; t = t->mOuter)
    {
      if (t->mDisplay != display) continue;
      ++t->mErrors;
      t->mLastResource = error->resourceid;
      return 0;
    }
    XErrorHandler previous = sCurrent ? sCurrent->mPrevious : nullptr;
    if (previous && previous != Note) return previous(display, error);
    return 0;
  }

  static thread_local XErrorTrap* sCurrent; // traps nest per thread
  Display* mDisplay;
  XErrorTrap* mOuter;
  XErrorHandler mPrevious = nullptr;
  int mErrors = 0;
  XID mLastResource = 0;
};
thread_local XErrorTrap* XErrorTrap::sCurrent = nullptr;

// What the window asks to be told; key presses come on top while its text
// entry or menu is open.
constexpr long kWindowEvents =
  ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask | StructureNotifyMask;

// Presses this close in time and place make a double click.
constexpr Time kDoubleClickMs = 400;
constexpr int kDoubleClickPx = 4;

IMouseMod ModFromState(unsigned int state, unsigned int button)
{
  IMouseMod m;
  m.L = button == Button1 || (button == 0 && (state & Button1Mask));
  m.R = button == Button3 || (button == 0 && (state & Button3Mask));
  m.S = (state & ShiftMask) != 0;
  m.C = (state & ControlMask) != 0;
  m.A = (state & Mod1Mask) != 0;
  return m;
}
} // namespace

struct IGraphicsLinux::Impl
{
  Display* display = nullptr;
  Window window = 0;
  Window parent = 0;
  bool gone = false;    // destroyed with the host's window
  bool closing = false; // inside CloseWindow
  bool takingKeys = false;
  Window focusBefore = 0; // who had the X input focus before the entry took it
  cairo_surface_t* surface = nullptr;
  Linux::IRunLoop* runLoop = nullptr;
  RunLoopHandler* handler = nullptr;
  IRECT exposed;
  bool buttonDown = false;
  unsigned int lastButton = 0;
  Time lastPressTime = 0;
  int lastPressX = -1000, lastPressY = -1000;
  bool lastWasDouble = false;
};

IGraphicsLinux::IGraphicsLinux(IPlugBase* plug, int width, int height, int frameRate)
  : IGraphics(plug, width, height, frameRate), mImpl(std::make_unique<Impl>())
{
}

IGraphicsLinux::~IGraphicsLinux()
{
  CloseWindow();
}

unsigned long IGraphicsLinux::WindowId() const
{
  return mImpl->window;
}

bool IGraphicsLinux::OpenWindow(void* parent, void* platformContext)
{
  if (mImpl->closing) return false;
  if (mImpl->display) CloseWindow();
  const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
  auto* runLoop = static_cast<Linux::IRunLoop*>(platformContext);
  if (!parentWindow || !runLoop) return false;

  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const int screen = DefaultScreen(d);
  const int w = WindowWidth(), h = WindowHeight();

  XSetWindowAttributes attrs = {};
  attrs.event_mask = kWindowEvents;
  attrs.border_pixel = 0;
  attrs.background_pixmap = None;

  // A parent that is no window must fail the open, not end the host.
  XErrorTrap trap(d);
  Window win = XCreateWindow(d, parentWindow, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBorderPixel | CWBackPixmap,
                             &attrs);
  XSync(d, False);
  if (trap.Errors() || !win)
  {
    XCloseDisplay(d);
    return false;
  }

  // Fixed size: not resizable.
  if (XSizeHints* hints = XAllocSizeHints())
  {
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = w;
    hints->min_height = hints->max_height = h;
    XSetWMNormalHints(d, win, hints);
    XFree(hints);
  }
  XStoreName(d, win, "OrvaneLumetrim editor");
  XMapWindow(d, win);

  mImpl->display = d;
  mImpl->window = win;
  mImpl->parent = parentWindow;
  mImpl->gone = false;
  mImpl->takingKeys = false;
  mImpl->focusBefore = 0;
  mImpl->surface = cairo_xlib_surface_create(d, win, DefaultVisual(d, screen), w, h);
  // The window holds the host's run loop until it has unregistered from it,
  // whenever the view lets go of its own reference.
  runLoop->addRef();
  mImpl->runLoop = runLoop;
  mImpl->handler = new RunLoopHandler(this);
  mImpl->exposed = IRECT();
  mImpl->buttonDown = false;
  mImpl->lastPressTime = 0;
  runLoop->registerEventHandler(mImpl->handler, ConnectionNumber(d));
  runLoop->registerTimer(mImpl->handler, static_cast<Linux::TimerInterval>(1000 / (FPS() > 0 ? FPS() : 30)));

  // Everything is drawn at once with the values the controls hold now.
  PrepareForWindow();
  IRECT painted;
  PaintDirty(&painted);
  Blit(IRECT(0, 0, Width(), Height()));
  return true;
}

void IGraphicsLinux::CloseWindow()
{
  Impl& s = *mImpl;
  if (!s.display || s.closing) return;
  s.closing = true;
  XErrorTrap trap(s.display);
  // The entry closes (the keys go back) and a press still held ends with its
  // gesture: no release will come. The host hears of it (endEdit); whatever
  // that throws, the window is still taken down (this runs in the
  // destructor too).
  s.buttonDown = false;
  try
  {
    WindowClosing();
  }
  catch (...)
  {
  }
  if (mImpl->runLoop && mImpl->handler)
  {
    mImpl->runLoop->unregisterEventHandler(mImpl->handler);
    mImpl->runLoop->unregisterTimer(mImpl->handler);
  }
  if (mImpl->handler)
  {
    mImpl->handler->Detach();
    mImpl->handler->release();
  }
  if (mImpl->runLoop) mImpl->runLoop->release();
  mImpl->handler = nullptr;
  mImpl->runLoop = nullptr;
  if (mImpl->surface) cairo_surface_destroy(mImpl->surface);
  mImpl->surface = nullptr;
  if (!s.gone)
  {
    // The host may have destroyed its window just before, its notice not
    // read yet: a window that is gone is not touched.
    XSync(s.display, False);
    XEvent ev;
    if (XCheckTypedWindowEvent(s.display, s.window, DestroyNotify, &ev)) s.gone = true;
  }
  if (!s.gone) XDestroyWindow(s.display, s.window);
  XCloseDisplay(s.display);
  s.window = 0;
  s.display = nullptr;
  s.gone = false;
  s.takingKeys = false;
  s.focusBefore = 0;
  s.closing = false;
}

bool IGraphicsLinux::WindowIsOpen() const
{
  return mImpl->window != 0 && !mImpl->gone;
}

void IGraphicsLinux::WindowGone()
{
  Impl& s = *mImpl;
  if (s.gone || !s.display) return;
  s.gone = true;
  s.takingKeys = false;
  s.buttonDown = false;
  // The entry closes and a held press ends with its gesture, as on closing.
  WindowClosing();
}

void IGraphicsLinux::OnEntryClosed()
{
  SyncKeys(CurrentTime);
}

void IGraphicsLinux::SyncKeys(unsigned long time)
{
  Impl& s = *mImpl;
  if (!s.display || s.gone) return;
  const bool want = EntryOrMenuOpen() && !s.closing;
  if (want == s.takingKeys) return;
  XErrorTrap trap(s.display);
  s.takingKeys = want;
  XSelectInput(s.display, s.window, kWindowEvents | (want ? KeyPressMask : 0));
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(s.display, &focus, &revert);
  if (want)
  {
    s.focusBefore = focus == s.window ? 0 : focus;
    XSetInputFocus(s.display, s.window, RevertToParent, static_cast<Time>(time));
    XFlush(s.display);
    return;
  }
  // Still holding the focus: it goes back where it was, or to the host's
  // window when that is no more. Focus that went elsewhere meanwhile stays there.
  const Window before = s.focusBefore;
  s.focusBefore = 0;
  if (focus != s.window) return;
  const int errors = trap.Errors();
  if (before != 0)
  {
    XSetInputFocus(s.display, before, RevertToParent, CurrentTime);
    XSync(s.display, False);
  }
  if (before == 0 || trap.Errors() != errors) XSetInputFocus(s.display, s.parent, RevertToParent, CurrentTime);
  XFlush(s.display);
}

void IGraphicsLinux::Blit(const IRECT& area)
{
  const IRECT a = area.Intersect(IRECT(0, 0, Width(), Height()));
  if (!mImpl->surface || mImpl->gone || !a.HasArea()) return;
  cairo_t* cr = cairo_create(mImpl->surface);
  if (GetScale() != 1.0) cairo_scale(cr, GetScale(), GetScale());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, Picture(), 0, 0);
  cairo_rectangle(cr, a.L, a.T, a.W(), a.H());
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(mImpl->surface);
  XFlush(mImpl->display);
}

void IGraphicsLinux::OnTimer()
{
  Service();
}

void IGraphicsLinux::OnXEvents()
{
  // Input is answered at once rather than at the next tick.
  Service();
}

void IGraphicsLinux::Service()
{
  // While it waits to write a picture to a busy server, Xlib reads incoming
  // events into its own queue, where the connection's descriptor no longer
  // announces them: so both the tick and the descriptor take every queued
  // event, and look again after drawing.
  //
  // An event may call out to the host (an edit), and the host may close the
  // editor there, or open it anew: the display is then another, and the
  // round ends. A window destroyed with the host's still has its events
  // taken, so that its descriptor goes quiet, but is not drawn to.
  Display* d = mImpl->display;
  if (!d) return;
  XErrorTrap trap(d);
  const unsigned session = WindowSession();
  for (int round = 0; round < 4; ++round)
  {
    while (XPending(d) > 0)
    {
      XEvent ev;
      XNextEvent(d, &ev);
      HandleEvent(&ev);
      if (WindowSession() != session && mImpl->display != d) return;
    }
    if (!WindowIsOpen() || WindowSession() != session) return;
    IRECT painted;
    IRECT a = mImpl->exposed;
    mImpl->exposed = IRECT();
    if (PaintDirty(&painted)) a = a.Union(painted);
    if (a.HasArea()) Blit(a);
    if (trap.Errors() && trap.LastResource() == mImpl->window)
    {
      // The window went before its notice came: no more drawing to it.
      WindowGone();
      return;
    }
    if (XEventsQueued(d, QueuedAlready) == 0) break;
  }
}

void* IGraphicsLinux::XDisplayHandle() const
{
  return WindowIsOpen() ? mImpl->display : nullptr;
}

void IGraphicsLinux::HandleEvent(void* xevent)
{
  XEvent& ev = *static_cast<XEvent*>(xevent);
  Impl& s = *mImpl;
  if (ev.type == DestroyNotify && ev.xdestroywindow.window == s.window)
  {
    WindowGone();
    return;
  }
  if (s.gone || ev.xany.window != s.window) return;
  switch (ev.type)
  {
    case Expose:
    {
      int x, y, x2, y2;
      WindowToEditor(ev.xexpose.x, ev.xexpose.y, &x, &y);
      WindowToEditor(ev.xexpose.x + ev.xexpose.width + 1, ev.xexpose.y + ev.xexpose.height + 1, &x2, &y2);
      s.exposed = s.exposed.Union(IRECT(x, y, x2 + 1, y2 + 1));
      break;
    }
    case ButtonPress:
    {
      const XButtonEvent& b = ev.xbutton;
      if (b.button == Button4 || b.button == Button5)
      {
        OnMouseWheel(b.x, b.y, ModFromState(b.state, 0), b.button == Button4 ? 1 : -1);
        break;
      }
      if (b.button != Button1 && b.button != Button3) break;
      const IMouseMod mod = ModFromState(b.state, b.button);
      const bool dbl = !s.lastWasDouble && b.button == s.lastButton && b.time - s.lastPressTime <= kDoubleClickMs &&
                       std::abs(b.x - s.lastPressX) <= kDoubleClickPx && std::abs(b.y - s.lastPressY) <= kDoubleClickPx;
      s.lastButton = b.button;
      s.lastPressTime = b.time;
      s.lastPressX = b.x;
      s.lastPressY = b.y;
      s.lastWasDouble = dbl;
      s.buttonDown = true;
      // The press may begin an edit, and the host may close the editor there.
      const WindowMark mark = MarkWindow();
      if (dbl)
        OnMouseDblClick(b.x, b.y, mod);
      else
        OnMouseDown(b.x, b.y, mod);
      if (!StillOpen(mark)) break;
      // Typing goes to the text entry or menu that the press opened.
      SyncKeys(b.time);
      break;
    }
    case ButtonRelease:
    {
      const XButtonEvent& b = ev.xbutton;
      if (b.button != Button1 && b.button != Button3) break;
      if (!s.buttonDown) break;
      s.buttonDown = false;
      OnMouseUp(b.x, b.y, ModFromState(b.state, b.button));
      break;
    }
    case MotionNotify:
    {
      if (!s.buttonDown) break;
      // Only the latest position of a burst of motion matters.
      XEvent next;
      while (XCheckTypedWindowEvent(s.display, s.window, MotionNotify, &next)) ev = next;
      OnMouseDrag(ev.xmotion.x, ev.xmotion.y, ModFromState(ev.xmotion.state, 0));
      break;
    }
    case KeyPress:
    {
      char buf[8] = {};
      KeySym sym = 0;
      const int n = XLookupString(&ev.xkey, buf, sizeof(buf) - 1, &sym, nullptr);
      int key = 0;
      switch (sym)
      {
        case XK_Return: case XK_KP_Enter: key = kKeyEnter; break;
        case XK_Escape: key = kKeyEscape; break;
        case XK_BackSpace: key = kKeyBackspace; break;
        case XK_Delete: case XK_KP_Delete: key = kKeyDelete; break;
        case XK_Left: case XK_KP_Left: key = kKeyLeft; break;
        case XK_Right: case XK_KP_Right: key = kKeyRight; break;
        case XK_Up: case XK_KP_Up: key = kKeyUp; break;
        case XK_Down: case XK_KP_Down: key = kKeyDown; break;
        case XK_Home: case XK_KP_Home: key = kKeyHome; break;
        case XK_End: case XK_KP_End: key = kKeyEnd; break;
        default:
          if (n == 1 && static_cast<unsigned char>(buf[0]) >= 32 && static_cast<unsigned char>(buf[0]) < 127)
            key = buf[0];
          break;
      }
      if (key) OnKeyDown(key);
      break;
    }
    case FocusOut:
      // Focus that followed the pointer (detail NotifyPointer) leaving as the
      // window takes the focus itself is no loss; grabs are none either.
      if ((ev.xfocus.mode == NotifyNormal || ev.xfocus.mode == NotifyWhileGrabbed) &&
          ev.xfocus.detail != NotifyPointer && ev.xfocus.detail != NotifyInferior)
        OnFocusLost();
      break;
    default:
      break;
  }
}
