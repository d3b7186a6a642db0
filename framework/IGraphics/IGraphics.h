#pragma once
// The editor object: its control list, images, drawing, mouse routing and
// text entry. A platform window class (IGraphicsLinux, IGraphicsWin,
// IGraphicsMac) derives from it and only adds the window, its events, the
// redraw timer and the copy of the picture to the screen.
//
// Threads: the control list is fixed once the editor is attached. The audio
// thread and host threads push values and redraw marks into the controls
// (SetParameterFromPlug, SetAllControlsDirty, IControl::SetValueFromPlug);
// drawing, mouse, keys and text entry run on the user-interface thread and
// take no lock.

#include "IControl.h"
#include "IGraphicsStructs.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class IPlugBase;
class IParam;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

class IGraphics
{
public:
  // Keys for OnKeyDown: printable characters are their own code.
  enum EKey
  {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeyDelete = 127,
    kKeyLeft = 0x10001,
    kKeyRight,
    kKeyUp,
    kKeyDown,
    kKeyHome,
    kKeyEnd,
  };

  // frameRate < 1 leaves the platform's default rate.
  IGraphics(IPlugBase* plug, int width, int height, int frameRate = 0);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IPlugBase* GetPlug() const { return mPlug; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }

  // Window pixels per editor pixel (the Windows flavour's DPI scale; 1 elsewhere).
  double GetScale() const { return mScale; }
  void SetScale(double scale) { mScale = scale > 0.0 ? scale : 1.0; }

  // ---- Images.
  // Loads a filmstrip of nStates frames from the process-wide image cache,
  // decoding it on first use. An image that cannot be found or decoded
  // becomes a transparent image of nStates frames of fallbackFrameW x
  // fallbackFrameH, owned by this editor, so the instance stays usable.
  IBitmap LoadIBitmap(int id, const char* name, int nStates = 1, bool framesAreHorizontal = false,
                      int fallbackFrameW = 0, int fallbackFrameH = 0);
  // A directory searched for images after the module's own resources
  // (in-process use without a bundle, e.g. tests). Null clears it.
  static void SetResourceSearchPath(const char* path);
  // How many images this process has decoded so far.
  static int ImageDecodeCount();

  // ---- Controls.
  // The background: image id as control 0 (opaque copy), in front of all others.
  void AttachBackground(int id, const char* name);
  // Appends the control (the editor owns it) and returns its index.
  int AttachControl(IControl* control);
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const
  {
    return (idx >= 0 && idx < NControls()) ? mControls[static_cast<size_t>(idx)].get() : nullptr;
  }
  // Every control bound to paramIdx takes the value (normalised, or plain and
  // normalised here with the parameter's range). Any thread.
  virtual void SetParameterFromPlug(int paramIdx, double value, bool normalized);
  // Marks every control for redraw. Any thread; no allocation, no lock.
  virtual void SetAllControlsDirty();
  // After an edit: the other controls of the same parameter follow it.
  void UpdatePeers(IControl* changed);

  // ---- Drawing (user-interface thread).
  // Frame (from 1) of a filmstrip into rect with the blend.
  bool DrawBitmap(const IBitmap* bitmap, const IRECT* rect, int frame, const IChannelBlend* blend);
  // With measure, rewrites rect to the text's extent and draws nothing;
  // without, draws the text on one line, aligned by the style and centred
  // vertically, not clipped. Empty text: nothing, true. No font: false.
  bool DrawIText(const IText* text, const char* str, IRECT* rect, bool measure = false);
  // Where the pixels of str drawn on rect lie (empty for an empty text).
  IRECT TextBounds(const IText* text, const char* str, const IRECT& rect);
  // Collects the area of every control marked for redraw (taking the marks).
  bool IsDirty(IRECT* area);
  // Repaints area of the editor's picture: every visible control that meets
  // it, in index order, then the text entry.
  void Draw(const IRECT& area);
  // One redraw tick: IsDirty then Draw. painted gets the area (may be null).
  bool PaintDirty(IRECT* painted);
  // The editor's picture (unscaled, premultiplied ARGB).
  cairo_surface_t* Picture();
  // The whole editor rendered anew into a new image surface (the caller
  // destroys it), or at the window scale. Leaves the redraw marks alone.
  cairo_surface_t* RenderSnapshot(bool windowScale = false);
  bool WriteSnapshotPNG(const char* path, bool windowScale = false);

  // ---- Mouse and keys, in window pixels (divided by the scale, fractions
  // dropped). The editor wraps a press on a parameter control in a host edit
  // gesture; a right press on one first offers the host's context menu.
  void OnMouseDown(int x, int y, const IMouseMod& mod);
  void OnMouseUp(int x, int y, const IMouseMod& mod);
  void OnMouseDrag(int x, int y, const IMouseMod& mod);
  void OnMouseDblClick(int x, int y, const IMouseMod& mod);
  // Ignored while a press is held: an edit is never sent inside another
  // control's gesture.
  void OnMouseWheel(int x, int y, const IMouseMod& mod, int d);
  // The press in progress ends without a release (the window closes, or the
  // mouse capture went elsewhere): the host's gesture is ended.
  void OnMouseCaptureLost();
  // True when the key was taken (by the text entry or menu); every other key
  // is left to the host.
  bool OnKeyDown(int key);
  // The editor lost the keyboard: an open text entry commits.
  void OnFocusLost();
  // Index of the highest-index visible, enabled control hit at editor pixel (x, y); -1 if none.
  int GetMouseControlIdx(int x, int y) const;
  void WindowToEditor(int wx, int wy, int* x, int* y) const;

