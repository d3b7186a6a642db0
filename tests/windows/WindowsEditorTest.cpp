// The editor of the Windows DLL in a real Win32 window (Wine on a virtual X
// display): a host window embeds the view as a child HWND; what the screen
// shows is compared with the editor's offscreen snapshot, and mouse and key
// input sent through the system reach the parameters.
#include "WinDll.h"

#include "IGraphics.h"
#include "IGraphicsPlatforms.h"
#include "OrvaneLumetrim.h"

#include <cairo.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;

// Handles the host window's messages for as long as ms.
void Pump(int ms)
{
  const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  do
  {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (static_cast<int>(end - GetTickCount()) > 0);
}

// How long a test waits for what it expects: generous, since CI machines are
// loaded; the conditions end the wait as soon as they hold.
constexpr int kWaitMs = 5000;

// Handles messages until done() holds, for at most ms; whether it held.
bool PumpUntil(const std::function<bool()>& done, int ms = kWaitMs)
{
  const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  for (;;)
  {
    Pump(10);
    if (done()) return true;
    if (static_cast<int>(end - GetTickCount()) <= 0) return false;
  }
}

// Handles messages until this thread's queue holds no input: what SendInput
// queued before has then reached the windows (the editor's window belongs to
// this thread). For checks that something did not happen.
void PumpInput()
{
  PumpUntil([] { return HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE)) == 0; });
}

// Called once the last click has been handled: waits until the system's
// double-click time has passed since then, so that the next press is a
// click of its own.
void PassDoubleClickTime()
{
  const DWORD since = GetTickCount();
  const DWORD interval = GetDoubleClickTime();
  PumpUntil([&] { return GetTickCount() - since > interval; }, static_cast<int>(interval) + kWaitMs);
}

LRESULT CALLBACK HostWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A top-level window of a host, its client area big enough for the view.
HWND CreateHostWindow(int clientW, int clientH)
{
  static bool registered = false;
  if (!registered)
  {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HostWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"OlTestHostWindow";
    registered = RegisterClassW(&wc) != 0;
  }
  RECT r = {0, 0, clientW, clientH};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND hwnd = CreateWindowW(L"OlTestHostWindow", L"OrvaneLumetrim test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (hwnd)
  {
    SetForegroundWindow(hwnd);
    UpdateWindow(hwnd);
  }
  return hwnd;
}

// Window pixels as 0xRRGGBB, row by row.
struct Shot
{
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; }
  bool WritePng(const std::string& path) const
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
      std::copy(px.begin() + static_cast<ptrdiff_t>(y) * w, px.begin() + static_cast<ptrdiff_t>(y + 1) * w,
                reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride));
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
  }
};

// What the screen shows where the window lies: a copy from the screen's DC.
Shot ScreenShot(HWND child)
{
  Shot shot;
  RECT rc;
  GetClientRect(child, &rc);
  POINT origin = {0, 0};
  ClientToScreen(child, &origin);
  shot.w = rc.right;
  shot.h = rc.bottom;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = shot.w;
  bi.bmiHeader.biHeight = -shot.h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, shot.w, shot.h, screen, origin.x, origin.y, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const uint32_t*>(bits);
  shot.px.assign(p, p + static_cast<size_t>(shot.w) * shot.h);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return shot;
}

// The editor's offscreen snapshot at the window's scale, from an instance of
// the plug-in built into this program (its images from this program's own
// "PNG" resources) holding the given plain values.
Shot Snapshot(const std::vector<std::pair<int, double>>& values)
{
  OrvaneLumetrim plug{IPlugInstanceInfo()};
  for (const auto& v : values) plug.GetParam(v.first)->Set(v.second);
  plug.RedrawParamControls();
  cairo_surface_t* s = plug.GetGUI()->RenderSnapshot(true);
  Shot shot;
  shot.w = cairo_image_surface_get_width(s);
  shot.h = cairo_image_surface_get_height(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < shot.h; ++y)
  {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    shot.px.insert(shot.px.end(), row, row + shot.w);
  }
  cairo_surface_destroy(s);
  return shot;
}

// Pixels whose colour differs by more than tol in some channel.
int CountDifferent(const Shot& a, const Shot& b, int tol, int* firstX, int* firstY)
{
  int n = 0;
  *firstX = *firstY = -1;
  for (int y = 0; y < std::min(a.h, b.h); ++y)
    for (int x = 0; x < std::min(a.w, b.w); ++x)
    {
      const uint32_t p = a.At(x, y), q = b.At(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > tol)
        {
          if (n++ == 0)
          {
            *firstX = x;
            *firstY = y;
          }
          break;
        }
    }
  return n;
}

// Mouse input through the system at a pixel of the window.
void ClickAtWindowPixel(HWND child, int wx, int wy)
{
  POINT p = {wx, wy};
  ClientToScreen(child, &p);
  SetCursorPos(p.x, p.y);
  Pump(30);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &in[0], sizeof(INPUT));
  Pump(30);
  SendInput(1, &in[1], sizeof(INPUT));
  PumpInput();
}

