/*
 * Draws an editor's controls with cairo into an off-screen picture of the editor's size, turns
 * window mouse, wheel and key events into control calls, and runs either a numeric text field or
 * an item menu for editing one parameter. Controls are kept in attach order: drawing walks them
 * front to back so later ones paint over earlier ones, while hit testing walks back to front so
 * the topmost visible, ungrayed control wins. A redraw is IsDirty gathering the union of the
 * controls' dirty areas, then Draw repainting that area with mDrawContext pointing at the picture
 * while controls draw. Each press or wheel turn opens a host gesture through BeginGesture that
 * release, capture loss or the end of the turn closes, and host calls are checked against a window
 * mark because the host may close the editor inside them.
 */
#include "IGraphics.h"
#include "IPlugBase.h"
#include "ImageCache.h"
#include "Platform.h"

#include <cairo.h>
#if defined(_WIN32)
#include "IGraphicsPlatforms.h"
#else
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Highlight of the text entry's selection and of the menu's current item.
constexpr double kSelR = 51 / 255.0, kSelG = 153 / 255.0, kSelB = 1.0;

void SetColor(cairo_t* cr, const IColor& c)
{
  // Colour channels are stored as 0..255 and cairo takes 0..1, so each is divided by 255.
  cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}
} // namespace

// A frame rate below 1 is replaced by kDefaultFrameRate.
IGraphics::IGraphics(IPlugBase* plug, int width, int height, int frameRate)
  : mPlug(plug), mWidth(width), mHeight(height), mFPS(frameRate < 1 ? kDefaultFrameRate : frameRate)
{
}

IGraphics::~IGraphics()
{
  // Controls go first, then each cached font face (failed lookups are cached as null and skipped),
  // the measuring context before the surface it draws on, and the picture.
  mControls.clear();
  for (auto& f : mFonts)
    if (f.second) cairo_font_face_destroy(f.second);
  if (mMeasureContext) cairo_destroy(mMeasureContext);
  if (mMeasureSurface) cairo_surface_destroy(mMeasureSurface);
  if (mPicture) cairo_surface_destroy(mPicture);
}

int IGraphics::WindowWidth() const
{
  // The window size is the editor size times mScale, rounded up; the small subtraction keeps a
  // product that lands a hair above a whole number, say 330.0000000001, at 330 instead of 331.
  return static_cast<int>(std::ceil(mWidth * mScale - 1e-9));
}

int IGraphics::WindowHeight() const
{
  return static_cast<int>(std::ceil(mHeight * mScale - 1e-9));
}

// ---------------------------------------------------------------- images

void IGraphics::SetResourceSearchPath(const char* path)
{
  SetImageSearchPath(path);
}

int IGraphics::ImageDecodeCount()
{
  // The global qualifier reaches the free function of the same name rather than calling this
  // member again.
  return ::ImageDecodeCount();
}

IBitmap IGraphics::LoadIBitmap(int id, const char* name, int nStates, bool framesAreHorizontal, int fallbackFrameW,
                               int fallbackFrameH)
{
  // A bitmap always gets at least one frame.
  if (nStates < 1) nStates = 1;
  if (const DecodedImage* img = FindOrDecodeImage(id, name, ResourceModule()))
    return IBitmap(img->pixels.data(), id, img->w, img->h, nStates, framesAreHorizontal);

  // Stand-in: transparent frames of the size the caller expects.
  const int fw = std::max(fallbackFrameW, 1), fh = std::max(fallbackFrameH, 1);
  // Frames side by side widen the strip and stacked frames heighten it: three 20x10 frames give
  // 60x10 horizontally or 20x30 vertically.
  const int w = framesAreHorizontal ? fw * nStates : fw;
  const int h = framesAreHorizontal ? fh : fh * nStates;
  // The zero-filled buffer is fully transparent in ARGB32; mOwnedImages keeps it for the life of
  // this object, and the size_t product keeps w*h from overflowing int.
  mOwnedImages.emplace_back(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
  return IBitmap(mOwnedImages.back().data(), id, w, h, nStates, framesAreHorizontal);
}

// ---------------------------------------------------------------- controls

void IGraphics::AttachBackground(int id, const char* name)
{
  // The background is one frame the editor's size when the image is missing; inserting it at the
  // front draws it beneath everything and hit-tests it last, but shifts the index of every control
  // attached before it by one.
  IBitmap bg = LoadIBitmap(id, name, 1, false, mWidth, mHeight);
  mControls.insert(mControls.begin(),
                   std::make_unique<IBitmapControl>(mPlug, 0, 0, -1, &bg, IChannelBlend::kBlendClobber));
}

// The container takes ownership; the returned index is what GetControl expects, until
// AttachBackground inserts ahead of it.
int IGraphics::AttachControl(IControl* control)
{
  mControls.emplace_back(control);
  return NControls() - 1;
}

void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool normalized)
{
  // A plain value is normalized through its parameter; without a plug or with an unknown index the
  // value is dropped.
  if (!normalized)
  {
    const IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
    if (!param) return;
    value = param->GetNormalized(value);
  }
  // Every control bound to the index receives the value, so several views of one parameter stay in
  // step.
  for (auto& c : mControls)
    if (c->ParamIdx() == paramIdx) c->SetValueFromPlug(value);
}