  // ---- Text entry and pop-up menu for a control's parameter.
  void PromptUserInput(IControl* control, IParam* param, const IRECT* rect);
  // Reads text as a number (0 when it is none) and hands it to the control.
  void SetFromStringAfterPrompt(IControl* control, IParam* param, const char* text);
  bool TextEntryActive() const { return mEntry.active && !mEntry.menu; }
  bool MenuActive() const { return mEntry.active && mEntry.menu; }
  // The text entry or the pop-up menu is open: keys and the focus are theirs.
  bool EntryOrMenuOpen() const { return mEntry.active; }
  std::string TextEntryText() const { return mEntry.text; }
  IRECT TextEntryRect() const { return mEntry.rect; }
  // The menu's items (display texts) and the rectangle of item i.
  int MenuItemCount() const { return static_cast<int>(mEntry.items.size()); }
  IRECT MenuItemRect(int i) const;
  void CancelTextEntry();
  void CommitTextEntry();

  // ---- The window, as a format adapter's view opens and closes it.
  // A host may close the editor from inside any call the editor makes to it
  // (beginEdit, performEdit, endEdit, its context menu), and may open it
  // again there. Whoever calls into the editor from a window event marks the
  // window first and, once the call returns, goes on only while it is still
  // open: the same window, not closed in between.
  struct WindowMark
  {
    unsigned session;
    bool open;
  };
  WindowMark MarkWindow() const { return {mWindowSession, WindowIsOpen()}; }
  // Moves on each time the window closes (WindowClosing).
  unsigned WindowSession() const { return mWindowSession; }
  bool StillOpen(const WindowMark& mark) const
  {
    return mark.session == mWindowSession && (!mark.open || WindowIsOpen());
  }

  // parent: the host's window (X11 window id on Linux, HWND on Windows);
  // platformContext: on Linux the host's Steinberg::Linux::IRunLoop*, else null.
  virtual bool OpenWindow(void* /*parent*/, void* /*platformContext*/) { return false; }
  virtual void CloseWindow() {}
  virtual bool WindowIsOpen() const { return false; }
  // Window size in the host's pixels (scaled on Windows).
  virtual int WindowWidth() const;
  virtual int WindowHeight() const;

protected:
  // Called by the platform window while it opens: everything is drawn anew.
  void PrepareForWindow();
  // Called by the platform window first thing as it closes, and when it finds
  // its window destroyed under it: an open text entry or menu is cancelled, a
  // press in progress ends together with its host gesture, and every mark
  // taken before (MarkWindow) no longer holds.
  void WindowClosing();
  // The text entry or menu has closed (committed, cancelled, or with the
  // window): the platform window gives the keyboard back.
  virtual void OnEntryClosed() {}
  // The module handle the platform reads the image resources through (null
  // where images are files).
  virtual void* ResourceModule() const { return nullptr; }

private:
  struct MenuItem
  {
    double value;
    std::string text;
  };
  struct TextEntry
  {
    bool active = false;
    bool menu = false;
    IControl* control = nullptr;
    IParam* param = nullptr;
    IRECT rect;       // field, or the rectangle the menu hangs from
    IRECT menuRect;   // the whole menu
    IText style;
    std::string text;
    size_t caret = 0;
    bool selectAll = false;
    int maxLen = 7;
    bool allowDecimal = false;
    std::vector<MenuItem> items;
    int current = -1;
  };

  cairo_font_face_t* FontFace(const IText* text);
  cairo_t* MeasureContext();
  void DrawTextEntry();
  IRECT EntryArea() const;
  void MarkEntryDirty() { mEntryDirty = mEntryDirty.Union(EntryArea()); }
  void CloseEntry();
  bool EntryAccepts(char c) const;
  // Typed text as a normalised value: the number it starts with (0 when it
  // starts with none), limited to the parameter's range.
  static double EntryValue(const IParam* param, const char* text);
  // Tells the host that an edit of paramIdx begins. False when the host
  // closed the editor meanwhile: the edit has then been ended at once, and
  // the caller goes no further.
  bool BeginHostEdit(int paramIdx);
  // The gesture of a press: false as BeginHostEdit.
  bool BeginGesture(int paramIdx);
  // Hands a press to control idx: captures the mouse and begins the host's
  // gesture; null when there is no such control or the host took the press.
  IControl* PressControl(int idx, int x, int y, int wx, int wy, const IMouseMod& mod);
  void EndGesture();

  IPlugBase* mPlug;
  int mWidth, mHeight, mFPS;
  double mScale = 1.0;
  std::vector<std::unique_ptr<IControl>> mControls;
  std::vector<std::vector<unsigned int>> mOwnedImages; // stand-ins for missing images

  cairo_surface_t* mPicture = nullptr;
  cairo_t* mDrawContext = nullptr;      // set during a paint
  cairo_surface_t* mMeasureSurface = nullptr;
  cairo_t* mMeasureContext = nullptr;
  std::map<std::string, cairo_font_face_t*> mFonts;

  int mMouseCapture = -1;
  int mMouseX = 0, mMouseY = 0;
  int mGestureParam = -1;
  unsigned mWindowSession = 0; // moves on each time the window closes
  // The open text entry was opened by the latest press and nothing has been
  // typed since: a double click completing that press belongs to the control.
  bool mEntryFromPress = false;
  // The held press opened the text entry or menu: until its release the
  // mouse's movement changes nothing (the entry shows the value it edits).
  bool mPressOpenedEntry = false;

  TextEntry mEntry;
  IRECT mEntryDirty;
};

// Creates the editor object of this build's platform flavour.
IGraphics* MakeGraphics(IPlugBase* plug, int width, int height, int frameRate = 0);
