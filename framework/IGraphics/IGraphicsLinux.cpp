#include "IGraphicsLinux.h"

// The standard headers first: Xlibint.h defines min and max as macros.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include "pluginterfaces/gui/iplugview.h"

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

// The editor's own requests can fail (its window destroyed with the host's,
// a parent that is no window). Xlib's error handler is one for the whole
// process and belongs to the host, so the editor never touches it: its own
// connection turns every error into a note of its own instead, through the
// connection's error conversion hooks, which Xlib consults for that
// connection alone, whichever way the error is read. Errors of every other
// connection reach the host's handler as they always would. The notes live
// with the connection and go with it when it closes.
struct ConnectionErrors
{
  int count;
  XID lastResource;
};

int FreeConnectionErrors(XExtData* data)
{
  std::free(data->private_data);
  data->private_data = nullptr;
  return 0;
}

ConnectionErrors* FindConnectionErrors(Display* display)
{
  XEDataObject object;
  object.display = display;
  for (XExtData* e = *XEHeadOfExtensionList(object); e; e = e->next)
    if (e->free_private == FreeConnectionErrors) return reinterpret_cast<ConnectionErrors*>(e->private_data);
  return nullptr;
}

Bool NoteConnectionError(Display* display, XErrorEvent*, xError* error)
{
  if (ConnectionErrors* errors = FindConnectionErrors(display))
  {
    ++errors->count;
    errors->lastResource = error->resourceID;
  }
  return False; // noted here: no handler is called
}

// Right after the connection opens, before any request that could fail.
bool KeepErrorsOnConnection(Display* display)
{
  auto* errors = static_cast<ConnectionErrors*>(std::calloc(1, sizeof(ConnectionErrors)));
  auto* data = static_cast<XExtData*>(std::calloc(1, sizeof(XExtData)));
  XExtCodes* codes = (errors && data) ? XAddExtension(display) : nullptr;
  if (!codes)
  {
    std::free(errors);
    std::free(data);
    return false;
  }
  // Xlib frees the record (and, through FreeConnectionErrors, the notes)
  // when the connection closes.
  data->number = codes->extension;
  data->private_data = reinterpret_cast<XPointer>(errors);
  data->free_private = FreeConnectionErrors;
  XEDataObject object;
  object.display = display;
  XAddToExtensionList(XEHeadOfExtensionList(object), data);
  for (int code = 1; code < 256; ++code) XESetWireToError(display, code, NoteConnectionError);
  return true;
}

// The errors of the editor's connection noted while the trap is in scope.
class XErrorTrap
{
public:
  explicit XErrorTrap(Display* display)
    : mErrors(FindConnectionErrors(display)), mStart(mErrors ? mErrors->count : 0)
  {
  }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  int Errors() const { return mErrors ? mErrors->count - mStart : 0; }
  // The resource of the last error noted.
  XID LastResource() const { return mErrors ? mErrors->lastResource : 0; }

private:
  const ConnectionErrors* mErrors;
  int mStart;
};

// What the window asks to be told; key presses come on top while its text
// entry or menu is open.
constexpr long kWindowEvents =
  ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask | StructureNotifyMask;

// Presses this close in time and place make a double click.
constexpr Time kDoubleClickMs = 400;
constexpr int kDoubleClickPx = 4;