void IGraphics::SetAllControlsDirty()
{
  for (auto& c : mControls) c->Redraw();
}

void IGraphics::UpdatePeers(IControl* changed)
{
  // Controls without a parameter (-1) have no peers; the others sharing the index get the new
  // value as if from the plug, so they redraw.
  const int idx = changed->ParamIdx();
  if (idx < 0) return;
  for (auto& c : mControls)
    if (c.get() != changed && c->ParamIdx() == idx) c->SetValueFromPlug(changed->GetValue());
}

// ---------------------------------------------------------------- drawing

cairo_font_face_t* IGraphics::FontFace(const IText* text)
{
  // Faces are cached by family and numeric style joined with a slash.
  const std::string key = std::string(text->mFont) + "/" + std::to_string(static_cast<int>(text->mStyle));
  auto it = mFonts.find(key);
  if (it != mFonts.end()) return it->second;

  cairo_font_face_t* face = nullptr;
#if defined(_WIN32)
  // Windows: the face GDI picks for the family (the system's substitute when
  // it is not installed), drawn through FreeType.
  face = CreateWindowsFontFace(text->mFont, text->mStyle == IText::kStyleBold, text->mStyle == IText::kStyleItalic);
  if (face && cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(face);
    face = nullptr;
  }
#else
  // Fontconfig needs the configured and default substitutions applied to the pattern before
  // FcFontMatch can pick a usable font for family, weight and slant.
  if (FcPattern* pat = FcPatternCreate())
  {
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(text->mFont));
    FcPatternAddInteger(pat, FC_WEIGHT, text->mStyle == IText::kStyleBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, text->mStyle == IText::kStyleItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (match)
    {
      face = cairo_ft_font_face_create_for_pattern(match);
      // The cairo face holds its own reference to the matched pattern, so releasing ours here is
      // in order.
      FcPatternDestroy(match);
      if (face && cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS)
      {
        cairo_font_face_destroy(face);
        face = nullptr;
      }
    }
  }
#endif
  // Caching null means a missing font is not searched again on every draw; callers treat null as
  // failure.
  mFonts[key] = face; // a failure is remembered too
  return face;
}

cairo_t* IGraphics::MeasureContext()
{
  // A 1x1 surface is enough for measuring: text extents do not depend on the target's size.
  if (!mMeasureContext)
  {
    mMeasureSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    mMeasureContext = cairo_create(mMeasureSurface);
  }
  return mMeasureContext;
}

namespace {
// Sets the style's font on cr. The style's size is the height of a line
// (ascent plus descent) in pixels, as the Windows framework reads it.
struct TextMetrics
{
  // Ascent and descent come from the font, not the string, so every line of a style has the same
  // height whatever its glyphs.
  double advance, ascent, descent;
};

// The face is measured at size 100 and scaled so ascent plus descent equals mSize: a line of 115
// at size 100 and mSize 14 give size 100*14/115, about 12.17. A zero line height falls back to
// mSize itself.
bool SelectFont(cairo_t* cr, cairo_font_face_t* face, const IText* text)
{
  if (!face) return false;
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, 100.0);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const double line = fe.ascent + fe.descent;
  const double em = line > 0.0 ? 100.0 * text->mSize / line : text->mSize;
  cairo_set_font_size(cr, em);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

TextMetrics Measure(cairo_t* cr, const char* str)
{
  cairo_text_extents_t te;
  cairo_font_extents_t fe;
  cairo_text_extents(cr, str, &te);
  cairo_font_extents(cr, &fe);
  return {te.x_advance, fe.ascent, fe.descent};
}

// Left of the text and its baseline on rect, as DrawIText places it.
void Place(const IText* text, const IRECT& r, const TextMetrics& m, double* x, double* baseline)
{
  // Near puts the text at the left edge, far ends its advance at the right edge, anything else
  // centres it: on a rect from 0 to 100 an advance of 40 starts at 30.
  switch (text->mAlign)
  {
    case IText::kAlignNear: *x = r.L; break;
    case IText::kAlignFar: *x = r.R - m.advance; break;
    default: *x = r.L + (r.W() - m.advance) * 0.5; break;
  }
  // Bottom-aligned text sits with its descent on the bottom edge; otherwise the whole line box is
  // centred and the baseline lies ascent below its top.
  if (text->mTextBottom)
    *baseline = r.B - m.descent;
  else
    *baseline = r.T + (r.H() - (m.ascent + m.descent)) * 0.5 + m.ascent;
  *x = std::round(*x);
  *baseline = std::round(*baseline);
}
} // namespace

