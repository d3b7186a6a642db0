#pragma once
// The platform flavour of this build. Exactly one of OL_PLATFORM_LINUX,
// OL_PLATFORM_WINDOWS or OL_PLATFORM_MAC is defined by the build; everything
// that differs between deliverables asks kPlatform instead of guessing from
// the compiler.

enum class Platform { Linux, Windows, Mac };

#if defined(OL_PLATFORM_WINDOWS)
constexpr Platform kPlatform = Platform::Windows;
#elif defined(OL_PLATFORM_MAC)
constexpr Platform kPlatform = Platform::Mac;
#elif defined(OL_PLATFORM_LINUX)
constexpr Platform kPlatform = Platform::Linux;
#else
#error "no platform flavour defined (OL_PLATFORM_LINUX, OL_PLATFORM_WINDOWS or OL_PLATFORM_MAC)"
#endif

// The saved parameter block starts with the parameter count everywhere but on
// macOS, whose layout has only the values.
constexpr bool kStateHasParamCount = (kPlatform != Platform::Mac);

// Editor redraw rate when the plug-in asks for the default (frame rate < 1).
constexpr int kDefaultFrameRate = (kPlatform == Platform::Mac) ? 25 : 30;