// The same at a point of the editor (editor pixels).
void ClickAt(HWND child, double scale, int x, int y)
{
  ClickAtWindowPixel(child, static_cast<int>(x * scale + 0.5), static_cast<int>(y * scale + 0.5));
}

void TypeKeys(const char* keys)
{
  for (const char* k = keys; *k; ++k)
  {
    const WORD vk = *k == '\n' ? VK_RETURN : static_cast<WORD>(VkKeyScanA(*k) & 0xFF);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    Pump(30);
  }
  PumpInput();
}

class EditorWindowTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (IsHighDpiCase() && !std::getenv("OL_HIGH_DPI_CHILD"))
      GTEST_SKIP() << "runs in the 144-DPI process that EditorWindowDpi.At144DpiInAProcessOfItsOwn starts";
    // Hosts are DPI-aware: their window coordinates are the screen's pixels.
    SetProcessDPIAware();
    plug = bundletest::NewInstance();
    ASSERT_TRUE(plug);
    view = plug->CreateView();
    ASSERT_NE(view, nullptr);
    ViewRect r;
    ASSERT_EQ(view->getSize(&r), kResultTrue);
    // One host window for all cases: under Wine without a window manager,
    // taking a top-level window down waits for the X server for a while.
    if (!host) host = CreateHostWindow(r.getWidth(), r.getHeight());
    ASSERT_NE(host, nullptr);
    SetForegroundWindow(host);
    ASSERT_EQ(view->attached(host, kPlatformTypeHWND), kResultOk);
    child = GetWindow(host, GW_CHILD);
    ASSERT_NE(child, nullptr);
    HDC dc = GetDC(nullptr);
    scale = std::max(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)) / 96.0;
    ReleaseDC(nullptr, dc);
    Pump(300); // first paint and a few timer ticks
  }

  void TearDown() override
  {
    if (view)
    {
      view->removed();
      view->release();
    }
    Pump(20);
  }

  static void TearDownTestSuite()
  {
    if (host) DestroyWindow(host);
    host = nullptr;
  }

  // Pixels of the screen that differ from the snapshot by more than 2 levels
  // (all of them if the sizes differ).
  int ScreenDifference(const Shot& ref, Shot* screen, int* fx, int* fy)
  {
    *screen = ScreenShot(child);
    *fx = *fy = -1;
    if (screen->w != ref.w || screen->h != ref.h) return ref.w * ref.h;
    return CountDifferent(*screen, ref, 2, fx, fy);
  }
  // Handles messages until the screen shows the snapshot of the plug-in
  // holding these plain values, for at most kWaitMs; whether it does.
  bool ScreenShows(const std::vector<std::pair<int, double>>& values)
  {
    const Shot ref = Snapshot(values);
    Shot screen;
    int fx, fy;
    return PumpUntil([&] { return ScreenDifference(ref, &screen, &fx, &fy) == 0; });
  }

  // The screen matches the snapshot, every pixel within 2 levels, once the
  // window has drawn (at most kWaitMs).
  void ExpectScreenMatches(const std::vector<std::pair<int, double>>& values, const std::string& name)
  {
    const Shot ref = Snapshot(values);
    Shot screen;
    int fx, fy;
    PumpUntil([&] { return ScreenDifference(ref, &screen, &fx, &fy) == 0; });
    ASSERT_EQ(screen.w, ref.w);
    ASSERT_EQ(screen.h, ref.h);
    screen.WritePng(name + "-screen.png");
    ref.WritePng(name + "-snapshot.png");
    const int n = CountDifferent(screen, ref, 2, &fx, &fy);
    EXPECT_EQ(n, 0) << "first different pixel at (" << fx << ", " << fy << "): screen " << std::hex
                    << (fx >= 0 ? screen.At(fx, fy) : 0) << ", snapshot " << (fx >= 0 ? ref.At(fx, fy) : 0);
  }

  // The host destroys its window with the view open: the editor's window
  // goes with it.
  void DestroyHostWindow()
  {
    DestroyWindow(host);
    host = nullptr;
    Pump(50);
    EXPECT_FALSE(IsWindow(child));
  }
  // Then the host closes the view and opens it in a new window of its own.
  void ReopenInNewHostWindow()
  {
    EXPECT_EQ(view->removed(), kResultOk);
    ViewRect r;
    ASSERT_EQ(view->getSize(&r), kResultTrue);
    host = CreateHostWindow(r.getWidth(), r.getHeight());
    ASSERT_EQ(view->attached(host, kPlatformTypeHWND), kResultOk);
    child = GetWindow(host, GW_CHILD);
    ASSERT_NE(child, nullptr);
  }

  bool LastCallIsEnd() const
  {
    const auto calls = plug->Handler().Calls();
    return !calls.empty() && calls.back().kind == olhost::HandlerCall::kEnd;
  }

  static bool IsHighDpiCase()
  {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) ==
           "AtHighDpiThePictureIsStretchedAndPressesDivided";
  }

  std::unique_ptr<olhost::PluginInstance> plug;
  IPlugView* view = nullptr;
  static HWND host;
  HWND child = nullptr;
  double scale = 1.0;
};