bool IGraphics::DrawBitmap(const IBitmap* bitmap, const IRECT* rect, int frame, const IChannelBlend* blend)
{
  // Nothing is drawn outside a Draw or snapshot pass, since mDrawContext is set only then.
  if (!bitmap || !bitmap->mData || !rect || !mDrawContext) return false;
  const int fw = bitmap->FrameWidth(), fh = bitmap->FrameHeight();
  if (fw <= 0 || fh <= 0) return false;
  // Frames are numbered from 1, so out-of-range requests show the first or last frame.
  frame = std::clamp(frame, 1, bitmap->N);
  // A horizontal strip offsets by whole frame widths within a row, a vertical one by frame heights
  // of full rows; the stride of W*4 bytes lets the view skip the other frames, e.g. frame 2 of a
  // 60-wide strip of 20-wide frames starts 20 pixels in, with rows 240 bytes apart.
  const unsigned int* first = bitmap->mFramesAreHorizontal
                                ? bitmap->mData + static_cast<size_t>(frame - 1) * fw
                                : bitmap->mData + static_cast<size_t>(frame - 1) * fh * bitmap->W;
  // A view of the frame's pixels in the cache; cairo only reads a source.
  cairo_surface_t* src = cairo_image_surface_create_for_data(
    reinterpret_cast<unsigned char*>(const_cast<unsigned int*>(first)), CAIRO_FORMAT_ARGB32, fw, fh, bitmap->W * 4);
  cairo_t* cr = mDrawContext;
  cairo_save(cr);
  // Clipping to the smaller of rect and one frame keeps neighbouring frames of the strip from
  // showing.
  cairo_rectangle(cr, rect->L, rect->T, std::min(rect->W(), fw), std::min(rect->H(), fh));
  cairo_clip(cr);
  cairo_set_source_surface(cr, src, rect->L, rect->T);
  // Nearest filtering copies pixels one to one without smoothing.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // Clobber replaces the destination pixels, alpha included; add sums them; any other method
  // composites over, with a weight below 1 as the alpha and a negative weight as 0.
  const bool opaque = blend && blend->mMethod == IChannelBlend::kBlendClobber;
  const double weight = blend ? blend->mWeight : 1.0;
  if (opaque)
  {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
  }
  else
  {
    cairo_set_operator(cr, blend && blend->mMethod == IChannelBlend::kBlendAdd ? CAIRO_OPERATOR_ADD
                                                                               : CAIRO_OPERATOR_OVER);
    if (weight >= 1.0)
      cairo_paint(cr);
    else
      cairo_paint_with_alpha(cr, std::max(0.0, weight));
  }
  cairo_restore(cr);
  // The view is destroyed after restore releases the source pattern's hold on it; the pixels
  // themselves belong to the bitmap and stay.
  cairo_surface_destroy(src);
  return true;
}

bool IGraphics::DrawIText(const IText* text, const char* str, IRECT* rect, bool measure)
{
  // An empty string counts as success with nothing drawn, and in measure mode rect is left as it
  // was.
  if (!str || !*str) return true;
  if (!text || !rect) return false;
  cairo_font_face_t* face = FontFace(text);
  if (!face) return false;
  // Measuring, or a call outside a drawing pass, uses the measuring context so the picture is
  // never touched.
  cairo_t* cr = (mDrawContext && !measure) ? mDrawContext : MeasureContext();
  cairo_save(cr);
  if (!SelectFont(cr, face, text))
  {
    cairo_restore(cr);
    return false;
  }
  const TextMetrics m = Measure(cr, str);
  if (measure)
  {
    const int w = static_cast<int>(std::ceil(m.advance));
    const int h = static_cast<int>(std::ceil(m.ascent + m.descent));
    // The rect is rewritten to the text's box, keeping L for near, R for far and the midpoint
    // otherwise: L 0, R 100 and width 41 give L 30 and R 71.
    switch (text->mAlign)
    {
      case IText::kAlignNear: rect->R = rect->L + w; break;
      case IText::kAlignFar: rect->L = rect->R - w; break;
      default:
        rect->L = static_cast<int>((rect->L + rect->R) * 0.5) - w / 2;
        rect->R = rect->L + w;
        break;
    }
    rect->B = rect->T + h;
    cairo_restore(cr);
    return true;
  }
  double x, baseline;
  Place(text, *rect, m, &x, &baseline);
  SetColor(cr, text->mColor);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, str);
  cairo_restore(cr);
  return true;
}

