// The editor's Windows window (IGraphicsWin): a Win32 child window of the
// host's HWND that shows the editor's picture stretched by the screen's DPI
// scale, redraws dirty controls on a timer (30 a second by default), and
// hands mouse, wheel and key events to the editor in window pixels. It takes
// the keyboard focus only while its text entry or pop-up menu is open and
// passes every key it does not use on to the host's window. The host may close
// the view from inside any call that reaches it, or destroy its own window
// with the editor's in it: a press in progress then ends with its gesture, and
// nothing goes on in a window that has gone. Also the Windows
// part of the image loader: "PNG" resources by ID through the module handle
// recorded when the module was loaded (gHInstance).
//
// Other builds of the Windows flavour (the in-process tests on Linux) get the
// same class without a window: scale 1, OpenWindow fails.
#include "IGraphicsPlatforms.h"
#include "ImageCache.h"
#include "Platform.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <windowsx.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#endif

void* gHInstance = nullptr;

#if defined(_WIN32)

namespace {

// True when the name's extension after its last dot is "png", in any case.
bool HasPngExtension(const char* name)
{
  const char* dot = std::strrchr(name, '.');
  if (!dot) return false;
  std::string ext(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "png";
}

bool ReadResource(HINSTANCE module, int id, std::vector<unsigned char>& out)
{
  if (!module) return false;
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
  if (!res) return false;
  const DWORD size = SizeofResource(module, res);
  HGLOBAL handle = LoadResource(module, res);
  const void* data = handle ? LockResource(handle) : nullptr;
  if (!data || size == 0) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  out.assign(bytes, bytes + size);
  return true;
}

// ---------------------------------------------------------------- fonts

// The process's FreeType library, made once. It is never freed: cairo's font
// caches may hold faces until the process ends.
FT_Library FreeTypeLibrary()
{
  static FT_Library library = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  });
  return library;
}

// A FreeType face and the font file it reads, freed with the cairo face.
struct FontHolder
{
  std::vector<unsigned char> bytes;
  FT_Face face = nullptr;
  ~FontHolder()
  {
    if (face) FT_Done_Face(face);
  }
};
const cairo_user_data_key_t kFontHolderKey = {};

void DestroyFontHolder(void* p)
{
  delete static_cast<FontHolder*>(p);
}

// The bytes of the font that GDI selected into dc: the whole collection file
// for a face of a collection, else the font file. collection tells which.
bool SelectedFontFile(HDC dc, std::vector<unsigned char>& out, bool& collection)
{
  const DWORD ttcf = 0x66637474; // 'ttcf' as GetFontData takes table tags
  DWORD table = ttcf;
  DWORD size = GetFontData(dc, table, 0, nullptr, 0);
  collection = size != GDI_ERROR && size > 0;
  if (!collection)
  {
    table = 0;
    size = GetFontData(dc, 0, 0, nullptr, 0);
  }
  if (size == GDI_ERROR || size == 0) return false;
  out.resize(size);
  return GetFontData(dc, table, 0, out.data(), size) == size;
}

} // namespace

