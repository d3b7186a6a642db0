# Cross toolchain for the Windows x64 deliverable: Debian's mingw-w64 (posix
# threads flavour, which gives std::thread and std::mutex), its binutils and
# windres. Programs built with it run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${OL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${OL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${OL_MINGW_TRIPLE}-objdump CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot and from the prefix of
# cross-built drawing libraries (windows/build-deps.sh); programs from the host.
set(OL_WINDOWS_DEPS_PREFIX "" CACHE PATH "Prefix of the cross-built drawing libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OL_WINDOWS_DEPS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${OL_MINGW_TRIPLE} ${OL_WINDOWS_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the prefix's .pc files (written for static linking)
# and the mingw sysroot's (zlib), never the host's.
if(OL_WINDOWS_DEPS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${OL_WINDOWS_DEPS_PREFIX}/lib/pkgconfig:/usr/${OL_MINGW_TRIPLE}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

get_filename_component(_ol_src_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# Everything is linked statically: the DLL and the test programs need no
# DLL beyond the system's (no libstdc++, libgcc or winpthread DLLs).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# After each project(): static archives only for find_library and pkg-config.
set(CMAKE_PROJECT_INCLUDE "${_ol_src_root}/windows/static-libraries.cmake")

# Test programs run under Wine through the project's runner (own prefix,
# background services' output kept off CTest's pipes).
set(CMAKE_CROSSCOMPILING_EMULATOR "${_ol_src_root}/windows/wine-run.sh" CACHE FILEPATH "")