HWND EditorWindowTest::host = nullptr;

TEST_F(EditorWindowTest, ChildWindowOfTheHostAtTheScaledSize)
{
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(GetParent(child), host);
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
  RECT rc;
  GetClientRect(child, &rc);
  EXPECT_EQ(rc.right, static_cast<LONG>(std::ceil(264 * scale - 1e-9)));
  EXPECT_EQ(rc.bottom, static_cast<LONG>(std::ceil(513 * scale - 1e-9)));

  // Closing the view destroys the window; opening it again makes a new one.
  view->removed();
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);
  ASSERT_EQ(view->attached(host, kPlatformTypeHWND), kResultOk);
  child = GetWindow(host, GW_CHILD);
  EXPECT_NE(child, nullptr);
}

// A host that destroys its window before closing the view: the editor's
// window goes with it, and closing and opening the view later still work.
TEST_F(EditorWindowTest, HostWindowDestroyedBeforeTheViewIsClosed)
{
  DestroyHostWindow();
  ASSERT_NO_FATAL_FAILURE(ReopenInNewHostWindow());
  ExpectScreenMatches({}, "editor-reopened");
}

TEST_F(EditorWindowTest, ScreenShowsTheOffscreenSnapshot)
{
  ExpectScreenMatches({}, "editor-defaults");
  // The texts are drawn: the version label "V. 1.2.1" leaves light pixels
  // (text colour 220, 220, 220) in its rectangle (163, 491, 243, 502).
  const Shot screen = ScreenShot(child);
  int light = 0;
  for (int y = 487; y < 507; ++y)
    for (int x = 163; x < 243; ++x)
      if (((screen.At(static_cast<int>(x * scale), static_cast<int>(y * scale)) >> 8) & 0xFF) > 150) ++light;
  EXPECT_GT(light, 20);
}

TEST_F(EditorWindowTest, ClickOnTheDcBlockSwitchTogglesTheParameter)
{
  plug->Handler().ClearCalls();
  ClickAt(child, scale, 126, 26);
  PumpUntil([&] { return LastCallIsEnd(); });
  EXPECT_EQ(plug->Normalized(0), 1.0);
  const auto calls = plug->Handler().Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().kind, olhost::HandlerCall::kBegin);
  EXPECT_EQ(calls.front().id, 0u);
  bool performed = false;
  for (const auto& c : calls)
    if (c.kind == olhost::HandlerCall::kPerform && c.id == 0 && c.value == 1.0) performed = true;
  EXPECT_TRUE(performed);
  EXPECT_EQ(calls.back().kind, olhost::HandlerCall::kEnd);
  ExpectScreenMatches({{0, 1.0}}, "editor-dcblock-on");

  // A second click, off the first one's place, turns it off again.
  PassDoubleClickTime();
  ClickAt(child, scale, 120, 30);
  PumpUntil([&] { return plug->Normalized(0) == 0.0; });
  EXPECT_EQ(plug->Normalized(0), 0.0);
}

// Processing marks the meters dirty from the audio side; the redraw timer
// alone brings them to the screen, without any input to the window.
TEST_F(EditorWindowTest, MetersReachTheScreenOnTheRedrawTimer)
{
  const Shot before = ScreenShot(child);
  ASSERT_TRUE(plug->Start(48000.0, 512, Vst::kSample32));
  olhost::AudioBuffers<float> in(2, 512), out(2, 512);
  for (auto& ch : in.data) std::fill(ch.begin(), ch.end(), 0.5f); // about -6 dB
  for (int i = 0; i < 20; ++i) plug->Process(in.Ptrs(), out.Ptrs(), 512);
  // The left peak meter's bar (editor x 24..31, y 18..441) lights up.
  int changed = 0;
  PumpUntil([&] {
    const Shot after = ScreenShot(child);
    changed = 0;
    for (int y = 18; y < 442; ++y)
      for (int x = 24; x < 32; ++x)
        if (before.At(static_cast<int>(x * scale), static_cast<int>(y * scale)) !=
            after.At(static_cast<int>(x * scale), static_cast<int>(y * scale)))
          ++changed;
    return changed > 8 * 300;
  });
  EXPECT_GT(changed, 8 * 300) << "the lit part of the bar did not reach the screen";
  plug->Stop();
}

