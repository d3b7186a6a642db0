#!/usr/bin/env bash
# Checks that a Windows DLL needs no DLL beyond the system's: every DLL it
# imports must be one that Windows itself provides.
#   check-dll-imports.sh <objdump> <dll>
set -euo pipefail
objdump="${1:?usage: check-dll-imports.sh <objdump> <dll>}"
dll="${2:?usage: check-dll-imports.sh <objdump> <dll>}"

system_dlls=" kernel32.dll user32.dll gdi32.dll advapi32.dll ole32.dll oleaut32.dll shell32.dll comdlg32.dll
  comctl32.dll msimg32.dll msvcrt.dll ws2_32.dll wininet.dll shlwapi.dll uuid.dll winmm.dll version.dll
  imm32.dll uxtheme.dll dwmapi.dll bcrypt.dll "

mapfile -t imports < <("$objdump" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' | tr 'A-Z' 'a-z')
if [ "${#imports[@]}" -eq 0 ]; then
  echo "no import table found in $dll"
  exit 1
fi
bad=0
for d in "${imports[@]}"; do
  if [[ "$system_dlls" == *" $d "* ]]; then
    echo "imports $d (system)"
  else
    echo "imports $d: NOT a Windows system DLL"
    bad=1
  fi
done
exit "$bad"
