# The editor: object model, controls, image cache, cairo drawing, text entry,
# platform flavours and the Linux X11 window.
find_package(PkgConfig REQUIRED)
if(WIN32)
  # Windows: cairo with its Win32 surface and fonts, from the cross-built
  # static prefix (windows/build-deps.sh).
  pkg_check_modules(OL_GFX REQUIRED IMPORTED_TARGET GLOBAL cairo cairo-win32 freetype2 libpng pixman-1 zlib)
else()
  pkg_check_modules(OL_GFX REQUIRED IMPORTED_TARGET GLOBAL cairo cairo-ft fontconfig freetype2 libpng pixman-1 zlib)
endif()

set(OL_IGRAPHICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IGraphics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MakeGraphics.cpp)
# The Windows window and image loader (a windowless stand-in elsewhere).
include(${CMAKE_CURRENT_LIST_DIR}/../IGraphicsWin/sources.cmake)
set(OL_IGRAPHICS_LIBS PkgConfig::OL_GFX)
set(OL_IGRAPHICS_INCLUDES "")

if(NOT WIN32)
  pkg_check_modules(OL_X11 REQUIRED IMPORTED_TARGET GLOBAL x11)
  list(APPEND OL_IGRAPHICS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/IGraphicsLinux.cpp)
  list(APPEND OL_IGRAPHICS_LIBS PkgConfig::OL_X11 ${CMAKE_DL_LIBS})
  # The host's run-loop interfaces (pluginterfaces headers only).
  list(APPEND OL_IGRAPHICS_INCLUDES ${VST3_SDK_DIR})
endif()