TEST_F(EditorWindowTest, TypedValueForTheGainKnob)
{
  // A press on the gain knob's value text opens the text entry; the typed
  // value is committed with Enter.
  ClickAt(child, scale, 168, 269);
  TypeKeys("12\n");
  PumpUntil([&] { return std::fabs(plug->Plain(7) - 12.0) < 1e-9; });
  EXPECT_NEAR(plug->Plain(7), 12.0, 1e-9);

  // Esc leaves the value as it was: the field goes and the knob shows 12.
  PassDoubleClickTime();
  ClickAt(child, scale, 168, 269);
  TypeKeys("-3");
  INPUT esc[2] = {};
  esc[0].type = esc[1].type = INPUT_KEYBOARD;
  esc[0].ki.wVk = esc[1].ki.wVk = VK_ESCAPE;
  esc[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, esc, sizeof(INPUT));
  PumpInput();
  EXPECT_TRUE(ScreenShows({{7, 12.0}})) << "the text field stays on screen";
  EXPECT_NEAR(plug->Plain(7), 12.0, 1e-9);

  // A wheel turn in the editor cancels as well.
  PassDoubleClickTime();
  ClickAt(child, scale, 168, 269);
  TypeKeys("-3");
  INPUT wheel = {};
  wheel.type = INPUT_MOUSE;
  wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
  wheel.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
  SendInput(1, &wheel, sizeof(INPUT));
  PumpInput();
  EXPECT_TRUE(ScreenShows({{7, 12.0}})) << "the text field stays on screen";
  EXPECT_NEAR(plug->Plain(7), 12.0, 1e-9);

  // Losing the keyboard commits.
  PassDoubleClickTime();
  ClickAt(child, scale, 168, 269);
  TypeKeys("-3");
  SetFocus(host);
  PumpUntil([&] { return std::fabs(plug->Plain(7) + 3.0) < 1e-9; });
  EXPECT_NEAR(plug->Plain(7), -3.0, 1e-9);
}

TEST_F(EditorWindowTest, TheEntryOpensOnTheNearestWholeNumber)
{
  // A host that keeps normalised values as 32-bit floats sets Pan -40 as
  // 0.300000012f (-39.9999976). A press on the pan knob's text opens the
  // entry on the number the knob shows; Enter commits it as it stands.
  ASSERT_EQ(plug->Controller()->setParamNormalized(9, 0.300000012f), kResultTrue);
  ClickAt(child, scale, 91, 371);
  TypeKeys("\n");
  PumpUntil([&] { return LastCallIsEnd(); });
  EXPECT_NEAR(plug->Plain(9), -40.0, 1e-9);
}

// Runs in the 144-DPI process (s = 1.5): the window is 396 by 770 pixels,
// shows the picture stretched by 1.5, and a press at window pixel (171, 21)
// reaches the DC block switch at editor pixel (114, 14).
TEST_F(EditorWindowTest, AtHighDpiThePictureIsStretchedAndPressesDivided)
{
  ASSERT_EQ(scale, 1.5);
  RECT rc;
  GetClientRect(child, &rc);
  EXPECT_EQ(rc.right, 396);
  EXPECT_EQ(rc.bottom, 770);
  ExpectScreenMatches({}, "editor-144dpi");
  ClickAtWindowPixel(child, 171, 21);
  PumpUntil([&] { return plug->Normalized(0) == 1.0; });
  EXPECT_EQ(plug->Normalized(0), 1.0);
  // (170, 20) is editor pixel (113, 13), just outside the switch.
  PassDoubleClickTime();
  ClickAtWindowPixel(child, 170, 20);
  EXPECT_EQ(plug->Normalized(0), 1.0);
}

// The screen's DPI is read when a process starts: the 144-DPI case runs in a
// process of its own, started with the prefix's DPI set to 144, which is set
// back afterwards.
TEST(EditorWindowDpi, At144DpiInAProcessOfItsOwn)
{
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD previous = 0, size = sizeof(previous), type = 0;
  const bool hadValue = RegQueryValueExW(key, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&previous), &size) ==
                            ERROR_SUCCESS &&
                        type == REG_DWORD;
  const DWORD dpi = 144;
  ASSERT_EQ(RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi)),
            ERROR_SUCCESS);

  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(exe) +
                     L"\" --gtest_filter=EditorWindowTest.AtHighDpiThePictureIsStretchedAndPressesDivided";
  SetEnvironmentVariableW(L"OL_HIGH_DPI_CHILD", L"1");
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  const bool started = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(L"OL_HIGH_DPI_CHILD", nullptr);
  DWORD exitCode = 1;
  if (started)
  {
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 2);
    GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }

  if (hadValue)
    RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous), sizeof(previous));
  else
    RegDeleteValueW(key, L"LogPixels");
  RegCloseKey(key);

  ASSERT_TRUE(started);
  EXPECT_EQ(exitCode, 0u) << "the 144-DPI process failed (its output is above)";
}

} // namespace

// ---------------------------------------------------------------- the editor in a host's hands

#include <functional>