// The editor's font on Windows: GDI's font mapper picks the face for the
// family, style and weight (with the system's substitutes when the family is
// not installed, as every Windows program gets them), and cairo draws it
// through FreeType from the font file GDI hands over.
cairo_font_face_t* CreateWindowsFontFace(const char* family, bool bold, bool italic)
{
  FT_Library library = FreeTypeLibrary();
  if (!library || !family) return nullptr;

  LOGFONTW lf = {};
  lf.lfHeight = -100;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS; // outline fonts only: FreeType reads them
  MultiByteToWideChar(CP_UTF8, 0, family, -1, lf.lfFaceName, LF_FACESIZE);
  lf.lfFaceName[LF_FACESIZE - 1] = 0;

  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  auto holder = std::make_unique<FontHolder>();
  bool collection = false;
  wchar_t chosen[LF_FACESIZE] = {};
  const bool haveFile = font && SelectedFontFile(dc, holder->bytes, collection);
  if (haveFile) GetTextFaceW(dc, LF_FACESIZE, chosen);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  DeleteDC(dc);
  if (!haveFile) return nullptr;

  // In a collection, the face whose family GDI chose, with the asked style.
  char chosenUtf8[LF_FACESIZE * 4] = {};
  WideCharToMultiByte(CP_UTF8, 0, chosen, -1, chosenUtf8, sizeof(chosenUtf8), nullptr, nullptr);
  const FT_Long count = [&] {
    FT_Face probe = nullptr;
    if (FT_New_Memory_Face(library, holder->bytes.data(), static_cast<FT_Long>(holder->bytes.size()), -1, &probe) != 0)
      return FT_Long(0);
    const FT_Long n = probe->num_faces;
    FT_Done_Face(probe);
    return n;
  }();
  FT_Long best = 0;
  int bestScore = -1;
  for (FT_Long i = 0; i < (collection ? count : std::min<FT_Long>(count, 1)); ++i)
  {
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(library, holder->bytes.data(), static_cast<FT_Long>(holder->bytes.size()), i, &f) != 0)
      continue;
    int score = 0;
    if (f->family_name && std::strcmp(f->family_name, chosenUtf8) == 0) score += 4;
    if (((f->style_flags & FT_STYLE_FLAG_BOLD) != 0) == bold) score += 2;
    if (((f->style_flags & FT_STYLE_FLAG_ITALIC) != 0) == italic) score += 1;
    FT_Done_Face(f);
    if (score > bestScore)
    {
      bestScore = score;
      best = i;
    }
  }
  if (FT_New_Memory_Face(library, holder->bytes.data(), static_cast<FT_Long>(holder->bytes.size()), best,
                         &holder->face) != 0)
    return nullptr;

  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(holder->face, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(face, &kFontHolderKey, holder.get(), DestroyFontHolder) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  holder.release(); // the cairo face owns it now
  return face;
}

namespace {

// ---------------------------------------------------------------- window class

const wchar_t kWindowClass[] = L"OrvaneLumetrimEditorWindow";
constexpr UINT_PTR kRedrawTimer = 1;
int gClassUsers = 0; // windows open in this process (user-interface thread only)

LRESULT CALLBACK EditorWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

bool RegisterEditorClass(HINSTANCE module)
{
  if (gClassUsers++ > 0) return true;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS; // second press of a double click arrives as WM_xBUTTONDBLCLK
  wc.lpfnWndProc = EditorWndProc;
  wc.hInstance = module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  if (RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;
  --gClassUsers;
  return false;
}

void UnregisterEditorClass(HINSTANCE module)
{
  if (gClassUsers > 0 && --gClassUsers == 0) UnregisterClassW(kWindowClass, module);
}

IMouseMod ModFromWParam(WPARAM wParam, bool left, bool right)
{
  IMouseMod m;
  m.L = left || (wParam & MK_LBUTTON) != 0;
  m.R = right || (wParam & MK_RBUTTON) != 0;
  m.S = (wParam & MK_SHIFT) != 0;
  m.C = (wParam & MK_CONTROL) != 0;
  m.A = GetKeyState(VK_MENU) < 0;
  return m;
}

} // namespace

struct IGraphicsWin::Impl
{
  HWND hwnd = nullptr;
  HINSTANCE module = nullptr;
  // The picture stretched to window pixels, copied to the screen on WM_PAINT.
  cairo_surface_t* backBuffer = nullptr;
  bool captured = false;
  bool ownPaint = false;
  // The focus was taken for the text entry or menu; it goes back to
  // focusBefore (the host's window that had it) when they close.
  bool tookFocus = false;
  HWND focusBefore = nullptr;

