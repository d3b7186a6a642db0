#!/usr/bin/env bash
# Starts and stops the Wine environment of a test run (CTest fixture):
#
#   wine-env.sh start <wine-dir> [--display]   prefix ready, persistent
#                                              wineserver, and with --display
#                                              an Xvfb for window tests
#   wine-env.sh stop <wine-dir>                wineserver -k, Xvfb stopped
#
# Every program of the run then shares one wineserver and, when asked for,
# one display, so Wine's desktop process is started once and on that display.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=wine-common.sh
. "$here/wine-common.sh"

cmd="${1:?usage: wine-env.sh start|stop <wine-dir> [--display]}"
dir="${2:?usage: wine-env.sh start|stop <wine-dir> [--display]}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

stop_all() {
  ol_wine_setup "$dir"
  "$OL_WINESERVER" -k >/dev/null 2>&1 </dev/null || true
  "$OL_WINESERVER" -w >/dev/null 2>&1 </dev/null || true
  if ol_xvfb_alive; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
  fi
  rm -f "$dir/xvfb.pid" "$dir/display"
}

case "$cmd" in
  start)
    # A stale server of an earlier run (another display) must not be reused.
    stop_all
    if [ "${3:-}" = "--display" ]; then
      # Xvfb picks a free display number itself and writes it to the pipe.
      exec 8< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>>"$dir/logs/xvfb.log" & echo "pid $!")
      read -r _ xpid <&8
      read -r num <&8 || true
      if [ -z "${num:-}" ]; then
        echo "wine-env: Xvfb did not start (see $dir/logs/xvfb.log)" >&2
        exit 1
      fi
      echo "$xpid" >"$dir/xvfb.pid"
      echo ":$num" >"$dir/display"
    fi
    ol_wine_setup "$dir"
    ol_wine_ensure_prefix
    ol_wineserver_start
    # Boot the prefix's services now, on this server, off CTest's pipes.
    "$OL_WINE64" wineboot.exe >>"$dir/logs/wineboot.log" 2>&1 </dev/null || true
    echo "wine-env: prefix $WINEPREFIX ready${DISPLAY:+ on display $DISPLAY}"
    ;;
  stop)
    stop_all
    echo "wine-env: stopped"
    ;;
  *)
    echo "usage: wine-env.sh start|stop <wine-dir> [--display]" >&2
    exit 2
    ;;
esac