namespace {

// The host window's keys, as its window procedure receives them.
struct HostKeys
{
  // Key presses and characters.
  static std::vector<std::pair<UINT, WPARAM>>& Seen()
  {
    static std::vector<std::pair<UINT, WPARAM>> seen;
    return seen;
  }
  // Key releases.
  static std::vector<WPARAM>& Ups()
  {
    static std::vector<WPARAM> ups;
    return ups;
  }
  static WNDPROC& Previous()
  {
    static WNDPROC previous = nullptr;
    return previous;
  }
  // When set, the host hands every key message on to this child window, as
  // some hosts do, and answers with what the child answers.
  static HWND& ForwardTo()
  {
    static HWND child = nullptr;
    return child;
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
  {
    if (msg == WM_KEYDOWN || msg == WM_CHAR) Seen().push_back({msg, wParam});
    if (msg == WM_KEYUP) Ups().push_back(wParam);
    if (ForwardTo() && (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_KEYUP))
      return SendMessageW(ForwardTo(), msg, wParam, lParam);
    return CallWindowProcW(Previous(), hwnd, msg, wParam, lParam);
  }
  // Records the host window's keys while it lives.
  explicit HostKeys(HWND host) : mHost(host)
  {
    Seen().clear();
    Ups().clear();
    Previous() = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostKeys::Proc)));
  }
  ~HostKeys()
  {
    ForwardTo() = nullptr;
    SetWindowLongPtrW(mHost, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Previous()));
  }
  static bool SawKeyDown(WPARAM vk)
  {
    for (const auto& k : Seen())
      if (k.first == WM_KEYDOWN && k.second == vk) return true;
    return false;
  }
  static int Count(UINT msg, WPARAM w)
  {
    if (msg == WM_KEYUP) return static_cast<int>(std::count(Ups().begin(), Ups().end(), w));
    return static_cast<int>(std::count(Seen().begin(), Seen().end(), std::make_pair(msg, w)));
  }

private:
  HWND mHost;
};

int CountCalls(olhost::PluginInstance& plug, olhost::HandlerCall::Kind kind, Vst::ParamID id)
{
  int n = 0;
  for (const auto& c : plug.Handler().Calls())
    if (c.kind == kind && c.id == id) ++n;
  return n;
}

void MouseButton(bool down)
{
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof(INPUT));
}

// The pointer to a point of the editor (editor pixels).
void PointerTo(HWND child, double scale, int x, int y)
{
  POINT p = {static_cast<int>(x * scale + 0.5), static_cast<int>(y * scale + 0.5)};
  ClientToScreen(child, &p);
  SetCursorPos(p.x, p.y);
}

} // namespace