IRECT IGraphics::TextBounds(const IText* text, const char* str, const IRECT& rect)
{
  // An empty rect means no text or no font.
  if (!text || !str || !*str) return IRECT();
  cairo_font_face_t* face = FontFace(text);
  if (!face) return IRECT();
  cairo_t* cr = MeasureContext();
  cairo_save(cr);
  SelectFont(cr, face, text);
  cairo_text_extents_t te;
  cairo_text_extents(cr, str, &te);
  const TextMetrics m = Measure(cr, str);
  cairo_restore(cr);
  double x, baseline;
  Place(text, rect, m, &x, &baseline);
  // Glyph ink, with a pixel of margin for antialiasing, and the whole line.
  const double l = std::min(x, x + te.x_bearing), r = std::max(x + m.advance, x + te.x_bearing + te.width);
  const double t = std::min(baseline - m.ascent, baseline + te.y_bearing);
  const double b = std::max(baseline + m.descent, baseline + te.y_bearing + te.height);
  return IRECT(static_cast<int>(std::floor(l)) - 1, static_cast<int>(std::floor(t)) - 1,
               static_cast<int>(std::ceil(r)) + 1, static_cast<int>(std::ceil(b)) + 1);
}

cairo_surface_t* IGraphics::Picture()
{
  // The picture is made at editor size, not window size; a new surface is blank, so every control
  // is marked for redraw.
  if (!mPicture)
  {
    mPicture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mWidth, mHeight);
    SetAllControlsDirty();
  }
  return mPicture;
}

bool IGraphics::IsDirty(IRECT* area)
{
  // The entry's pending area is taken and reset first, then each control's mark is taken and
  // cleared, so calling this without a following Draw loses those marks.
  IRECT a = mEntryDirty;
  mEntryDirty = IRECT();
  for (auto& c : mControls)
    if (c->TakeDirty()) a = a.Union(c->DrawArea(this));
  a = a.Intersect(IRECT(0, 0, mWidth, mHeight));
  if (area) *area = a;
  return a.HasArea();
}

void IGraphics::Draw(const IRECT& area)
{
  // Inside the clip, every visible control whose draw area meets the area is drawn in full and in
  // order, so overlaps stack as on a full redraw, and the entry or menu goes on top.
  const IRECT a = area.Intersect(IRECT(0, 0, mWidth, mHeight));
  if (!a.HasArea()) return;
  cairo_t* cr = cairo_create(Picture());
  cairo_rectangle(cr, a.L, a.T, a.W(), a.H());
  cairo_clip(cr);
  // The context goes however the drawing ends: a control's draw may throw.
  struct Context
  {
    IGraphics* g;
    cairo_t* cr;
    cairo_t* saved;
    ~Context()
    {
      g->mDrawContext = saved;
      cairo_destroy(cr);
      // Flushing completes pending cairo drawing before the pixels are read directly.
      cairo_surface_flush(g->mPicture);
    }
  } context{this, cr, mDrawContext};
  mDrawContext = cr;
  for (auto& c : mControls)
  {
    if (c->IsHidden()) continue;
    if (c->DrawArea(this).Intersects(a)) c->Draw(this);
  }
  if (mEntry.active && EntryArea().Intersects(a)) DrawTextEntry();
}

bool IGraphics::PaintDirty(IRECT* painted)
{
  // Creating the picture first lets its marking of every control count in this same pass.
  Picture();
  IRECT a;
  if (!IsDirty(&a)) return false;
  Draw(a);
  if (painted) *painted = a;
  return true;
}

cairo_surface_t* IGraphics::RenderSnapshot(bool windowScale)
{
  // Every visible control is drawn on a fresh surface, ignoring and keeping the dirty marks; the
  // caller owns the surface returned.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mWidth, mHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_t* saved = mDrawContext;
  mDrawContext = cr;
  for (auto& c : mControls)
    if (!c->IsHidden()) c->Draw(this);
  if (mEntry.active) DrawTextEntry();
  mDrawContext = saved;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (!windowScale || mScale == 1.0) return surface;

  // With window scaling, the editor-size image is resampled bilinearly to the rounded-up window
  // size.
  cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, WindowWidth(), WindowHeight());
  cr = cairo_create(scaled);
  cairo_scale(cr, mScale, mScale);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_surface_flush(scaled);
  return scaled;
}