// The window's image of the editor's picture (premultiplied ARGB in native
// 32-bit words). On the usual true-colour visuals with 8 bits a channel and
// 32 bits a pixel the image is the picture's own memory, sent as it is (its
// alpha byte is the picture's); other visuals get pixels converted into an
// image of their own. Null when no image can be made.
XImage* MakeWindowImage(Display* d, Visual* visual, int depth, int w, int h, bool* isPicture)
{
  int pixelBits = 0;
  int nFormats = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(d, &nFormats))
  {
    for (int i = 0; i < nFormats; ++i)
      if (formats[i].depth == depth) pixelBits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  const bool usual = (visual->c_class == TrueColor || visual->c_class == DirectColor) && pixelBits == 32 &&
                     visual->red_mask == 0xff0000 && visual->green_mask == 0x00ff00 && visual->blue_mask == 0x0000ff;
  *isPicture = usual;
  if (usual)
  {
    // The picture's memory comes with each copy; its rows are w words long.
    XImage* image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), 32, cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w));
    if (!image) return nullptr;
    const uint32_t probe = 1;
    image->byte_order = *reinterpret_cast<const unsigned char*>(&probe) ? LSBFirst : MSBFirst;
    XInitImage(image);
    return image;
  }
  XImage* image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, static_cast<unsigned>(w),
                               static_cast<unsigned>(h), BitmapPad(d), 0);
  if (!image) return nullptr;
  image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(h)));
  if (!image->data)
  {
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

// An 8-bit channel placed into a visual's channel mask.
unsigned long ToMask(unsigned channel, unsigned long mask)
{
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  int bits = 0;
  while ((mask >> (shift + bits)) & 1) ++bits;
  const unsigned long v = bits >= 8 ? static_cast<unsigned long>(channel) << (bits - 8) : channel >> (8 - bits);
  return (v << shift) & mask;
}

void ConvertToImage(cairo_surface_t* picture, XImage* image, const IRECT& a)
{
  const auto* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (int y = a.T; y < a.B; ++y)
  {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (int x = a.L; x < a.R; ++x)
    {
      const uint32_t p = row[x];
      const unsigned long pixel = ToMask((p >> 16) & 0xff, image->red_mask) |
                                  ToMask((p >> 8) & 0xff, image->green_mask) | ToMask(p & 0xff, image->blue_mask);
      XPutPixel(image, x, y, pixel);
    }
  }
}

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

// The windows of every editor open in the process, on whichever thread. The
// keys never go back to one of them: an editor window has the focus only
// while its own entry is open, and that entry closes as another editor's
// entry takes the keys.
std::mutex& EditorWindowsLock()
{
  static std::mutex lock;
  return lock;
}
std::vector<Window>& EditorWindows()
{
  static std::vector<Window> windows;
  return windows;
}
void NoteEditorWindow(Window w, bool open)
{
  std::lock_guard<std::mutex> hold(EditorWindowsLock());
  auto& all = EditorWindows();
  if (open)
    all.push_back(w);
  else
    all.erase(std::remove(all.begin(), all.end(), w), all.end());
}
bool IsEditorWindow(Window w)
{
  std::lock_guard<std::mutex> hold(EditorWindowsLock());
  const auto& all = EditorWindows();
  return std::find(all.begin(), all.end(), w) != all.end();
}

// The top-level window that holds `w` (the root's child: a window manager's
// frame, or the host's own window without one); 0 when `w` is none or gone.
Window TopLevelOf(Display* d, Window w)
{
  const Window root = DefaultRootWindow(d);
  for (int depth = 0; w != 0 && w != PointerRoot && w != root && depth < 64; ++depth)
  {
    Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &r, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == r) return w;
    w = parent;
  }
  return 0;
}

// Looks through the queued events for a button press on `window`, taking none.
struct PressSearch
{
  Window window;
  bool found;
};
Bool NotePress(Display*, XEvent* ev, XPointer arg)
{
  auto* search = reinterpret_cast<PressSearch*>(arg);
  if (ev->type == ButtonPress && ev->xbutton.window == search->window) search->found = true;
  return False;
}
} // namespace

struct IGraphicsLinux::Impl
{
  Display* display = nullptr;
  Window window = 0;
  Window parent = 0;
  bool gone = false;    // destroyed with the host's window
  bool closing = false; // inside CloseWindow
  // The keyboard's bookkeeping, one window's own: a window opened later
  // starts afresh (its connection counts its requests from the start).
  struct Keys
  {
    bool taking = false; // the window selects key presses and holds (or asked for) the focus
    Window giveBackTo = 0; // where the keys go when the entry closes; 0: the host's window
    // Serials of the editor's own recent focus requests: the focus events
    // they cause carry them, and are no doing of the user's.
    std::array<unsigned long, 4> ownRequests{};
    size_t nextOwnRequest = 0;
    // A window manager gave the host's window the focus for a press on this
    // window (it does so on every click, before handing the click on): the
    // focus comes back once the press is handled.
    bool lentForPress = false;
    bool takeBack = false; // that press arrived: take the focus back after it
    Time userTime = CurrentTime; // of the latest input on the window
  } keys;
  int handlingEvents = 0; // inside HandleEvent
  GC gc = nullptr;
  XImage* image = nullptr; // the picture's pixels as the window's visual wants them
  bool imageIsPicture = false; // image->data is the picture's own memory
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
  if (!KeepErrorsOnConnection(d))
  {
    XCloseDisplay(d);
    return false;
  }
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
  XWindowAttributes winAttrs = {};
  if (trap.Errors() || !win || !XGetWindowAttributes(d, win, &winAttrs) || !winAttrs.visual)
  {
    XCloseDisplay(d);
    return false;
  }
  XImage* image = MakeWindowImage(d, winAttrs.visual, winAttrs.depth, w, h, &mImpl->imageIsPicture);
  if (!image)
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
  mImpl->keys = Impl::Keys();
  NoteEditorWindow(win, true);
  mImpl->gc = XCreateGC(d, win, 0, nullptr);
  mImpl->image = image;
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
  if (mImpl->image)
  {
    if (mImpl->imageIsPicture) mImpl->image->data = nullptr; // the picture's memory is the editor's
    XDestroyImage(mImpl->image);
  }
  mImpl->image = nullptr;
  mImpl->imageIsPicture = false;
  if (mImpl->gc) XFreeGC(s.display, mImpl->gc);
  mImpl->gc = nullptr;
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
  NoteEditorWindow(s.window, false);
  s.window = 0;
  s.display = nullptr;
  s.gone = false;
  s.keys = Impl::Keys();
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
  s.keys.taking = false;
  s.buttonDown = false;
  // The entry closes and a held press ends with its gesture, as on closing.
  WindowClosing();
}