TEST_F(EditorWindowTest, KeysReachTheHostUnlessTheTextEntryHasThem)
{
  HostKeys keys(host);
  SetFocus(host);
  const WPARAM k = static_cast<WPARAM>(VkKeyScanA('k') & 0xFF);

  // A click on a switch leaves the keyboard with the host.
  ClickAt(child, scale, 126, 26);
  ASSERT_EQ(plug->Normalized(0), 1.0);
  EXPECT_NE(GetFocus(), child);
  EXPECT_EQ(SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
  TypeKeys("k");
  EXPECT_TRUE(HostKeys::SawKeyDown(k)) << "the host's shortcut key after a click on a switch";

  // Given the focus by the host, the editor passes on what it does not use.
  SetFocus(child);
  Pump(30);
  HostKeys::Seen().clear();
  TypeKeys("k");
  EXPECT_TRUE(HostKeys::SawKeyDown(k)) << "passed on to the host's window";

  // The gain knob's text entry takes the focus and every key while open,
  // and gives the focus back when it closes.
  SetFocus(host);
  PassDoubleClickTime();
  ClickAt(child, scale, 168, 269);
  EXPECT_EQ(GetFocus(), child);
  EXPECT_NE(SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
  HostKeys::Seen().clear();
  TypeKeys("7\n");
  EXPECT_NEAR(plug->Plain(7), 7.0, 1e-9);
  EXPECT_TRUE(HostKeys::Seen().empty()) << "the host saw " << HostKeys::Seen().size() << " of the entry's keys";
  EXPECT_EQ(GetFocus(), host);
}

// However the press ends without a release (the view closed, the mouse
// taken by another window, the host's window destroyed with the editor's in
// it), the host's gesture ends, once.
TEST_F(EditorWindowTest, ClosingOrLosingTheMouseMidDragEndsTheGesture)
{
  const Vst::ParamID gain = 7;
  enum class Ending { kViewClosed, kCaptureTaken, kHostWindowDestroyed };
  for (const Ending ending : {Ending::kViewClosed, Ending::kCaptureTaken, Ending::kHostWindowDestroyed})
  {
    SCOPED_TRACE(ending == Ending::kViewClosed     ? "the view closed"
                 : ending == Ending::kCaptureTaken ? "the capture taken"
                                                   : "the host's window destroyed");
    PassDoubleClickTime();
    plug->Handler().ClearCalls();
    PointerTo(child, scale, 140, 240);
    Pump(30);
    MouseButton(true);
    ASSERT_TRUE(PumpUntil([&] { return CountCalls(*plug, olhost::HandlerCall::kPerform, gain) >= 1; }));
    PointerTo(child, scale, 140, 220);
    ASSERT_TRUE(PumpUntil([&] { return CountCalls(*plug, olhost::HandlerCall::kPerform, gain) >= 2; }))
      << "the drag reached the knob";
    switch (ending)
    {
      case Ending::kViewClosed: view->removed(); break;
      case Ending::kCaptureTaken: SetCapture(host); break; // another window takes the mouse
      case Ending::kHostWindowDestroyed: DestroyHostWindow(); break;
    }
    Pump(30);
    const auto calls = plug->Handler().Calls();
    EXPECT_EQ(olhost::GestureFault(calls), "");
    EXPECT_EQ(CountCalls(*plug, olhost::HandlerCall::kBegin, gain), 1);
    EXPECT_EQ(CountCalls(*plug, olhost::HandlerCall::kEnd, gain), 1);
    MouseButton(false);
    Pump(50);
    if (ending == Ending::kCaptureTaken) ReleaseCapture();
    EXPECT_EQ(CountCalls(*plug, olhost::HandlerCall::kEnd, gain), 1) << "nothing more after the release";
    if (ending == Ending::kViewClosed)
    {
      ASSERT_EQ(view->attached(host, kPlatformTypeHWND), kResultOk);
      child = GetWindow(host, GW_CHILD);
      ASSERT_NE(child, nullptr);
    }
    if (ending == Ending::kHostWindowDestroyed) ASSERT_NO_FATAL_FAILURE(ReopenInNewHostWindow());
  }
}

// A press on the gain knob's value text opens its text entry and starts no
// drag: moving the mouse with the button held changes nothing, the host sees
// the press's gesture whole with no edit in it, and Enter or Escape then
// leaves the value the entry showed. A press on the knob's body still drags.
TEST_F(EditorWindowTest, APressOnTheKnobsTextStartsNoDrag)
{
  const Vst::ParamID gain = 7;
  auto entryOpen = [&] { return (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS) != 0; };
  auto calls = [&](olhost::HandlerCall::Kind kind) { return CountCalls(*plug, kind, gain); };
  struct Case
  {
    const char* name;
    int x, y;        // the press, editor pixels
    WORD closingKey; // closes the entry the press opens; 0 where it opens none
  };
  for (const Case& c : {Case{"the text, then Enter", 168, 269, VK_RETURN},
                        Case{"the text, then Escape", 168, 269, VK_ESCAPE}, Case{"the body", 140, 240, 0}})
  {
    SCOPED_TRACE(c.name);
    const bool onText = c.closingKey != 0;
    PassDoubleClickTime();
    const double before = plug->Plain(gain);
    plug->Handler().ClearCalls();
    PointerTo(child, scale, c.x, c.y);
    PumpInput();
    MouseButton(true);
    EXPECT_TRUE(PumpUntil([&] { return calls(olhost::HandlerCall::kBegin) == 1 && entryOpen() == onText; }))
      << "the press began its gesture" << (onText ? " and opened the entry" : "");
    // 30 pixels down with the button held, each step handled before the next.
    for (int dy = 5; dy <= 30; dy += 5)
    {
      PointerTo(child, scale, c.x, c.y + dy);
      PumpInput();
    }
    if (!onText) EXPECT_TRUE(PumpUntil([&] { return plug->Plain(gain) < before; })) << "the drag turned the knob down";
    MouseButton(false);
    EXPECT_TRUE(PumpUntil([&] { return calls(olhost::HandlerCall::kEnd) >= 1; })) << "the release ended the gesture";
    PumpInput();

    EXPECT_EQ(olhost::GestureFault(plug->Handler().Calls()), "");
    EXPECT_EQ(calls(olhost::HandlerCall::kBegin), 1);
    EXPECT_EQ(calls(olhost::HandlerCall::kEnd), 1);
    if (!onText)
    {
      EXPECT_GE(calls(olhost::HandlerCall::kPerform), 1);
      EXPECT_FALSE(entryOpen());
      continue;
    }
    EXPECT_EQ(plug->Plain(gain), before) << "the knob moved behind the open entry";
    EXPECT_EQ(calls(olhost::HandlerCall::kPerform), 0);
    EXPECT_TRUE(entryOpen()) << "the entry stays open after the release";

    const size_t callsBefore = plug->Handler().Calls().size();
    INPUT key[2] = {};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = c.closingKey;
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, key, sizeof(INPUT));
    EXPECT_TRUE(PumpUntil([&] { return !entryOpen(); })) << "the key closed the entry";
    PumpInput();
    EXPECT_EQ(plug->Plain(gain), before) << "the value the entry showed";
    EXPECT_EQ(plug->Handler().Calls().size(), callsBefore) << "closing the entry on its own value is no edit";
    EXPECT_TRUE(ScreenShows({{gain, before}})) << "no text field or moved knob on screen";
  }
}

// A host window that hands every key message on to its child: wherever the
// keyboard focus is, each key reaches the host once, and the editor's window
// does not bounce it back and forth.
TEST_F(EditorWindowTest, AHostThatHandsKeysToItsChildGetsEachKeyOnce)
{
  HostKeys keys(host);
  HostKeys::ForwardTo() = child;
  const WPARAM k = static_cast<WPARAM>(VkKeyScanA('k') & 0xFF);
  for (const bool editorHasFocus : {true, false})
  {
    SCOPED_TRACE(editorHasFocus ? "the editor's window has the focus" : "the host's window has the focus");
    SetFocus(editorHasFocus ? child : host);
    Pump(30);
    ASSERT_EQ(GetFocus(), editorHasFocus ? child : host);
    HostKeys::Seen().clear();
    HostKeys::Ups().clear();
    TypeKeys("k");
    EXPECT_EQ(HostKeys::Count(WM_KEYDOWN, k), 1);
    EXPECT_EQ(HostKeys::Count(WM_CHAR, 'k'), 1);
    EXPECT_EQ(HostKeys::Count(WM_KEYUP, k), 1);
  }
  SetFocus(host);
}

namespace {

// A component handler that runs an action once, from inside the next
// beginEdit, as a host that rebuilds its window on an edit does.
class HandlerActingInBeginEdit : public olhost::ComponentHandler
{
public:
  std::function<void()> onBegin;
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override
  {
    const tresult r = olhost::ComponentHandler::beginEdit(id);
    if (onBegin)
    {
      auto action = std::move(onBegin);
      onBegin = nullptr;
      action();
    }
    return r;
  }
};

} // namespace

// The host closes the view from inside the beginEdit of a click on the gain
// knob's text and on its body: every begin has its end, the press goes no
// further, and the view opens again showing the value as it was.
TEST_F(EditorWindowTest, ViewClosedInsideBeginEdit)
{
  HandlerActingInBeginEdit handler;
  ASSERT_EQ(plug->Controller()->setComponentHandler(&handler), kResultTrue);
  struct Restore
  {
    olhost::PluginInstance& plug;
    ~Restore() { plug.Controller()->setComponentHandler(&plug.Handler()); }
  } restore{*plug};

  struct Place
  {
    const char* name;
    int x, y;
  };
  for (const Place& place : {Place{"the knob's text", 168, 269}, Place{"the knob's body", 140, 240}})
  {
    SCOPED_TRACE(place.name);
    PassDoubleClickTime();
    handler.ClearCalls();
    bool closed = false;
    handler.onBegin = [&] {
      EXPECT_EQ(view->removed(), kResultOk);
      closed = true;
    };
    ClickAt(child, scale, place.x, place.y);
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    Pump(50);
    EXPECT_FALSE(IsWindow(child));
    const auto calls = handler.Calls();
    EXPECT_EQ(olhost::GestureFault(calls), "");
    int begins = 0, ends = 0;
    for (const auto& c : calls)
    {
      begins += c.kind == olhost::HandlerCall::kBegin;
      ends += c.kind == olhost::HandlerCall::kEnd;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(plug->Plain(7), 0.0);

    ASSERT_EQ(view->attached(host, kPlatformTypeHWND), kResultOk);
    child = GetWindow(host, GW_CHILD);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(ScreenShows({})) << "no text field or changed knob on screen";
    EXPECT_NE(GetFocus(), child) << "the keyboard stays with the host";
  }
}

// ---------------------------------------------------------------- a host that calls no InitDll

namespace {

std::wstring Wide(const std::string& s)
{
  std::wstring w(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], static_cast<int>(w.size()));
  w.resize(w.size() - 1); // the terminating zero
  return w;
}

// Pixels that differ in the rectangles (all of them if the sizes differ).
int DifferentIn(const Shot& a, const Shot& b, const std::vector<IRECT>& areas)
{
  int n = 0;
  for (const IRECT& r : areas)
    for (int y = r.T; y < r.B; ++y)
      for (int x = r.L; x < r.R; ++x)
        if (a.w != b.w || a.h != b.h || a.At(x, y) != b.At(x, y)) ++n;
  return n;
}

// Opens the instance's editor in a new host window, waits until its window
// shows the reference pixels in every one of the rectangles (window pixels),
// and returns what it shows there (the whole window). With no reference, it
// waits for the first paint and the timer ticks that follow.
bool ShowEditor(olhost::PluginInstance& plug, const std::vector<IRECT>& areas, const Shot* reference, Shot* shown)
{
  IPlugView* view = plug.CreateView();
  if (!view) return false;
  ViewRect r;
  view->getSize(&r);
  HWND host = CreateHostWindow(r.getWidth(), r.getHeight());
  const bool opened = host && view->attached(host, kPlatformTypeHWND) == kResultOk;
  HWND child = opened ? GetWindow(host, GW_CHILD) : nullptr;
  if (child)
  {
    if (reference)
    {
      PumpUntil([&] {
        *shown = ScreenShot(child);
        return DifferentIn(*shown, *reference, areas) == 0;
      });
    }
    else
    {
      Pump(500);
    }
    *shown = ScreenShot(child);
  }
  if (opened) view->removed();
  view->release();
  if (host) DestroyWindow(host);
  Pump(20);
  return child != nullptr;
}

} // namespace

// InitDll is optional for a host. The bundle's DLL loaded and used without it
// opens its editor and draws its images: the gain knob and the DC block
// switch show the same pixels as in an instance of the DLL set up with InitDll
// (a copy of the DLL under another name, so that it is a module of its own).
// Runs in a process of its own: no InitDll may have run on the DLL before.
TEST(EditorWithoutInitDll, OpensAndDrawsItsImagesAsWithInitDll)
{
  SetProcessDPIAware();
  HDC dc = GetDC(nullptr);
  const double scale = std::max(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)) / 96.0;
  ReleaseDC(nullptr, dc);
  auto px = [scale](int v) { return static_cast<int>(v * scale); };
  // The gain knob (136, 235, 200, 299) without its text, and the DC block switch.
  const std::vector<IRECT> areas = {IRECT(px(136), px(235), px(200), px(259)),
                                    IRECT(px(114), px(14), px(138), px(38))};
  // DC Block on and "Gain Level" at +12 dB, so that neither shows its first frame.
  auto setValues = [](olhost::PluginInstance& plug) {
    plug.SetParam(0, 1.0);
    plug.SetParam(7, (12.0 + 60.0) / 120.0);
  };

  // The reference: a copy of the DLL, entered with InitDll as the test host does.
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring copy = std::wstring(temp) + L"OrvaneLumetrim_x64_with_InitDll.vst3";
  ASSERT_TRUE(CopyFileW(Wide(windll::DllPath()).c_str(), copy.c_str(), FALSE));
  Shot reference;
  {
    std::string error;
    char copyUtf8[MAX_PATH * 4];
    WideCharToMultiByte(CP_UTF8, 0, copy.c_str(), -1, copyUtf8, sizeof(copyUtf8), nullptr, nullptr);
    auto module = olhost::Module::Load(copyUtf8, &error);
    ASSERT_TRUE(module) << error;
    Steinberg::IPluginFactory* factory = module->GetFactory();
    auto plug = olhost::PluginInstance::Create(factory, 0, &error);
    factory->release();
    ASSERT_TRUE(plug) << error;
    setValues(*plug);
    ASSERT_TRUE(ShowEditor(*plug, areas, nullptr, &reference)) << "the editor of the copy entered with InitDll";
  }
  DeleteFileW(copy.c_str());

  // The bundle's DLL: LoadLibrary and GetPluginFactory, no InitDll.
  HMODULE dll = LoadLibraryW(Wide(windll::DllPath()).c_str());
  ASSERT_NE(dll, nullptr);
  auto getFactory = reinterpret_cast<olhost::Module::GetFactoryProc>(
    reinterpret_cast<void*>(GetProcAddress(dll, "GetPluginFactory")));
  ASSERT_NE(getFactory, nullptr);
  {
    std::string error;
    Steinberg::IPluginFactory* factory = getFactory();
    auto plug = olhost::PluginInstance::Create(factory, 0, &error);
    factory->release();
    ASSERT_TRUE(plug) << error;
    setValues(*plug);
    Shot shown;
    ASSERT_TRUE(ShowEditor(*plug, areas, &reference, &shown)) << "the editor did not open";
    ASSERT_EQ(shown.w, reference.w);
    ASSERT_EQ(shown.h, reference.h);
    EXPECT_EQ(DifferentIn(shown, reference, {areas[0]}), 0) << "the gain knob";
    EXPECT_EQ(DifferentIn(shown, reference, {areas[1]}), 0) << "the DC block switch";
    shown.WritePng("editor-without-initdll.png");
    reference.WritePng("editor-with-initdll.png");
  }
  FreeLibrary(dll);
}

