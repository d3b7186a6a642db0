/*
 * Renders a picture of a plug-in's editor by hosting its view in an X11 window of this program.
 * The view is checked first (X11 embedding, positive size), then an X server is found: the one
 * DISPLAY names, else an Xvfb found on PATH. The view is attached to a window of its own size with
 * a frame on a local run loop, and the loop runs until two window grabs in a row match, for at
 * most three seconds. The last grab is then written as an RGB PNG. Declaration order sets
 * teardown: the view closes first, then the window, and the private server goes last.
 */
#include "EditorPicture.h"

#include "HostEditorWindow.h"
#include "XvfbServer.h"

#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Steinberg;

namespace olrender {

namespace {

// The first executable `name` in PATH, or empty.
std::string FindInPath(const char* name)
{
  // PATH is split at each colon, and an empty entry means the current folder. Because the loop
  // runs while start <= size, a trailing colon is searched too: "/usr/bin:" tries /usr/bin/Xvfb
  // and then ./Xvfb.
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size())
  {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

bool WritePng(const std::string& path, const olhost::RgbImage& image, std::string* error)
{
  // The simplified libpng writer wants the struct zeroed before version and geometry are set. A
  // row stride of 0 means tightly packed rows, so rgb must hold width*height*3 bytes with no
  // padding.
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr))
  {
    *error = "cannot write " + path + ": " + png.message;
    return false;
  }
  return true;
}

// Releases the view, removing it from its window first when attached.
struct ViewCloser
{
  IPlugView* view = nullptr;
  bool attached = false;
  ~ViewCloser()
  {
    if (!view) return;
    if (attached) view->removed();
    view->setFrame(nullptr);
    view->release();
  }
};

} // namespace

bool WriteEditorPicture(olhost::PluginInstance& plugin, const std::string& pngPath, std::string* server,
                        std::string* error)
{
  // The view first: without one there is nothing to show, and no server to start.
  IPlugView* view = plugin.CreateView();
  if (!view)
  {
    *error = "the plug-in has no editor view";
    return false;
  }
  if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
  {
    view->release();
    *error = "the plug-in's editor does not embed in X11 windows";
    return false;
  }
  ViewRect size;
  if (view->getSize(&size) != kResultTrue || size.getWidth() <= 0 || size.getHeight() <= 0)
  {
    view->release();
    *error = "the plug-in's editor gives no size";
    return false;
  }

  // Declared before the window and the view: the server stops last.
  XvfbServer xvfb;
  std::string why;
  std::unique_ptr<olhost::X11HostWindow> window;
  // An empty DISPLAY is treated like an unset one, so only Xvfb is tried.
  const char* display = std::getenv("DISPLAY");
  if (display && *display)
  {
    window = olhost::X11HostWindow::Open(size.getWidth(), size.getHeight(), "OrvaneLumetrim", &why);
    if (window) *server = std::string("X display ") + display;
  }
  if (!window)
  {
    const std::string xvfbPath = FindInPath("Xvfb");
    if (xvfbPath.empty() || !xvfb.Start(xvfbPath.c_str()))
    {
      view->release();
      *error = "no X server for the editor picture: " +
               (display && *display ? why : std::string("DISPLAY is not set")) +
               (xvfbPath.empty() ? ", and Xvfb is not in PATH (install the xvfb package or set DISPLAY)"
                                 : ", and Xvfb did not start");
      return false;
    }
    window = olhost::X11HostWindow::Open(size.getWidth(), size.getHeight(), "OrvaneLumetrim", &why);
    if (!window)
    {
      view->release();
      *error = "the private Xvfb " + xvfb.Display() + " gives no window: " + why;
      return false;
    }
    *server = "a private Xvfb (" + xvfb.Display() + ")";
  }

  olhost::RunLoop loop;
  olhost::PlugFrame frame(&loop);
  // The closer is made before setFrame, so every return from here on releases the view. It clears
  // the frame while loop and frame still exist, because the closer is declared after them and is
  // destroyed first.
  ViewCloser closer{view};
  view->setFrame(&frame);
  if (view->attached(window->ParentHandle(), kPlatformTypeX11EmbedWindowID) != kResultOk)
  {
    *error = "the plug-in's editor did not open in the window";
    return false;
  }
  // Set only after attached() succeeds, so removed() is called only on a view that was attached.
  closer.attached = true;

  // A few redraw ticks, then until two grabs in a row agree: by then the
  // editor has drawn everything it holds, whatever the order in which the
  // server serves the plug-in's connection and ours.
  olhost::RgbImage picture, again;
  // grabbed records whether picture holds a successful grab. The loop exits early only when two
  // grabs in a row both succeed and have equal pixels. For grabs A, B, B it stops at the second B
  // with picture = B. On timeout the latest grab is used, and a failed latest grab leads to the
  // error below.
  loop.Run(250);
  bool grabbed = window->Grab(&picture);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < end)
  {
    loop.Run(100);
    const bool ok = window->Grab(&again);
    if (ok && grabbed && again.rgb == picture.rgb) break;
    grabbed = ok;
    picture = std::move(again);
  }
  if (!grabbed)
  {
    *error = "the X server gave no pixels of the editor window";
    return false;
  }
  return WritePng(pngPath, picture, error);
}

} // namespace olrender