void IGraphicsLinux::OnEntryClosed()
{
  // Inside an event the keys follow once the event is handled: a press that
  // closes one entry and opens another keeps them throughout.
  if (mImpl->handlingEvents == 0 || mImpl->closing) SyncKeys();
}

void IGraphicsLinux::RequestFocus(unsigned long window, unsigned long time)
{
  Impl::Keys& k = mImpl->keys;
  k.ownRequests[k.nextOwnRequest] = NextRequest(mImpl->display);
  k.nextOwnRequest = (k.nextOwnRequest + 1) % k.ownRequests.size();
  XSetInputFocus(mImpl->display, static_cast<Window>(window), RevertToParent, static_cast<Time>(time));
  // A round trip: whatever focus change comes after this one carries a
  // later serial, so the user's own is never taken for the editor's.
  XSync(mImpl->display, False);
}

bool IGraphicsLinux::OwnFocusChange(unsigned long serial) const
{
  const auto& own = mImpl->keys.ownRequests;
  return serial != 0 && std::find(own.begin(), own.end(), serial) != own.end();
}

unsigned long IGraphicsLinux::FocusNow() const
{
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(mImpl->display, &focus, &revert);
  return focus;
}

bool IGraphicsLinux::InHostsTopLevel(unsigned long window) const
{
  Impl& s = *mImpl;
  const Window top = TopLevelOf(s.display, s.window);
  return top != 0 && TopLevelOf(s.display, static_cast<Window>(window)) == top;
}

bool IGraphicsLinux::TakeFocus()
{
  Impl& s = *mImpl;
  // At the time of the input that asked for the keys: a focus change the
  // user made after it (a click into another application while the host
  // was busy) stands, as the server refuses an earlier request.
  RequestFocus(s.window, s.keys.userTime);
  const Window focus = FocusNow();
  if (focus == s.window) return true;
  // Refused. Inside the host's own top-level window that was the host or a
  // window manager answering that same input at a time of its own: the
  // focus is the entry's all the same. Anywhere else the user has moved on.
  if (!InHostsTopLevel(focus)) return false;
  RequestFocus(s.window, CurrentTime);
  return FocusNow() == s.window;
}

bool IGraphicsLinux::PressUnderway()
{
  Impl& s = *mImpl;
  // The round trip brings in whatever the server sent before its answer: a
  // press already handed on is queued by then; one the window manager still
  // holds has its button down over the window.
  Window root = 0, child = 0;
  int rx = 0, ry = 0, x = -1, y = -1;
  unsigned int mask = 0;
  const bool onScreen = XQueryPointer(s.display, s.window, &root, &child, &rx, &ry, &x, &y, &mask);
  PressSearch search{s.window, false};
  XEvent ev;
  XCheckIfEvent(s.display, &ev, NotePress, reinterpret_cast<XPointer>(&search));
  if (search.found) return true;
  return onScreen && (mask & (Button1Mask | Button2Mask | Button3Mask)) && x >= 0 && y >= 0 &&
         x < WindowWidth() && y < WindowHeight();
}

