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
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
  {
    if (mOwner) mOwner->OnXEvents();
  }
  void PLUGIN_API onTimer() override
  {
    if (mOwner) mOwner->OnTimer();
  }

private:
  virtual ~RunLoopHandler() = default;
  std::atomic<uint32> mRefs{1};
  IGraphicsLinux* mOwner;
};

std::atomic<bool> gXError{false};
int NoteXError(Display*, XErrorEvent*)
{
  gXError = true;
  return 0;
}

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

bool IGraphicsLinux::WindowIsOpen() const
{
  return mImpl->window != 0;
}

unsigned long IGraphicsLinux::WindowId() const
{
  return mImpl->window;
}

bool IGraphicsLinux::OpenWindow(void* parent, void* platformContext)
{
  if (WindowIsOpen()) CloseWindow();
  const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
  auto* runLoop = static_cast<Linux::IRunLoop*>(platformContext);
  if (!parentWindow || !runLoop) return false;

  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const int screen = DefaultScreen(d);
  const int w = WindowWidth(), h = WindowHeight();

  XSetWindowAttributes attrs = {};
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                     FocusChangeMask | StructureNotifyMask;
  attrs.border_pixel = 0;
  attrs.background_pixmap = None;

  // A parent that is no window must fail the open, not end the host: catch
  // the protocol error for the calls that create the window.
  XSync(d, False);
  gXError = false;
  auto previous = XSetErrorHandler(NoteXError);
  Window win = XCreateWindow(d, parentWindow, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBorderPixel | CWBackPixmap,
                             &attrs);
  XSync(d, False);
  XSetErrorHandler(previous);
  if (gXError || !win)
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
  if (!WindowIsOpen()) return;
  CancelTextEntry();
  // A press still held ends here: no release will come.
  mImpl->buttonDown = false;
  OnMouseCaptureLost();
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
  XDestroyWindow(mImpl->display, mImpl->window);
  XCloseDisplay(mImpl->display);
  mImpl->window = 0;
  mImpl->display = nullptr;
}

void IGraphicsLinux::Blit(const IRECT& area)
{
  const IRECT a = area.Intersect(IRECT(0, 0, Width(), Height()));
  if (!mImpl->surface || !a.HasArea()) return;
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
  for (int round = 0; round < 4 && WindowIsOpen(); ++round)
  {
    Display* d = mImpl->display;
    while (WindowIsOpen() && XPending(d) > 0)
    {
      XEvent ev;
      XNextEvent(d, &ev);
      HandleEvent(&ev);
    }
    if (!WindowIsOpen()) return;
    IRECT painted;
    IRECT a = mImpl->exposed;
    mImpl->exposed = IRECT();
    if (PaintDirty(&painted)) a = a.Union(painted);
    if (a.HasArea()) Blit(a);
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
  if (ev.xany.window != s.window) return;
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
      if (dbl)
        OnMouseDblClick(b.x, b.y, mod);
      else
        OnMouseDown(b.x, b.y, mod);
      // Typing goes to the text entry or menu that the press opened.
      if (EntryOrMenuOpen()) XSetInputFocus(s.display, s.window, RevertToParent, b.time);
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
