#!/usr/bin/env bash
# Cross-builds the drawing libraries of the Windows deliverable (pixman,
# FreeType, libpng, cairo) statically for x86_64-w64-mingw32 from Debian's own
# source packages (apt-get source), into <deps-dir>/prefix. zlib comes from
# Debian's libz-mingw-w64-dev.
#
#   windows/build-deps.sh <deps-dir> [jobs]
#
# Only what the plug-in uses is built: pixman's library; FreeType without
# bzip2/brotli/harfbuzz/png; libpng's static library; cairo's image, Win32
# and PNG surfaces with Win32 and FreeType fonts (no X11, fontconfig, glib,
# PostScript/PDF/SVG, script, tests or docs).
#
# GoogleTest for the cross-built test programs comes from the sources that
# Debian's googletest package installs in /usr/src/googletest.
#
# Cached: every library leaves a stamp naming its source version in
# <deps-dir>/prefix/stamps; a run whose stamps are all present does nothing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
deps="${1:?usage: build-deps.sh <deps-dir> [jobs]}"
jobs="${2:-4}"
mkdir -p "$deps"
deps="$(cd "$deps" && pwd)"
prefix="$deps/prefix"
src="$deps/src"
stamps="$prefix/stamps"
logs="$deps/logs"
host=x86_64-w64-mingw32
toolchain="$here/../cmake/toolchain-mingw64.cmake"

# static-pc is the last step: the prefix's .pc files describe static linking.
PACKAGES=(pixman freetype libpng1.6 cairo googletest static-pc)

log() { echo "build-deps: $*"; }

all_stamped() {
  local p
  for p in "${PACKAGES[@]}"; do
    compgen -G "$stamps/$p@*" >/dev/null || return 1
  done
  return 0
}

if all_stamped; then
  log "prefix complete ($prefix)"
  exit 0
fi

start=$(date +%s)
mkdir -p "$src" "$stamps" "$logs"

# apt-get source needs deb-src entries. When the machine has none, add ones
# that mirror the configured Debian deb entries (same archives, suites and
# components) and refresh the lists.
ensure_deb_src() {
  if apt-cache showsrc pixman 2>/dev/null | grep -q '^Package: pixman'; then
    return 0
  fi
  log "adding deb-src entries mirroring the configured Debian archives"
  local f
  # Deb822 files: copy each stanza signed with Debian's archive keyring.
  : >"$deps/ol-deb-src.sources"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    case "$f" in */ol-deb-src.sources) continue ;; esac
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /Types:[ \t]*deb([ \t\n]|$)/ && /debian-archive-keyring/ {
           sub(/Types:[ \t]*deb/, "Types: deb-src"); print }' "$f" | grep -v '^#' >>"$deps/ol-deb-src.sources" || true
  done
  # One-line files: the deb lines of Debian's archives.
  : >"$deps/ol-deb-src.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    case "$f" in */ol-deb-src.list) continue ;; esac
    grep -E '^deb[ \t]' "$f" | grep -E '/debian(-security)?/?[ \t]' \
      | sed -E 's/^deb([ \t])/deb-src\1/' >>"$deps/ol-deb-src.list" || true
  done
  if [ -s "$deps/ol-deb-src.sources" ]; then cp "$deps/ol-deb-src.sources" /etc/apt/sources.list.d/ol-deb-src.sources; fi
  if [ -s "$deps/ol-deb-src.list" ]; then cp "$deps/ol-deb-src.list" /etc/apt/sources.list.d/ol-deb-src.list; fi
  apt-get -o DPkg::Lock::Timeout=600 update >"$logs/apt-update.log" 2>&1
}

