#pragma once
// Plain value types of the editor: rectangles, colours, text styles, blends,
// mouse modifiers and filmstrip images.

#include <algorithm>
#include <cstring>

// Rectangle in editor pixels: contains the points with L <= x < R, T <= y < B.
struct IRECT
{
  int L = 0, T = 0, R = 0, B = 0;

  IRECT() = default;
  IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}

  int W() const { return R - L; }
  int H() const { return B - T; }
  float MW() const { return 0.5f * static_cast<float>(L + R); }
  float MH() const { return 0.5f * static_cast<float>(T + B); }
  bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
  bool HasArea() const { return R > L && B > T; }

  bool Contains(int x, int y) const { return x >= L && x < R && y >= T && y < B; }
  bool Intersects(const IRECT& o) const { return HasArea() && o.HasArea() && L < o.R && o.L < R && T < o.B && o.T < B; }

  // Smallest rectangle holding both; an empty operand leaves the other.
  IRECT Union(const IRECT& o) const
  {
    if (!HasArea()) return o;
    if (!o.HasArea()) return *this;
    return IRECT(std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B));
  }
  IRECT Intersect(const IRECT& o) const
  {
    IRECT r(std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B));
    if (!r.HasArea()) return IRECT();
    return r;
  }

  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
  bool operator!=(const IRECT& o) const { return !(*this == o); }
};

struct IColor
{
  int A = 255, R = 0, G = 0, B = 0;
  IColor() = default;
  IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
};

// Opaque white and black: the text entry's field and text colours.
#define DEFAULT_TEXT_ENTRY_BGCOLOR IColor(255, 255, 255, 255)
#define DEFAULT_TEXT_ENTRY_FGCOLOR IColor(255, 0, 0, 0)

// A text style: size in pixels, colour, font family, style and alignment.
struct IText
{
  enum EStyle { kStyleNormal, kStyleBold, kStyleItalic };
  enum EAlign { kAlignNear, kAlignCenter, kAlignFar };
  enum EQuality { kQualityDefault, kQualityNonAntiAliased, kQualityAntiAliased };

  static constexpr int kMaxFontLen = 32;

  int mSize = 14;
  IColor mColor;
  char mFont[kMaxFontLen] = "Arial";
  EStyle mStyle = kStyleNormal;
  EAlign mAlign = kAlignCenter;
  int mOrientation = 0;
  EQuality mQuality = kQualityDefault;
  // 0: centred vertically on the rectangle; 1: set at its bottom.
  int mTextBottom = 0;
  IColor mTextEntryBGColor = DEFAULT_TEXT_ENTRY_BGCOLOR;
  IColor mTextEntryFGColor = DEFAULT_TEXT_ENTRY_FGCOLOR;

  IText() = default;
  IText(int size, const IColor& color, const char* font = nullptr, EStyle style = kStyleNormal,
        EAlign align = kAlignCenter, int orientation = 0, EQuality quality = kQualityDefault)
    : mSize(size), mColor(color), mStyle(style), mAlign(align), mOrientation(orientation), mQuality(quality)
  {
    SetFont(font);
  }

  void SetFont(const char* font)
  {
    std::strncpy(mFont, (font && *font) ? font : "Arial", kMaxFontLen - 1);
    mFont[kMaxFontLen - 1] = '\0';
  }
};

struct IChannelBlend
{
  // kBlendNone: alpha-blended with the weight; kBlendClobber: opaque copy.
  enum EBlendMethod { kBlendNone = 0, kBlendClobber = 1, kBlendAdd = 2, kBlendColorDodge = 3 };

  EBlendMethod mMethod = kBlendNone;
  float mWeight = 1.0f;

  IChannelBlend(EBlendMethod method = kBlendNone, float weight = 1.0f) : mMethod(method), mWeight(weight) {}
};

// Mouse buttons and modifier keys of one mouse event.
struct IMouseMod
{
  bool L = false, R = false, S = false, C = false, A = false;
  IMouseMod() = default;
  IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false) : L(l), R(r), S(s), C(c), A(a) {}
};

// A filmstrip image from the process-wide image cache: its size, its frame
// count and whether the frames lie side by side (else stacked vertically).
// mData points at the cache's decoded pixels (premultiplied ARGB, native
// byte order, W x H, stride W * 4); the cache owns them.
struct IBitmap
{
  const unsigned int* mData = nullptr;
  int ID = 0;
  int W = 0, H = 0, N = 1;
  bool mFramesAreHorizontal = false;

  IBitmap() = default;
  IBitmap(const unsigned int* data, int id, int w, int h, int n, bool horizontal)
    : mData(data), ID(id), W(w), H(h), N(n < 1 ? 1 : n), mFramesAreHorizontal(horizontal)
  {
  }

  int FrameWidth() const { return mFramesAreHorizontal ? W / N : W; }
  int FrameHeight() const { return mFramesAreHorizontal ? H : H / N; }
};
