# Shared by wine-env.sh and wine-run.sh (sourced). Sets up the environment of
# the test run's own Wine prefix inside a build tree:
#   <build>/wine/prefix     WINEPREFIX
#   <build>/wine/logs       output of wineboot, wineserver and Xvfb
#   <build>/wine/display    X display of the run's Xvfb, while one is up
#
# Wine's background processes (wineserver, services, explorer) outlive the
# program that started them; their output always goes to a log file, never to
# a pipe of CTest's, which would otherwise stay open until they exit.

OL_WINE64=/usr/lib/wine/wine64
OL_WINESERVER=/usr/lib/wine/wineserver
[ -x "$OL_WINESERVER" ] || OL_WINESERVER="$(command -v wineserver)"

# ol_wine_setup <wine-dir>: exports the prefix's environment.
ol_wine_setup() {
  OL_WINE_DIR="$1"
  mkdir -p "$OL_WINE_DIR/logs"
  export WINEPREFIX="$OL_WINE_DIR/prefix"
  export WINEARCH=win64
  export WINELOADER="$OL_WINE64"
  export WINESERVER="$OL_WINESERVER"
  # No Mono or Gecko install prompts; quiet unless the caller asks for more.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  if [ -f "$OL_WINE_DIR/display" ] && ol_xvfb_alive; then
    export DISPLAY="$(cat "$OL_WINE_DIR/display")"
  else
    unset DISPLAY
  fi
}

ol_xvfb_alive() {
  [ -f "$OL_WINE_DIR/xvfb.pid" ] && kill -0 "$(cat "$OL_WINE_DIR/xvfb.pid")" 2>/dev/null
}

# Creates the prefix once (serialised between concurrent callers).
ol_wine_ensure_prefix() {
  if [ -f "$WINEPREFIX/system.reg" ] && [ -f "$WINEPREFIX/.ol-ready" ]; then
    return 0
  fi
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.ol-ready" ]; then
      rm -rf "$WINEPREFIX"
      "$OL_WINE64" wineboot.exe --init >>"$OL_WINE_DIR/logs/wineboot.log" 2>&1 </dev/null
      "$OL_WINESERVER" -w >>"$OL_WINE_DIR/logs/wineboot.log" 2>&1 </dev/null || true
      touch "$WINEPREFIX/.ol-ready"
    fi
  ) 9>"$OL_WINE_DIR/prefix.lock"
}

# Starts a persistent wineserver with its output in the log file.
ol_wineserver_start() {
  "$OL_WINESERVER" -p >>"$OL_WINE_DIR/logs/wineserver.log" 2>&1 </dev/null || true
}