// ---------------------------------------------------------------- the window procedure

namespace {

// A control whose press throws, as plug-in or editor code may (an allocation
// that fails).
class ThrowingControl : public IControl
{
public:
  using IControl::IControl;
  bool Draw(IGraphics*) override { return true; }
  void OnMouseDown(int, int, IMouseMod*) override { throw std::bad_alloc(); }
};

} // namespace

// What the editor's code throws while the window procedure handles a message
// stays inside it: the message gets Windows' default answer, and the editor
// goes on working.
TEST(EditorWindowProcedure, NothingThrownLeavesIt)
{
  SetProcessDPIAware();
  OrvaneLumetrim plug{IPlugInstanceInfo()};
  auto* gui = static_cast<IGraphicsWin*>(plug.GetGUI());
  gui->AttachControl(new ThrowingControl(&plug, IRECT(0, 500, 10, 510)));
  HWND host = CreateHostWindow(gui->WindowWidth(), gui->WindowHeight());
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(gui->OpenWindow(host, nullptr));
  HWND child = static_cast<HWND>(gui->WindowHandle());
  const double s = gui->GetScale();
  auto at = [s](int x, int y) { return MAKELPARAM(static_cast<int>(x * s + 0.5), static_cast<int>(y * s + 0.5)); };

  EXPECT_EQ(SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 505)), 0);
  SendMessageW(child, WM_LBUTTONUP, 0, at(5, 505));
  EXPECT_TRUE(IsWindow(child));

  // A click on the DC block switch still reaches its parameter.
  SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(126, 26));
  SendMessageW(child, WM_LBUTTONUP, 0, at(126, 26));
  EXPECT_EQ(plug.GetParam(0)->Value(), 1.0);
  gui->CloseWindow();
  DestroyWindow(host);
  Pump(20);
}