void IGraphicsLinux::SyncKeys()
{
  Impl& s = *mImpl;
  if (!s.display || s.gone) return;
  Impl::Keys& k = s.keys;
  const bool want = EntryOrMenuOpen() && !s.closing;
  const bool takeBack = k.takeBack;
  k.takeBack = false;
  if (want == k.taking && !(want && takeBack)) return;
  XErrorTrap trap(s.display);
  if (want)
  {
    const bool first = !k.taking;
    if (first)
    {
      k.taking = true;
      XSelectInput(s.display, s.window, kWindowEvents | KeyPressMask);
      // The keys go back where they were when that is the host's: inside
      // its top-level window and no other editor's window (whose entry this
      // one closes). Anywhere else they go to the host's window.
      const Window focus = FocusNow();
      const bool hosts = focus == PointerRoot ||
                         (focus != 0 && focus != s.window && !IsEditorWindow(focus) && InHostsTopLevel(focus));
      k.giveBackTo = hosts ? focus : 0;
    }
    k.lentForPress = false;
    if (TakeFocus()) return;
    // The user went elsewhere after asking for the entry, and that stands:
    // an entry that never had the keys closes with nothing typed; one that
    // had them commits, as on any loss of focus.
    if (first)
      CancelTextEntry();
    else
      OnFocusLost();
    return;
  }
  k.taking = false;
  k.lentForPress = false;
  XSelectInput(s.display, s.window, kWindowEvents);
  // Still holding the focus: it goes back where it was, or to the host's
  // window when that is no more. Focus that went elsewhere meanwhile stays there.
  const Window before = k.giveBackTo;
  k.giveBackTo = 0;
  if (FocusNow() != s.window) return;
  const int errors = trap.Errors();
  Window target = before != 0 ? before : s.parent;
  RequestFocus(target, k.userTime);
  if (target != s.parent && trap.Errors() != errors)
  {
    target = s.parent;
    RequestFocus(target, k.userTime);
  }
  // Still the window's own: nobody took the focus since the editor did, so
  // only the editor's own later request (at the server's time, after a
  // window manager's answer) outdates the one just made.
  if (FocusNow() == s.window) RequestFocus(target, CurrentTime);
}

void IGraphicsLinux::SettleLentFocus()
{
  Impl& s = *mImpl;
  if (!s.display || s.gone || !s.keys.lentForPress || PressUnderway()) return;
  // The press the window manager gave the focus away for never came (it
  // kept it for itself): the focus is elsewhere, and the entry lost it.
  s.keys.lentForPress = false;
  OnFocusLost();
}

void IGraphicsLinux::Blit(const IRECT& area)
{
  // The Linux window is unscaled: window pixels are the picture's.
  const IRECT a = area.Intersect(IRECT(0, 0, Width(), Height()));
  Impl& s = *mImpl;
  if (!s.image || s.gone || !a.HasArea()) return;
  cairo_surface_t* picture = Picture();
  cairo_surface_flush(picture);
  if (s.imageIsPicture)
    s.image->data = reinterpret_cast<char*>(cairo_image_surface_get_data(picture));
  else
    ConvertToImage(picture, s.image, a);
  XPutImage(s.display, s.window, s.gc, s.image, a.L, a.T, a.L, a.T, static_cast<unsigned>(a.W()),
            static_cast<unsigned>(a.H()));
  XFlush(s.display);
}

void IGraphicsLinux::OnTimer()
{
  Service();
  SettleLentFocus();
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
  // Whatever the event opens or closes, the keys follow once it is handled
  // (unless the window went meanwhile).
  struct Handling
  {
    IGraphicsLinux* owner;
    Impl& s;
    ~Handling()
    {
      if (--s.handlingEvents == 0) owner->SyncKeys();
    }
  } handling{this, s};
  ++s.handlingEvents;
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
      s.keys.userTime = b.time;
      if (s.keys.lentForPress)
      {
        // The press the window manager lent the focus away for: it comes
        // back once the press is handled, if an entry is still open.
        s.keys.lentForPress = false;
        s.keys.takeBack = true;
      }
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
      if (dbl)
        OnMouseDblClick(b.x, b.y, mod);
      else
        OnMouseDown(b.x, b.y, mod);
      break;
    }
    case ButtonRelease:
    {
      const XButtonEvent& b = ev.xbutton;
      s.keys.userTime = b.time;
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
      s.keys.userTime = ev.xkey.time;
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
      // The editor's own hand-back is no loss, whatever opened since; nor is
      // focus that followed the pointer (detail NotifyPointer) leaving as the
      // window takes the focus itself; grabs are none either.
      if (OwnFocusChange(ev.xfocus.serial)) break;
      if ((ev.xfocus.mode != NotifyNormal && ev.xfocus.mode != NotifyWhileGrabbed) ||
          ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior)
        break;
      // Focus that went up to the host's window for a press on this one is
      // a window manager's doing (some focus a window on every click before
      // handing the click on): the entry keeps it until the press is handled.
      if (ev.xfocus.detail == NotifyAncestor && s.keys.taking && PressUnderway())
      {
        s.keys.lentForPress = true;
        break;
      }
      OnFocusLost();
      break;
    default:
      break;
  }
}
