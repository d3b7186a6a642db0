/*
 * Builds the editor window class for the platform chosen at compile time; the Mac constructor here
 * only forwards its arguments to IGraphics.
 */
#include "IGraphicsPlatforms.h"
#include "Platform.h"

#if defined(OL_PLATFORM_LINUX)
#include "IGraphicsLinux.h"
#endif

// IGraphicsWin lives in framework/IGraphicsWin.

IGraphicsMac::IGraphicsMac(IPlugBase* plug, int width, int height, int frameRate)
  : IGraphics(plug, width, height, frameRate)
{
}

IGraphics* MakeGraphics(IPlugBase* plug, int width, int height, int frameRate)
{
#if defined(OL_PLATFORM_WINDOWS)
  return new IGraphicsWin(plug, width, height, frameRate);
#elif defined(OL_PLATFORM_MAC)
  return new IGraphicsMac(plug, width, height, frameRate);
#else
  // Any build that defines neither the Windows nor the Mac platform macro gets the Linux window.
  return new IGraphicsLinux(plug, width, height, frameRate);
#endif
}
