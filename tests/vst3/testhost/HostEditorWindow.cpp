/*
 * Provides a host-side event loop, plug-in frame and X11 window for exercising a VST3 editor on
 * Linux. RunLoop keeps registered descriptor handlers and timers, taking a reference to each on
 * registration and dropping it on unregistration or destruction. Run polls the descriptors, waits
 * no longer than the nearest timer or a 10 ms cap, and then dispatches whatever is ready.
 * PlugFrame hands that RunLoop to the view through queryInterface and forwards resize requests to
 * the view. X11HostWindow opens its own display connection and creates a fixed-size mapped window
 * for the view to embed into; it can read back the pixels of that window, or of any window inside
 * it, as 8-bit RGB.
 */
#include "HostEditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace Steinberg;

namespace olhost {

namespace {
// Milliseconds on the monotonic steady clock, so deadlines and timer due times are not moved by
// wall-clock changes.
int64_t NowMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
    .count();
}
} // namespace

// ---------------------------------------------------------------- run loop

RunLoop::~RunLoop()
{
  // Drops the reference taken at registration for every handler and timer that is still
  // registered.
  for (auto& h : mHandlers) h.handler->release();
  for (auto& t : mTimers) t.handler->release();
}

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  // A null handler or negative descriptor is refused; registering a handler already present
  // returns kResultFalse and takes no second reference, even with a different descriptor.
  if (!handler || fd < 0) return kInvalidArgument;
  if (HandlerRegistered(handler)) return kResultFalse;
  handler->addRef();
  mHandlers.push_back({handler, fd});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
  // Registration rejects duplicates, so the first match is the only entry for this handler; an
  // unknown handler gives kInvalidArgument.
  for (auto it = mHandlers.begin(); it != mHandlers.end(); ++it)
  {
    if (it->handler != handler) continue;
    mHandlers.erase(it);
    handler->release();
    return kResultOk;
  }
  return kInvalidArgument;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  // A zero interval is refused; the first firing is due one interval after registration, e.g. 50
  // ms registered at t=1000 is due at t=1050.
  if (!handler || milliseconds == 0) return kInvalidArgument;
  if (FindTimer(handler)) return kResultFalse;
  handler->addRef();
  mTimers.push_back({handler, milliseconds, NowMs() + static_cast<int64_t>(milliseconds)});
  // unregisterTimer never trims mIntervals, so it records every interval ever accepted, in order
  // of registration.
  mIntervals.push_back(milliseconds);
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  for (auto it = mTimers.begin(); it != mTimers.end(); ++it)
  {
    if (it->handler != handler) continue;
    mTimers.erase(it);
    handler->release();
    return kResultOk;
  }
  return kInvalidArgument;
}

tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj)
{
  // Both queries yield the same pointer; addRef and release are no-ops here, so the caller's later
  // release changes nothing.
  QUERY_INTERFACE(iid, obj, FUnknown::iid, Linux::IRunLoop)
  QUERY_INTERFACE(iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
  *obj = nullptr;
  return kNoInterface;
}

bool RunLoop::HandlerRegistered(Linux::IEventHandler* handler) const
{
  return std::any_of(mHandlers.begin(), mHandlers.end(), [&](const Handler& h) { return h.handler == handler; });
}

RunLoop::Timer* RunLoop::FindTimer(Linux::ITimerHandler* handler)
{
  for (auto& t : mTimers)
    if (t.handler == handler) return &t;
  return nullptr;
}

bool RunLoop::Run(int milliseconds, const std::function<bool()>& done)
{
  // Example: Run(100) starting at t=5000 stops once t>=5100; `done` is checked before the
  // deadline, so a condition met during the last round still returns true.
  const int64_t end = NowMs() + milliseconds;
  for (;;)
  {
    if (done && done()) return true;
    const int64_t now = NowMs();
    if (now >= end) return false;

    int64_t next = end;
    // The earliest timer due time caps the wait; an overdue timer makes the clamp give 0, so poll
    // returns at once.
    for (const auto& t : mTimers) next = std::min(next, t.due);
    // Wake at least every 10 ms so that `done` is looked at often.
    const int timeout = static_cast<int>(std::clamp<int64_t>(next - now, 0, 10));

    // Callbacks may register or unregister: work on copies, and call only
    // what is still registered at the time of the call.
    const std::vector<Handler> handlers = mHandlers;
    std::vector<pollfd> fds;
    // Entry i of fds matches handlers[i], so revents at index i belongs to that handler.
    for (const auto& h : handlers) fds.push_back({h.fd, POLLIN, 0});
    if (fds.empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
    else if (poll(fds.data(), fds.size(), timeout) > 0)
    {
      // The lateness delay applies only after poll reports a ready descriptor, and it comes before
      // any handler runs.
      if (mLatenessMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(mLatenessMs));
      for (size_t i = 0; i < fds.size(); ++i)
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && HandlerRegistered(handlers[i].handler))
          handlers[i].handler->onFDIsSet(handlers[i].fd);
    }

    std::vector<Linux::ITimerHandler*> due;
    for (auto& t : mTimers)
    {
      // A timer fires at most once per round, and its next due time counts from now rather than
      // from the old due time, so a late round shifts the schedule instead of producing catch-up
      // calls.
      if (NowMs() < t.due) continue;
      t.due = NowMs() + static_cast<int64_t>(t.interval);
      due.push_back(t.handler);
    }
    // Handlers are collected first and called afterwards because onTimer may change mTimers;
    // FindTimer skips any timer that an earlier callback in this round unregistered.
    for (auto* h : due)
      if (FindTimer(h)) h->onTimer();
  }
}

// ---------------------------------------------------------------- frame

tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  if (!view || !newSize) return kInvalidArgument;
  // The request is counted even when onSize fails; only the view is told its new size, and the
  // host window keeps its size.
  ++mResizeRequests;
  return view->onSize(newSize);
}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID iid, void** obj)
{
  QUERY_INTERFACE(iid, obj, FUnknown::iid, IPlugFrame)
  QUERY_INTERFACE(iid, obj, IPlugFrame::iid, IPlugFrame)
  if (mRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
  {
    // Offered only when a run loop was given; addRef is a no-op on RunLoop.
    mRunLoop->addRef();
    *obj = static_cast<Linux::IRunLoop*>(mRunLoop);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// ---------------------------------------------------------------- window

namespace {
// Protocol errors of the calls below are answers, not reasons to end the
// program (Xlib's default handler exits).
bool gXError = false;
int NoteXError(Display*, XErrorEvent*)
{
  // Returning 0 lets Xlib carry on; Grab clears and reads this flag around its own requests.
  gXError = true;
  return 0;
}

// One colour channel of a pixel value, scaled to 8 bits.
uint8_t Channel(unsigned long pixel, unsigned long mask)
{
  // Example for a 5-bit mask 0xF800: shift becomes 11 and max 31, so v=31 maps to 255 and v=16 to
  // (4080+15)/31=132; a zero mask yields 0.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long max = mask >> shift;
  const unsigned long v = (pixel & mask) >> shift;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}
} // namespace

std::unique_ptr<X11HostWindow> X11HostWindow::Open(int width, int height, const std::string& title,
                                                   std::string* error)
{
  return Open(0, 0, width, height, title, error);
}

std::unique_ptr<X11HostWindow> X11HostWindow::Open(int x, int y, int width, int height, const std::string& title,
                                                   std::string* error)
{
  auto fail = [error](const std::string& why) -> std::unique_ptr<X11HostWindow> {
    if (error) *error = why;
    return nullptr;
  };
  // On each failure the reason goes to *error when error is non-null, and null is returned.
  if (width <= 0 || height <= 0) return fail("no window size");
  Display* d = XOpenDisplay(nullptr);
  if (!d) return fail(std::string("cannot open the X display \"") + XDisplayName(nullptr) + "\"");

  std::unique_ptr<X11HostWindow> w(new X11HostWindow());
  w->mDisplay = d;
  w->mWindow = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, BlackPixel(d, DefaultScreen(d)),
                                   BlackPixel(d, DefaultScreen(d)));
  // Returning here destroys w, and its destructor closes the display opened above.
  if (!w->mWindow) return fail("cannot create a window");
  XStoreName(d, w->mWindow, title.c_str());
  // The editor has a fixed size; so has its host window.
  if (XSizeHints* hints = XAllocSizeHints())
  {
    // Equal minimum and maximum sizes ask the window manager to keep the size fixed, and
    // USPosition asks it to honour x and y.
    hints->flags = PMinSize | PMaxSize | USPosition;
    hints->x = x;
    hints->y = y;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(d, w->mWindow, hints);
    XFree(hints);
  }
  XMapRaised(d, w->mWindow);
  // Sends the map request and waits until the server has processed it before the viewable checks
  // start.
  XSync(d, False);

  // A window manager maps the window in its own time.
  const int64_t end = NowMs() + 5000;
  for (;;)
  {
    XWindowAttributes attrs;
    // Polled every 5 ms for up to 5 s.
    if (XGetWindowAttributes(d, w->mWindow, &attrs) && attrs.map_state == IsViewable) break;
    if (NowMs() > end) return fail("the window did not become viewable");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return w;
}

X11HostWindow::~X11HostWindow()
{
  if (!mDisplay) return;
  // After Destroy, mWindow is zero, so only the display is closed.
  if (mWindow) XDestroyWindow(mDisplay, mWindow);
  XCloseDisplay(mDisplay);
}

void X11HostWindow::Destroy()
{
  if (!mWindow) return;
  XDestroyWindow(mDisplay, mWindow);
  XSync(mDisplay, False);
  // Zeroing the id stops a second Destroy or the destructor from destroying the window again; the
  // display connection stays open.
  mWindow = 0;
}

std::vector<unsigned long> X11HostWindow::Children() const
{
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  std::vector<unsigned long> out;
  XSync(mDisplay, False);
  // Xlib allocates the child list, which needs XFree; when the query fails the result is empty.
  if (XQueryTree(mDisplay, mWindow, &root, &parent, &children, &n))
    out.assign(children, children + n);
  if (children) XFree(children);
  return out;
}

bool X11HostWindow::Grab(unsigned long window, RgbImage* out) const
{
  if (!out) return false;
  // Flushes earlier requests so their errors are not counted against this grab; the second XSync,
  // done before the handler is restored, makes sure errors from these requests reach NoteXError.
  XSync(mDisplay, False);
  gXError = false;
  auto previous = XSetErrorHandler(NoteXError);
  XWindowAttributes attrs = {};
  XImage* img = nullptr;
  // XGetImage needs a viewable window, so a window that is not viewable is skipped and the call
  // returns false.
  if (XGetWindowAttributes(mDisplay, window, &attrs) && attrs.map_state == IsViewable)
    img = XGetImage(mDisplay, window, 0, 0, static_cast<unsigned>(attrs.width), static_cast<unsigned>(attrs.height),
                    AllPlanes, ZPixmap);
  XSync(mDisplay, False);
  XSetErrorHandler(previous);
  if (!img || gXError)
  {
    if (img) XDestroyImage(img);
    return false;
  }
  out->width = attrs.width;
  out->height = attrs.height;
  out->rgb.resize(static_cast<size_t>(attrs.width) * attrs.height * 3);
  for (int y = 0; y < attrs.height; ++y)
    for (int x = 0; x < attrs.width; ++x)
    {
      const unsigned long v = XGetPixel(img, x, y);
      // Rows are packed top to bottom, three bytes per pixel with no padding, the layout
      // RgbImage::At reads.
      uint8_t* p = &out->rgb[(static_cast<size_t>(y) * attrs.width + x) * 3];
      p[0] = Channel(v, img->red_mask);
      p[1] = Channel(v, img->green_mask);
      p[2] = Channel(v, img->blue_mask);
    }
  XDestroyImage(img);
  return true;
}

} // namespace olhost