# Fetches and unpacks one Debian source package into $src/<pkg>, echoing the
# unpacked folder. Tries the versions the archive lists, newest first; a
# version whose Debian part cannot be fetched is skipped. When no version can
# be fetched whole, the upstream tarball of the package is used as shipped.
fetch_source() {
  local pkg="$1" dir="$src/$pkg"
  if [ -f "$dir/.unpacked" ]; then
    cat "$dir/.unpacked"
    return 0
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  local versions v out
  mapfile -t versions < <(apt-cache showsrc "$pkg" | awk '/^Version:/{print $2}' | sort -u -r -V)
  for v in "${versions[@]}"; do
    if (cd "$dir" && apt-get source -q "$pkg=$v" >>"$logs/$pkg-fetch.log" 2>&1); then
      out="$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
      echo "$out|$v" >"$dir/.unpacked"
      cat "$dir/.unpacked"
      return 0
    fi
    log "$pkg $v: not fetched whole, trying the next version" >&2
    find "$dir" -mindepth 1 -maxdepth 1 -type d -exec rm -rf {} +
  done
  # Last resort: the upstream tarball that apt-get fetched with the .dsc.
  local tarball
  tarball="$(find "$dir" -maxdepth 1 -name "*.orig.tar.*" ! -name "*-*.orig*" ! -name "*.asc" | head -n 1)"
  if [ -z "$tarball" ]; then
    tarball="$(find "$dir" -maxdepth 1 -name "*.orig.tar.*" ! -name "*.asc" | sort | head -n 1)"
  fi
  if [ -z "$tarball" ]; then
    log "$pkg: no source could be fetched (see $logs/$pkg-fetch.log)" >&2
    return 1
  fi
  log "$pkg: Debian's patch set could not be fetched; using its upstream tarball $(basename "$tarball")" >&2
  (cd "$dir" && tar xf "$tarball")
  out="$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
  echo "$out|${versions[0]}-orig" >"$dir/.unpacked"
  cat "$dir/.unpacked"
}

# The prefix's own .pc files, then the mingw sysroot's (zlib.pc).
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig"
export PKG_CONFIG_PATH=""
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export CFLAGS="-O2 -g0"
export CPPFLAGS="-I$prefix/include"
export LDFLAGS="-L$prefix/lib"

