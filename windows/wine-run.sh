#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests (CTest's cross-compiling
# emulator): wine-run.sh <program.exe> [args...]
#
# Uses the Wine environment of the program's build tree (<build>/wine, or
# OL_WINE_DIR). Inside a test run the fixture (wine-env.sh) has the server and
# display up; a call outside one runs headless on a server of its own, which it
# stops again. The program's output is gathered in a file and printed after it
# ends, so no Wine process can hold the caller's pipe open.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=wine-common.sh
. "$here/wine-common.sh"

exe="${1:?usage: wine-run.sh <program.exe> [args...]}"
shift

if [ -z "${OL_WINE_DIR:-}" ]; then
  d="$(cd "$(dirname "$exe")" && pwd)"
  while [ "$d" != "/" ] && [ ! -f "$d/CMakeCache.txt" ]; do d="$(dirname "$d")"; done
  if [ "$d" = "/" ]; then d="$(cd "$(dirname "$exe")" && pwd)"; fi
  OL_WINE_DIR="$d/wine"
fi
ol_wine_setup "$OL_WINE_DIR"
ol_wine_ensure_prefix

own_server=0
if ! "$OL_WINESERVER" -k0 >/dev/null 2>&1 </dev/null; then
  own_server=1
  ol_wineserver_start
fi

out="$(mktemp "$OL_WINE_DIR/logs/run.XXXXXX")"
"$OL_WINE64" "$exe" "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"

if [ "$own_server" = 1 ]; then
  "$OL_WINESERVER" -k >/dev/null 2>&1 </dev/null || true
fi
exit "$rc"
