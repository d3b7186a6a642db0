#pragma once
// The editor's platform flavours. Each derives from IGraphics and adds only
// what its platform needs: the window, its events, the redraw timer and the
// copy of the picture to the screen.
#include "IGraphics.h"

#include <cstdint>

// Windows flavour: draws in editor pixels and shows the picture stretched by
// the screen's DPI scale; mouse positions arrive in window pixels and are
// divided by it (IGraphics::WindowToEditor). 30 redraws a second by default.
// The window itself (HWND, WM_ messages, timer, blit of RenderSnapshot's
// scaled picture or of Picture()) is added by the Windows window layer.
class IGraphicsWin : public IGraphics
{
public:
  IGraphicsWin(IPlugBase* plug, int width, int height, int frameRate = 0);
  ~IGraphicsWin() override;
  // The larger of the screen's horizontal and vertical DPI over 96 (1 where
  // the screen cannot be asked).
  static double GetSystemGUIScaleRatio();
  // The deliverable's module handle: the editor loads its "PNG" resources
  // through it and registers its window class with it. Set right after
  // creation, before any image is loaded.
  void SetHInstance(void* hinstance) { mHInstance = hinstance; }
  void* GetHInstance() const { return mHInstance; }

  // The window (framework/IGraphicsWin): a child of the host's HWND.
  bool OpenWindow(void* parent, void* platformContext) override;
  void CloseWindow() override;
  bool WindowIsOpen() const override;
  void* WindowHandle() const; // the child HWND while open
  void OnTimer();             // one redraw tick
  // The window procedure's handling; false leaves the message to Windows.
  bool HandleMessage(void* hwnd, unsigned msg, uintptr_t wParam, intptr_t lParam, intptr_t* result);

protected:
  void* ResourceModule() const override { return mHInstance; }

private:
  struct Impl;
  void Stretch(const IRECT& area);
  void PaintWindow();
  // Takes the keyboard focus while the text entry or menu is open and hands
  // it back when they close.
  void SyncFocus();
  void AfterInput();
  // A key the editor has no use for goes to the host's window.
  bool PassKeyToHost(unsigned msg, uintptr_t wParam, intptr_t lParam, intptr_t* result);
  void* mHInstance = nullptr;
  Impl* mImpl;
};

// The framework's module instance handle on Windows: the deliverable's
// handle, stored here when it is loaded (DllMain) and by the module entry hook
// (InitModule); the editor creation hands it to the Windows editor. Null
// elsewhere.
extern void* gHInstance;

#if defined(_WIN32)
// The editor's font on Windows (framework/IGraphicsWin): the face GDI picks
// for the family, drawn by cairo through FreeType. Null when none is found.
cairo_font_face_t* CreateWindowsFontFace(const char* family, bool bold, bool italic);
#endif

// macOS flavour: 25 redraws a second by default; the bundle identifier names
// the bundle whose resources hold the images.
class IGraphicsMac : public IGraphics
{
public:
  IGraphicsMac(IPlugBase* plug, int width, int height, int frameRate = 0);
  void SetBundleID(const char* id) { mBundleID = id ? id : ""; }
  const char* GetBundleID() const { return mBundleID.c_str(); }

private:
  std::string mBundleID;
};
