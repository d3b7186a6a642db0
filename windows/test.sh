#!/usr/bin/env bash
# Builds the Windows x64 deliverable and runs its tests under Wine:
#   1. cross-builds the drawing libraries once (windows/build-deps.sh, cached)
#   2. builds the image generator natively (a cross build cannot run its own)
#   3. configures the cross build tree (cmake/toolchain-mingw64.cmake,
#      OL_PLATFORM=Windows) and builds the DLL and its test programs
#   4. runs the tests labelled "windows" with CTest (Wine, Xvfb)
#
#   windows/test.sh [jobs]
#
# Build folder: build-windows-x64/ (or OL_WINDOWS_BUILD_DIR); the bundle lands
# in build-windows-x64/tree/OrvaneLumetrim_x64.vst3, the DLL of the same name
# in its Contents/x86_64-win.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-$(nproc)}"
if [ "$jobs" -gt 4 ]; then jobs=4; fi
bw="${OL_WINDOWS_BUILD_DIR:-$root/build-windows-x64}"
mkdir -p "$bw"

t_start=$(date +%s)
stamp() { echo "windows/test.sh: $1 ($(($(date +%s) - t_start)) s)"; }

bash "$root/windows/build-deps.sh" "$bw/deps" "$jobs"
stamp "drawing libraries ready"

imagegen="${OL_IMAGEGEN_EXECUTABLE:-}"
if [ -z "$imagegen" ]; then
  cmake -S "$root" -B "$bw/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DOL_BUILD_TESTS=OFF -DOL_BUILD_BENCH=OFF >"$bw/native-configure.log" 2>&1 \
    || { cat "$bw/native-configure.log"; exit 1; }
  cmake --build "$bw/native" -j "$jobs" --target ol_imagegen
  imagegen="$bw/native/tools/imagegen/ol_imagegen"
fi
stamp "image generator ready"

cmake -S "$root" -B "$bw/tree" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DOL_PLATFORM=Windows \
  -DOL_WINDOWS_DEPS_PREFIX="$bw/deps/prefix" \
  -DOL_IMAGEGEN_EXECUTABLE="$imagegen" \
  -DOL_BUILD_BENCH=OFF >"$bw/configure.log" 2>&1 || { cat "$bw/configure.log"; exit 1; }
# The DLL and the Windows test programs only (the tree also defines the other
# flavours' libraries, which the Windows deliverable does not need).
cmake --build "$bw/tree" -j "$jobs" --target ol_windows_all
stamp "cross build done"

echo "windows/test.sh: the bundle is $bw/tree/OrvaneLumetrim_x64.vst3 (DLL in Contents/x86_64-win)"

# CTest's summary closes the output.
ctest --test-dir "$bw/tree" -L '^windows$' --output-on-failure -j "$jobs"