  // Forgets the window, which is going: no message reaches the editor from
  // it, and nothing of the editor reaches it, from now on. What it had going
  // is for the caller to end.
  void Forget(HWND window)
  {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    KillTimer(window, kRedrawTimer);
    hwnd = nullptr;
    captured = false;
    tookFocus = false;
    focusBefore = nullptr;
    if (backBuffer) cairo_surface_destroy(backBuffer);
    backBuffer = nullptr;
  }
  // The window class's use by the window ends.
  void ReleaseClass()
  {
    UnregisterEditorClass(module);
    module = nullptr;
  }
};

namespace {
// The window procedure reaches its editor through the window's user data.
IGraphicsWin* EditorOf(HWND hwnd)
{
  return reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK EditorWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
  {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  IGraphicsWin* g = EditorOf(hwnd);
  if (g)
  {
    // Nothing the editor or the plug-in throws crosses into the system's
    // message dispatch: the message then gets Windows' default answer.
    try
    {
      LRESULT result = 0;
      if (g->HandleMessage(hwnd, msg, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam), &result))
        return result;
    }
    catch (...)
    {
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
} // namespace

IGraphicsWin::IGraphicsWin(IPlugBase* plug, int width, int height, int frameRate)
  : IGraphics(plug, width, height, frameRate), mImpl(new Impl)
{
  SetScale(GetSystemGUIScaleRatio());
}

IGraphicsWin::~IGraphicsWin()
{
  CloseWindow();
  delete mImpl;
}

double IGraphicsWin::GetSystemGUIScaleRatio()
{
  HDC dc = GetDC(nullptr);
  if (!dc) return 1.0;
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  const int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  const int dpi = std::max(dpiX, dpiY);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

bool IGraphicsWin::WindowIsOpen() const
{
  return mImpl->hwnd != nullptr;
}

void* IGraphicsWin::WindowHandle() const
{
  return mImpl->hwnd;
}

bool IGraphicsWin::OpenWindow(void* parent, void* /*platformContext*/)
{
  if (WindowIsOpen()) CloseWindow();
  HWND parentWnd = static_cast<HWND>(parent);
  if (!parentWnd || !IsWindow(parentWnd)) return false;

  // The window class belongs to the module that holds the window procedure.
  HINSTANCE module = static_cast<HINSTANCE>(mHInstance);
  if (!module || !RegisterEditorClass(module)) return false;

  const int w = WindowWidth(), h = WindowHeight();
  mImpl->module = module;
  mImpl->backBuffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  HWND hwnd = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                              w, h, parentWnd, nullptr, module, this);
  if (!hwnd)
  {
    cairo_surface_destroy(mImpl->backBuffer);
    mImpl->backBuffer = nullptr;
    UnregisterEditorClass(module);
    return false;
  }
  mImpl->hwnd = hwnd;
  mImpl->captured = false;
  mImpl->tookFocus = false;
  mImpl->focusBefore = nullptr;

  // Everything is drawn at once with the values the controls hold now.
  PrepareForWindow();
  PaintDirty(nullptr);
  Stretch(IRECT(0, 0, Width(), Height()));
  SetTimer(hwnd, kRedrawTimer, static_cast<UINT>(1000 / (FPS() > 0 ? FPS() : kDefaultFrameRate)), nullptr);
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  return true;
}

void IGraphicsWin::CloseWindow()
{
  if (!WindowIsOpen()) return;
  CancelTextEntry();
  HWND hwnd = mImpl->hwnd;
  if (mImpl->captured)
  {
    mImpl->captured = false;
    ReleaseCapture();
  }
  SyncFocus();
  // The focus handed back reached the host's window, whose answer may have
  // closed the view already.
  if (mImpl->hwnd != hwnd) return;
  // No more messages reach this editor, even those DestroyWindow sends.
  mImpl->Forget(hwnd);
  DestroyWindow(hwnd);
  mImpl->ReleaseClass();
  // A press still held ends here, as no release will come. The host hears
  // of it last, with the window gone: a host that closes the view again from
  // inside finds nothing left to close.
  WindowClosing();
}

// Stretches area (editor pixels) of the picture into the back buffer and
// marks the matching window pixels for painting.
void IGraphicsWin::Stretch(const IRECT& area)
{
  const IRECT a = area.Intersect(IRECT(0, 0, Width(), Height()));
  if (!mImpl->backBuffer || !a.HasArea()) return;
  const double s = GetScale();
  // Window pixels touched by the area, widened by one for the filter's reach.
  const int l = std::max(0, static_cast<int>(a.L * s) - 1), t = std::max(0, static_cast<int>(a.T * s) - 1);
  const int r = std::min(WindowWidth(), static_cast<int>(a.R * s + 0.999999) + 1);
  const int b = std::min(WindowHeight(), static_cast<int>(a.B * s + 0.999999) + 1);
  cairo_t* cr = cairo_create(mImpl->backBuffer);
  cairo_rectangle(cr, l, t, r - l, b - t);
  cairo_clip(cr);
  cairo_scale(cr, s, s);
  cairo_set_source_surface(cr, Picture(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), s == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(mImpl->backBuffer);
  if (mImpl->hwnd)
  {
    RECT rc = {l, t, r, b};
    InvalidateRect(mImpl->hwnd, &rc, FALSE);
  }
}

void IGraphicsWin::OnTimer()
{
  IRECT painted;
  if (PaintDirty(&painted)) Stretch(painted);
}

void IGraphicsWin::SyncFocus()
{
  HWND hwnd = mImpl->hwnd;
  const bool entryOpen = hwnd && EntryOrMenuOpen();
  if (entryOpen && !mImpl->tookFocus)
  {
    mImpl->tookFocus = true;
    mImpl->focusBefore = GetFocus() == hwnd ? nullptr : SetFocus(hwnd);
  }
  else if (!entryOpen && mImpl->tookFocus)
  {
    mImpl->tookFocus = false;
    HWND back = mImpl->focusBefore;
    mImpl->focusBefore = nullptr;
    // Still holding the focus: hand it back to where it was, or to the host's window.
    if (hwnd && GetFocus() == hwnd)
      SetFocus(back && IsWindow(back) ? back : GetParent(hwnd));
  }
}

// An input event handled: the picture answers at once rather than at the next
// tick, and the focus follows the text entry.
void IGraphicsWin::AfterInput()
{
  OnTimer();
  SyncFocus();
}

void IGraphicsWin::PaintWindow()
{
  HWND hwnd = mImpl->hwnd;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc && mImpl->backBuffer)
  {
    const int w = cairo_image_surface_get_width(mImpl->backBuffer);
    const int h = cairo_image_surface_get_height(mImpl->backBuffer);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = cairo_image_surface_get_stride(mImpl->backBuffer) / 4;
    bi.bmiHeader.biHeight = -h; // top-down rows, as cairo keeps them
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const RECT& rc = ps.rcPaint;
    const int l = std::max(0, static_cast<int>(rc.left)), t = std::max(0, static_cast<int>(rc.top));
    const int r = std::min(w, static_cast<int>(rc.right)), b = std::min(h, static_cast<int>(rc.bottom));
    if (r > l && b > t)
      SetDIBitsToDevice(dc, l, t, static_cast<DWORD>(r - l), static_cast<DWORD>(b - t), l, h - b, 0,
                        static_cast<UINT>(h), cairo_image_surface_get_data(mImpl->backBuffer), &bi, DIB_RGB_COLORS);
  }
  EndPaint(hwnd, &ps);
}

bool IGraphicsWin::HandleMessage(void* hwndPtr, unsigned msg, uintptr_t wParam, intptr_t lParam, intptr_t* result)
{
  HWND hwnd = static_cast<HWND>(hwndPtr);
  if (hwnd != mImpl->hwnd) return false;
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  *result = 0;
  // Mouse and keys reach the host (an edit's begin, perform and end): the host
  // may close the view there, or close it and open it again. After each such
  // call the window this message came to must still be the open one before
  // anything goes on. If it is not, whatever the call began after the close
  // ends here: a gesture is ended, a text entry closed.
  const WindowMark mark = MarkWindow();
  auto stillOpen = [&] {
    if (mImpl->hwnd == hwnd && StillOpen(mark)) return true;
    CancelTextEntry();
    OnMouseCaptureLost();
    return false;
  };
  switch (msg)
  {
    case WM_TIMER:
      if (wParam != kRedrawTimer) return false;
      OnTimer();
      return true;
    case WM_PAINT:
      PaintWindow();
      return true;
    case WM_ERASEBKGND:
      *result = 1; // the whole window is painted from the back buffer
      return true;
    case WM_GETDLGCODE:
      // Inside host dialogs, every key reaches an open text entry or menu;
      // otherwise the dialog keeps its keys.
      if (!EntryOrMenuOpen()) return false;
      *result = DLGC_WANTALLKEYS | DLGC_WANTCHARS;
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    {
      SetCapture(hwnd);
      mImpl->captured = true;
      OnMouseDown(x, y, ModFromWParam(wParam, msg == WM_LBUTTONDOWN, msg == WM_RBUTTONDOWN));
      if (stillOpen()) AfterInput();
      return true;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    {
      SetCapture(hwnd);
      mImpl->captured = true;
      OnMouseDblClick(x, y, ModFromWParam(wParam, msg == WM_LBUTTONDBLCLK, msg == WM_RBUTTONDBLCLK));
      if (stillOpen()) AfterInput();
      return true;
    }
    case WM_MOUSEMOVE:
      if (mImpl->captured && (wParam & (MK_LBUTTON | MK_RBUTTON)))
      {
        OnMouseDrag(x, y, ModFromWParam(wParam, false, false));
        if (stillOpen()) OnTimer();
      }
      return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (mImpl->captured)
      {
        mImpl->captured = false;
        ReleaseCapture();
        OnMouseUp(x, y, ModFromWParam(wParam, msg == WM_LBUTTONUP, msg == WM_RBUTTONUP));
        if (stillOpen()) AfterInput();
      }
      return true;
    case WM_CAPTURECHANGED:
      // Another window took the mouse while a press was held: the press ends
      // with its gesture, as no release will reach this window.
      if (mImpl->captured)
      {
        mImpl->captured = false;
        OnMouseCaptureLost();
        if (stillOpen()) OnTimer();
      }
      return true;
    case WM_MOUSEWHEEL:
    {
      // Wheel positions come in screen coordinates.
      POINT p = {x, y};
      ScreenToClient(hwnd, &p);
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      if (notches != 0)
      {
        OnMouseWheel(p.x, p.y, ModFromWParam(GET_KEYSTATE_WPARAM(wParam), false, false), notches);
        if (stillOpen()) AfterInput();
      }
      return true;
    }
    case WM_KEYDOWN:
    {
      if (!EntryOrMenuOpen()) return PassKeyToHost(msg, wParam, lParam, result);
      int key = 0;
      switch (wParam)
      {
        case VK_RETURN: key = kKeyEnter; break;
        case VK_ESCAPE: key = kKeyEscape; break;
        case VK_BACK: key = kKeyBackspace; break;
        case VK_DELETE: key = kKeyDelete; break;
        case VK_LEFT: key = kKeyLeft; break;
        case VK_RIGHT: key = kKeyRight; break;
        case VK_UP: key = kKeyUp; break;
        case VK_DOWN: key = kKeyDown; break;
        case VK_HOME: key = kKeyHome; break;
        case VK_END: key = kKeyEnd; break;
        default: break;
      }
      if (!key) return true; // printable keys arrive as WM_CHAR
      if (key == kKeyEnter || key == kKeyEscape || key == kKeyBackspace)
      {
        // The character Windows made of this key belongs to the entry too,
        // even once the key has closed it.
        MSG pending;
        PeekMessageW(&pending, hwnd, WM_CHAR, WM_CHAR, PM_REMOVE);
      }
      OnKeyDown(key);
      if (stillOpen()) AfterInput();
      return true;
    }
    case WM_CHAR:
      if (!EntryOrMenuOpen()) return PassKeyToHost(msg, wParam, lParam, result);
      // Control characters (Enter, Esc, Backspace) came with WM_KEYDOWN.
      if (wParam >= 32 && wParam < 127)
      {
        OnKeyDown(static_cast<int>(wParam));
        if (stillOpen()) AfterInput();
      }
      return true;
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      if (!EntryOrMenuOpen()) return PassKeyToHost(msg, wParam, lParam, result);
      return msg == WM_KEYUP; // the entry's own key releases; system keys stay with Windows
    case WM_DESTROY:
    case WM_NCDESTROY:
      // Destroyed by someone else (with the host's window) before the view
      // was closed. The window is forgotten first, so that a later close, or
      // one from inside the host's answer below, cannot reach a window that
      // is gone or someone else's. Then what it had going ends: an open text
      // entry, and a press held with its gesture, as no release will come.
      mImpl->Forget(hwnd);
      mImpl->ReleaseClass();
      WindowClosing();
      return false;
    case WM_KILLFOCUS:
      // The focus went elsewhere by itself: nothing to hand back.
      mImpl->tookFocus = false;
      mImpl->focusBefore = nullptr;
      OnFocusLost(); // an open text entry commits: an edit for the host
      if (stillOpen()) OnTimer();
      return true;
    default:
      return false;
  }
}

bool IGraphicsWin::PassKeyToHost(unsigned msg, uintptr_t wParam, intptr_t lParam, intptr_t* result)
{
  // The window whose key is on its way up to the host, on this thread.
  static thread_local HWND sPassing = nullptr;
  HWND hwnd = mImpl->hwnd;
  HWND parent = GetParent(hwnd);
  if (!parent) return false;
  // Some host windows hand key messages on to their child. A key that comes
  // back while it is being passed up, or that the host's window sends while
  // this window does not hold the keyboard focus (so the system gave it to
  // the host), is the host's own already: passing it up would bounce it
  // between the two windows. It ends here.
  if (sPassing == hwnd || GetFocus() != hwnd)
  {
    *result = 0;
    return true;
  }
  HWND outer = sPassing;
  sPassing = hwnd;
  // Only locals are touched after the host's answer: the host may have
  // closed the view, or released the editor, meanwhile.
  struct Restore
  {
    HWND value;
    ~Restore() { sPassing = value; }
  } restore{outer};
  *result = SendMessageW(parent, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  return true;
}

bool ReadModuleImageBytes(int id, const char* name, void* module, std::vector<unsigned char>& out)
{
  // The deliverable carries its images as "PNG" resources by ID.
  return HasPngExtension(name) && ReadResource(static_cast<HINSTANCE>(module), id, out);
}

#else // !_WIN32: the Windows flavour built for in-process tests elsewhere.

struct IGraphicsWin::Impl
{
};

IGraphicsWin::IGraphicsWin(IPlugBase* plug, int width, int height, int frameRate)
  : IGraphics(plug, width, height, frameRate), mImpl(new Impl)
{
  SetScale(GetSystemGUIScaleRatio());
}

IGraphicsWin::~IGraphicsWin()
{
  delete mImpl;
}

double IGraphicsWin::GetSystemGUIScaleRatio()
{
  return 1.0; // no Windows screen to ask
}

bool IGraphicsWin::WindowIsOpen() const
{
  return false;
}

void* IGraphicsWin::WindowHandle() const
{
  return nullptr;
}

bool IGraphicsWin::OpenWindow(void*, void*)
{
  return false;
}

void IGraphicsWin::CloseWindow() {}
void IGraphicsWin::Stretch(const IRECT&) {}
void IGraphicsWin::OnTimer() {}
void IGraphicsWin::PaintWindow() {}
bool IGraphicsWin::HandleMessage(void*, unsigned, uintptr_t, intptr_t, intptr_t*)
{
  return false;
}

#endif