bool IGraphics::WriteSnapshotPNG(const char* path, bool windowScale)
{
  if (!path) return false;
  cairo_surface_t* s = RenderSnapshot(windowScale);
  const bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

void IGraphics::PrepareForWindow()
{
  Picture();
  SetAllControlsDirty();
  // Marking the whole editor as entry area makes the next pass repaint every pixel, even those no
  // control covers.
  mEntryDirty = IRECT(0, 0, mWidth, mHeight);
}

// ---------------------------------------------------------------- mouse

void IGraphics::WindowToEditor(int wx, int wy, int* x, int* y) const
{
  *x = static_cast<int>(wx / mScale);
  *y = static_cast<int>(wy / mScale);
}

int IGraphics::GetMouseControlIdx(int x, int y) const
{
  // Back to front, so the last attached control under the point wins; hidden and grayed controls
  // let the mouse through, and -1 means none was hit.
  for (int i = NControls() - 1; i >= 0; --i)
  {
    const IControl* c = mControls[static_cast<size_t>(i)].get();
    if (!c->IsHidden() && !c->IsGrayed() && c->IsHit(x, y)) return i;
  }
  return -1;
}

bool IGraphics::BeginHostEdit(int paramIdx)
{
  // The mark is taken before the host call so a close inside beginEdit can be detected.
  const WindowMark mark = MarkWindow();
  mPlug->BeginInformHostOfParamChange(paramIdx);
  if (StillOpen(mark)) return true;
  // The host closed the editor from inside beginEdit: the edit that began
  // ends here, with nothing in between.
  mPlug->EndInformHostOfParamChange(paramIdx);
  return false;
}

bool IGraphics::BeginGesture(int paramIdx)
{
  const WindowMark mark = MarkWindow();
  // Any open gesture ends first, keeping at most one host edit open; that end may itself close the
  // editor.
  EndGesture();
  if (!StillOpen(mark)) return false;
  // A control without a parameter gets a gesture with no host edit.
  if (paramIdx < 0 || !mPlug) return true;
  if (!BeginHostEdit(paramIdx)) return false;
  mGestureParam = paramIdx;
  return true;
}

void IGraphics::EndGesture()
{
  // Forgotten before the host hears of it: a host that closes the editor
  // from inside endEdit does not get a second end.
  const int param = mGestureParam;
  mGestureParam = -1;
  if (param >= 0 && mPlug) mPlug->EndInformHostOfParamChange(param);
}

void IGraphics::WindowClosing()
{
  // The session count goes up, then any entry is dropped and any held press released, which ends
  // an open gesture.
  ++mWindowSession;
  CancelTextEntry();
  OnMouseCaptureLost();
}

void IGraphics::OnMouseDown(int wx, int wy, const IMouseMod& mod)
{
  int x, y;
  WindowToEditor(wx, wy, &x, &y);
  // Capture and entry flags start clear for each press, so nothing from the previous press carries
  // over.
  mMouseCapture = -1;
  mEntryFromPress = false;
  mPressOpenedEntry = false;
  if (mEntry.active)
  {
    if (mEntry.menu)
    {
      // A press picks the item under it; anywhere else closes the menu.
      for (int i = 0; i < MenuItemCount(); ++i)
      {
        if (MenuItemRect(i).Contains(x, y))
        {
          mEntry.current = i;
          CommitTextEntry();
          return;
        }
      }
      CancelTextEntry();
      return;
    }
    // A press inside an open field is consumed and leaves the entry as it is.
    if (mEntry.rect.Contains(x, y)) return;
    const WindowMark mark = MarkWindow();
    CommitTextEntry(); // the field loses focus; the press goes on
    if (!StillOpen(mark)) return;
  }

  IControl* c = PressControl(GetMouseControlIdx(x, y), x, y, wx, wy, mod);
  if (!c) return;
  IMouseMod m = mod;
  c->OnMouseDown(x, y, &m);
  // Whether this press opened a text field steers the next double click; whether it opened a field
  // or menu stops the drag that follows.
  mEntryFromPress = TextEntryActive();
  mPressOpenedEntry = EntryOrMenuOpen();
}

IControl* IGraphics::PressControl(int idx, int x, int y, int wx, int wy, const IMouseMod& mod)
{
  IControl* c = GetControl(idx);
  if (!c) return nullptr;
  const int param = c->ParamIdx();
  const WindowMark mark = MarkWindow();
  // A right press on a parameter control belongs to the host's menu when it shows one.
  if (mod.R && param >= 0 && mPlug && mPlug->PopupHostContextMenuForParam(param, wx, wy)) return nullptr;
  if (!StillOpen(mark) || !BeginGesture(param)) return nullptr;
  // Capture and the last position are set only once the gesture began, so drags are measured from
  // here.
  mMouseCapture = idx;
  mMouseX = x;
  mMouseY = y;
  return c;
}

void IGraphics::OnMouseDblClick(int wx, int wy, const IMouseMod& mod)
{
  int x, y;
  WindowToEditor(wx, wy, &x, &y);
  mMouseCapture = -1;
  mPressOpenedEntry = false;
  const int idx = GetMouseControlIdx(x, y);
  if (mEntry.active)
  {
    // Inside a field that was already open, a double click stays in the
    // entry and keeps what was typed.
    const bool inField = !mEntry.menu && mEntry.rect.Contains(x, y);
    // A double click inside a field open before this click sequence leaves the typed text alone.
    if (inField && !mEntryFromPress) return;
    // The first press of a double click on a knob's text opened the entry;
    // the double click itself belongs to that control.
    if (!mEntry.menu && idx >= 0 && mEntry.control == GetControl(idx))
    {
      CancelTextEntry();
    }
    else
    {
      // Otherwise a double click while an entry is open acts as a plain press, which commits or
      // picks as a press would.
      OnMouseDown(wx, wy, mod);
      return;
    }
  }
  IControl* c = PressControl(idx, x, y, wx, wy, mod);
  if (!c) return;
  IMouseMod m = mod;
  c->OnMouseDblClick(x, y, &m);
  mPressOpenedEntry = EntryOrMenuOpen();
}

void IGraphics::OnMouseUp(int wx, int wy, const IMouseMod& mod)
{
  int x, y;
  WindowToEditor(wx, wy, &x, &y);
  // The release goes to the captured control even when the pointer has left it, and the gesture
  // always ends.
  if (IControl* c = GetControl(mMouseCapture))
  {
    IMouseMod m = mod;
    c->OnMouseUp(x, y, &m);
  }
  mMouseCapture = -1;
  mPressOpenedEntry = false;
  EndGesture();
}

void IGraphics::OnMouseDrag(int wx, int wy, const IMouseMod& mod)
{
  int x, y;
  WindowToEditor(wx, wy, &x, &y);
  IControl* c = GetControl(mMouseCapture);
  // No drag reaches a control whose press opened a field or menu.
  if (!c || mPressOpenedEntry) return;
  // Deltas are from the last reported position: a press at (10,50) then a move to (10,44) gives dY
  // -6.
  const int dX = x - mMouseX, dY = y - mMouseY;
  if (dX == 0 && dY == 0) return;
  mMouseX = x;
  mMouseY = y;
  IMouseMod m = mod;
  c->OnMouseDrag(x, y, dX, dY, &m);
}

void IGraphics::OnMouseCaptureLost()
{
  mMouseCapture = -1;
  mPressOpenedEntry = false;
  EndGesture();
}

void IGraphics::OnMouseWheel(int wx, int wy, const IMouseMod& mod, int d)
{
  // With an entry open, a wheel turn only closes it.
  if (mMouseCapture >= 0) return; // a press is held: its gesture stays its own
  if (mEntry.active)
  {
    CancelTextEntry();
    return;
  }
  int x, y;
  WindowToEditor(wx, wy, &x, &y);
  const int idx = GetMouseControlIdx(x, y);
  IControl* c = GetControl(idx);
  if (!c) return;
  // A wheel turn is a complete edit of its own.
  if (!BeginGesture(c->ParamIdx())) return;
  IMouseMod m = mod;
  c->OnMouseWheel(x, y, &m, d);
  EndGesture();
}

// ---------------------------------------------------------------- text entry

void IGraphics::PromptUserInput(IControl* control, IParam* param, const IRECT* rect)
{
  if (!control || !param || !rect) return;
  // A new prompt cancels an open one rather than committing it.
  if (mEntry.active) CancelTextEntry();

  TextEntry e;
  e.active = true;
  e.control = control;
  e.param = param;
  e.rect = *rect;
  e.style = *control->GetText();
  e.maxLen = control->GetTextEntryLength();

  // Enum parameters, and bool parameters with display texts, get a menu when they have display
  // texts; the others get a text field.
  const bool menu = param->Type() == IParam::kTypeEnum ||
                    (param->Type() == IParam::kTypeBool && param->NDisplayTexts() > 0);
  if (menu && param->NDisplayTexts() > 0)
  {
    e.menu = true;
    cairo_t* cr = MeasureContext();
    cairo_save(cr);
    IText itemStyle = e.style;
    const bool haveFont = SelectFont(cr, FontFace(&itemStyle), &itemStyle);
    double widest = 0.0;
    for (int i = 0; i < param->NDisplayTexts(); ++i)
    {
      double v = 0.0;
      const char* t = param->GetDisplayTextAtIdx(i, &v);
      e.items.push_back({v, t ? t : ""});
      if (haveFont) widest = std::max(widest, Measure(cr, e.items.back().text.c_str()).advance);
      // The current item is the one whose value, cut to int, equals the display-text value of the
      // parameter's current value.
      if (param->DisplayTextValue(param->Value()) == static_cast<int>(v)) e.current = i;
    }
    cairo_restore(cr);
    // Rows are mSize + 8 high; the menu is at least as wide as rect, or the widest item plus 8
    // pixels of padding each side.
    const int itemH = e.style.mSize + 8;
    const int w = std::max(rect->W(), static_cast<int>(std::ceil(widest)) + 16);
    const int h = itemH * static_cast<int>(e.items.size());
    // The menu stays inside the editor horizontally and opens below rect, or above it when it
    // would overrun the bottom: mHeight 300, B 280 and three 22-high rows put its top at T - 66.
    int l = std::clamp(rect->L, 0, std::max(0, mWidth - w));
    int t = rect->B;
    if (t + h > mHeight) t = std::max(0, rect->T - h);
    e.menuRect = IRECT(l, t, l + w, t + h);
  }
  else
  {
    // The field starts with the host display of the value, no label, fully selected so the first
    // key replaces it; a decimal point is allowed only for double parameters.
    e.allowDecimal = param->Type() == IParam::kTypeDouble;
    char buf[64];
    param->GetDisplayForHost(param->Value(), false, buf, sizeof(buf), false);
    e.text = buf;
    e.caret = e.text.size();
    e.selectAll = true;
  }
  mEntry = e;
  MarkEntryDirty();
}

IRECT IGraphics::EntryArea() const
{
  if (!mEntry.active) return IRECT();
  return mEntry.menu ? mEntry.menuRect : mEntry.rect;
}

IRECT IGraphics::MenuItemRect(int i) const
{
  if (!MenuActive() || i < 0 || i >= MenuItemCount()) return IRECT();
  const int itemH = mEntry.style.mSize + 8;
  const IRECT& m = mEntry.menuRect;
  // Rows stack from the menu's top: with mSize 14 each row is 22 high and item 2 spans T+44 to
  // T+66.
  return IRECT(m.L, m.T + i * itemH, m.R, m.T + (i + 1) * itemH);
}

void IGraphics::CloseEntry()
{
  // Called while mEntry still describes the closing entry; the owning control redraws too, and
  // OnEntryClosed runs after the reset.
  MarkEntryDirty();
  if (mEntry.control) mEntry.control->Redraw();
  mEntry = TextEntry();
  mEntryFromPress = false;
  OnEntryClosed();
}

void IGraphics::CancelTextEntry()
{
  if (mEntry.active) CloseEntry();
}

void IGraphics::CommitTextEntry()
{
  if (!mEntry.active) return;
  // The needed fields are copied out because CloseEntry resets mEntry.
  IControl* control = mEntry.control;
  IParam* param = mEntry.param;
  const bool menu = mEntry.menu;
  const std::string text = mEntry.text;
  const int current = mEntry.current;
  const double itemValue = (menu && current >= 0 && current < MenuItemCount())
                             ? mEntry.items[static_cast<size_t>(current)].value
                             : 0.0;
  CloseEntry();
  // A menu without a current item commits nothing.
  if (menu && current < 0) return;

  // The committed value reaches the host as one complete edit; an unchanged
  // value is no edit.
  const double target = menu ? param->GetNormalized(itemValue) : EntryValue(param, text.c_str());
  // The comparison is exact on the normalized value.
  if (target == control->GetValue()) return;
  const int idx = control->ParamIdx();
  const bool hostEdit = mPlug && idx >= 0;
  if (hostEdit && !BeginHostEdit(idx)) return;
  try
  {
    control->SetValueFromUserInput(target);
  }
  catch (...)
  {
    // The edit that began ends, whatever failed in between.
    if (hostEdit) mPlug->EndInformHostOfParamChange(idx);
    throw;
  }
  if (hostEdit) mPlug->EndInformHostOfParamChange(idx);
}

double IGraphics::EntryValue(const IParam* param, const char* text)
{
  char* end = nullptr;
  // strtod reads only the leading number, so "3x" gives 3; unreadable or non-finite input becomes
  // 0.
  double v = std::strtod(text ? text : "", &end);
  if (!text || end == text || !std::isfinite(v)) v = 0.0;
  // Parameters shown negated take the sign back: typing -12 stores 12 before normalizing.
  if (param->GetNegateDisplay()) v = -v;
  return param->GetNormalized(v);
}

void IGraphics::SetFromStringAfterPrompt(IControl* control, IParam* param, const char* text)
{
  if (!control || !param) return;
  // This path sets the value directly: no host edit around it and no check for an unchanged value.
  control->SetValueFromUserInput(EntryValue(param, text));
}

bool IGraphics::EntryAccepts(char c) const
{
  // Signs are accepted anywhere and more than once; strtod later reads only the leading number.
  if (c >= '0' && c <= '9') return true;
  if (c == '+' || c == '-') return true;
  return c == '.' && mEntry.allowDecimal;
}

bool IGraphics::OnKeyDown(int key)
{
  // While an entry is open every key is consumed and true returned; otherwise false lets the key
  // go on.
  if (!mEntry.active) return false;
  mEntryFromPress = false;
  TextEntry& e = mEntry;
  if (e.menu)
  {
    const int n = MenuItemCount();
    switch (key)
    {
      case kKeyEscape: CancelTextEntry(); break;
      case kKeyEnter: CommitTextEntry(); break;
      // Up and down move the current item within 0..n-1.
      case kKeyUp: e.current = e.current <= 0 ? 0 : e.current - 1; break;
      case kKeyDown: e.current = std::min(n - 1, e.current + 1); break;
      default: break;
    }
    MarkEntryDirty();
    return true;
  }

  switch (key)
  {
    case kKeyEnter: CommitTextEntry(); return true;
    case kKeyEscape: CancelTextEntry(); return true;
    case kKeyBackspace:
      // With the whole text selected, backspace and delete clear it, left and right collapse to
      // the start or end, and a typed character replaces it.
      if (e.selectAll) { e.text.clear(); e.caret = 0; e.selectAll = false; }
      else if (e.caret > 0) { e.text.erase(e.caret - 1, 1); --e.caret; }
      break;
    case kKeyDelete:
      if (e.selectAll) { e.text.clear(); e.caret = 0; e.selectAll = false; }
      else if (e.caret < e.text.size()) e.text.erase(e.caret, 1);
      break;
    case kKeyLeft:
      if (e.selectAll) { e.caret = 0; e.selectAll = false; }
      else if (e.caret > 0) --e.caret;
      break;
    case kKeyRight:
      if (e.selectAll) { e.caret = e.text.size(); e.selectAll = false; }
      else if (e.caret < e.text.size()) ++e.caret;
      break;
    case kKeyHome: e.caret = 0; e.selectAll = false; break;
    case kKeyEnd: e.caret = e.text.size(); e.selectAll = false; break;
    default:
      if (key > 0 && key < 128 && EntryAccepts(static_cast<char>(key)))
      {
        if (e.selectAll)
        {
          e.text.clear();
          e.caret = 0;
          e.selectAll = false;
        }
        // At maxLen further characters are dropped.
        if (static_cast<int>(e.text.size()) < e.maxLen)
        {
          e.text.insert(e.caret, 1, static_cast<char>(key));
          ++e.caret;
        }
      }
      break;
  }
  MarkEntryDirty();
  return true;
}

void IGraphics::OnFocusLost()
{
  // Losing focus commits a typed field but cancels a menu.
  if (TextEntryActive()) CommitTextEntry();
  else if (MenuActive()) CancelTextEntry();
}

void IGraphics::DrawTextEntry()
{
  cairo_t* cr = mDrawContext;
  if (!cr || !mEntry.active) return;
  cairo_font_face_t* face = FontFace(&mEntry.style);
  cairo_save(cr);
  if (mEntry.menu)
  {
    const IRECT& m = mEntry.menuRect;
    cairo_rectangle(cr, m.L, m.T, m.W(), m.H());
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    cairo_fill(cr);
    // Without a font the menu still shows its rows and highlight, only no text.
    const bool haveFont = SelectFont(cr, face, &mEntry.style);
    for (int i = 0; i < MenuItemCount(); ++i)
    {
      const IRECT r = MenuItemRect(i);
      const bool current = i == mEntry.current;
      if (current)
      {
        cairo_rectangle(cr, r.L, r.T, r.W(), r.H());
        cairo_set_source_rgb(cr, kSelR, kSelG, kSelB);
        cairo_fill(cr);
      }
      if (!haveFont) continue;
      const char* t = mEntry.items[static_cast<size_t>(i)].text.c_str();
      const TextMetrics tm = Measure(cr, t);
      IText left = mEntry.style;
      left.mAlign = IText::kAlignNear;
      double x, baseline;
      // Items are left-aligned with 8 pixels of padding each side, matching the width allowed in
      // PromptUserInput.
      Place(&left, IRECT(r.L + 8, r.T, r.R - 8, r.B), tm, &x, &baseline);
      if (current)
        cairo_set_source_rgb(cr, 1, 1, 1);
      else
        SetColor(cr, mEntry.style.mTextEntryFGColor);
      cairo_move_to(cr, x, baseline);
      cairo_show_text(cr, t);
    }
    // The half-pixel offset puts the 1-pixel border on whole pixels, so it stays crisp.
    cairo_rectangle(cr, m.L + 0.5, m.T + 0.5, m.W() - 1, m.H() - 1);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_restore(cr);
    return;
  }

  const IRECT& r = mEntry.rect;
  cairo_rectangle(cr, r.L, r.T, r.W(), r.H());
  cairo_clip(cr);
  SetColor(cr, mEntry.style.mTextEntryBGColor);
  cairo_paint(cr);
  if (SelectFont(cr, face, &mEntry.style))
  {
    const char* t = mEntry.text.c_str();
    const TextMetrics tm = Measure(cr, t);
    double x, baseline;
    Place(&mEntry.style, r, tm, &x, &baseline);
    // Keep the end of a text wider than the field in view.
    if (tm.advance > r.W() - 2) x = std::round(r.R - 2 - tm.advance);
    if (mEntry.selectAll && !mEntry.text.empty())
    {
      cairo_rectangle(cr, x - 1, r.T + 1, tm.advance + 2, r.H() - 2);
      cairo_set_source_rgb(cr, kSelR, kSelG, kSelB);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
    }
    else
    {
      SetColor(cr, mEntry.style.mTextEntryFGColor);
    }
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, t);
    if (!mEntry.selectAll)
    {
      const std::string before = mEntry.text.substr(0, mEntry.caret);
      // The caret sits after the advance of the text before it, rounded to a pixel plus a half so
      // the 1-pixel line stays sharp.
      const double cx = std::round(x + Measure(cr, before.c_str()).advance) + 0.5;
      SetColor(cr, mEntry.style.mTextEntryFGColor);
      cairo_set_line_width(cr, 1.0);
      cairo_move_to(cr, cx, r.T + 1);
      cairo_line_to(cr, cx, r.B - 1);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}