build_one() {
  local pkg="$1" info dir ver
  if compgen -G "$stamps/$pkg@*" >/dev/null; then
    return 0
  fi
  if [ "$pkg" = static-pc ]; then
    dir=""
    ver=1
  elif [ "$pkg" = googletest ]; then
    dir=/usr/src/googletest
    ver="$(dpkg-query -W -f='${Version}' googletest)"
  else
    info="$(fetch_source "$pkg")"
    dir="${info%%|*}"
    ver="${info##*|}"
  fi
  local t0
  t0=$(date +%s)
  log "building $pkg $ver"
  local b="$deps/build/$pkg"
  rm -rf "$b"
  mkdir -p "$b"
  # The steps run in a subshell of their own with errexit: a subshell that is
  # the left side of || would run on past a failed step.
  set +e
  (
    set -e
    case "$pkg" in
      pixman)
        cd "$b"
        "$dir/configure" --host=$host --prefix="$prefix" --enable-static --disable-shared \
          --disable-gtk --disable-libpng --disable-openmp --disable-timers --disable-loongson-mmi
        make -C pixman -j"$jobs"
        make -C pixman install
        make install-pkgconfigDATA
        ;;
      freetype)
        cmake -S "$dir" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
          -DFT_DISABLE_ZLIB=OFF -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
          -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
        cmake --build "$b" -j "$jobs"
        cmake --install "$b"
        ;;
      libpng1.6)
        cmake -S "$dir" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
          -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
          -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_FILES=OFF
        cmake --build "$b" -j "$jobs" --target png_static
        cmake --install "$b"
        ;;
      cairo)
        # Debian's patches touch configure.ac and Makefile.am only for its own
        # packaging (perf tools, maintainer mode, ELF symbol export); keep the
        # shipped configure and Makefile.in instead of regenerating them.
        touch "$dir/aclocal.m4"
        sleep 1
        touch "$dir/configure" "$dir/config.h.in"
        find "$dir" -name Makefile.in -exec touch {} +
        cd "$b"
        # cairo_public marks the library's functions for export, so the
        # deliverable that links it also exports them by name (as the Windows
        # build of the drawing library does).
        CFLAGS="$CFLAGS -Dcairo_public=__declspec\\(dllexport\\)" \
        "$dir/configure" --host=$host --prefix="$prefix" --enable-static --disable-shared \
          --disable-gtk-doc --disable-valgrind \
          --enable-win32=yes --enable-win32-font=yes --enable-png=yes --enable-ft=yes --enable-fc=no \
          --enable-xlib=no --enable-xlib-xrender=no --enable-xcb=no --enable-xlib-xcb=no --enable-xcb-shm=no \
          --enable-quartz=no --enable-quartz-font=no --enable-quartz-image=no \
          --enable-script=no --enable-ps=no --enable-pdf=no --enable-svg=no --enable-tee=no --enable-xml=no \
          --enable-gobject=no --enable-trace=no --enable-interpreter=no --enable-symbol-lookup=no \
          --enable-gl=no --enable-glesv2=no --enable-glesv3=no --enable-egl=no --enable-glx=no --enable-wgl=no \
          --enable-drm=no --enable-cogl=no --enable-directfb=no --enable-vg=no --enable-os2=no \
          --enable-beos=no --enable-qt=no --enable-skia=no
        make -C src -j"$jobs" libcairo.la
        make -C src install-libLTLIBRARIES install-cairoincludeHEADERS install-nodist_cairoincludeHEADERS \
          install-pkgconfigDATA
        # cairo's configure builds with _FORTIFY_SOURCE; mingw's checked
        # string functions live in gcc's libssp, which the prefix carries so
        # that consumers find it beside cairo.
        cp "$($CC -print-file-name=libssp.a)" "$prefix/lib/libssp.a"
        ;;
      static-pc)
        # Every edit is idempotent, so the step can run again after one
        # library was rebuilt.
        # The prefix holds static libraries only, so a plain `pkg-config
        # --libs` must give the whole closure: private requirements and
        # libraries become public ones, and cairo gains the Windows system
        # libraries that its Win32 surface and fonts call, and libssp for the
        # checked string functions of its _FORTIFY_SOURCE build.
        for pc in "$prefix"/lib/pkgconfig/*.pc; do
          sed -i -E -e 's/^Requires\.private:/Requires:/' "$pc"
          priv="$(sed -n -E 's/^Libs\.private:[ \t]*//p' "$pc")"
          sed -i -E -e '/^Libs\.private:/d' "$pc"
          if [ -n "${priv// /}" ]; then
            sed -i -E -e "s|^(Libs:.*)\$|\\1 $priv|" "$pc"
          fi
        done
        # Two Requires lines (public and former private) are merged into one.
        for pc in "$prefix"/lib/pkgconfig/*.pc; do
          req="$(sed -n -E 's/^Requires:[ \t]*//p' "$pc" | tr '\n' ' ')"
          sed -i -E -e '/^Requires:/d' "$pc"
          if [ -n "${req// /}" ]; then echo "Requires: $req" >>"$pc"; fi
        done
        if ! grep -q -- '-lgdi32' "$prefix/lib/pkgconfig/cairo.pc"; then
          sed -i -E -e 's|^(Libs:.*-lcairo)(.*)$|\1\2 -lgdi32 -lmsimg32 -luser32 -lssp|' "$prefix/lib/pkgconfig/cairo.pc"
        fi
        ;;
      googletest)
        cmake -S "$dir" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
          -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
        cmake --build "$b" -j "$jobs"
        cmake --install "$b"
        ;;
    esac
  ) >"$logs/$pkg.log" 2>&1
  local rc=$?
  set -e
  if [ "$rc" -ne 0 ]; then
    log "$pkg failed; last lines of $logs/$pkg.log:"
    tail -n 40 "$logs/$pkg.log"
    return 1
  fi
  touch "$stamps/$pkg@$ver"
  # A rebuilt library brings its original .pc files back.
  if [ "$pkg" != static-pc ]; then rm -f "$stamps"/static-pc@*; fi
  log "$pkg $ver done in $(($(date +%s) - t0)) s"
}

ensure_deb_src
for p in "${PACKAGES[@]}"; do
  build_one "$p"
done
log "all built in $(($(date +%s) - start)) s into $prefix"
