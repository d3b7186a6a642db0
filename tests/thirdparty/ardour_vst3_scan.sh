#!/usr/bin/env bash
# Scans the VST3 bundle with Ardour's scanner, the way Ardour does before it
# offers a plug-in: a separate process loads the module, creates each class,
# reads its buses and writes what it found to a cache file under the user's
# cache folder. The scanner exits 0 even when it cannot load the module, so
# the check reads its log and the cache file it wrote.
#
#   ardour_vst3_scan.sh <ardour-vst3-scanner> <path/to/OrvaneLumetrim.vst3>
set -u

scanner=$1
bundle=$2
failures=0
passes=0

check() { # check <description> <command...>
  local what=$1
  shift
  if "$@"; then
    echo "  ok   $what"
    passes=$((passes + 1))
  else
    echo "  FAIL $what"
    failures=$((failures + 1))
  fi
}

if [ ! -x "$scanner" ]; then
  echo "  FAIL Ardour's VST3 scanner not found at $scanner (Debian package ardour)"
  exit 1
fi

# A private home and cache folder: the scanner writes there, never into the
# user's own Ardour cache.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
# Ardour's wrapper script puts its private libraries on the library path.
export LD_LIBRARY_PATH=$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

log=$work/scan.log
"$scanner" --force --verbose "$bundle" >"$log" 2>&1
rc=$?
echo "--- scanner output (exit code $rc)"
cat "$log"
echo "---"

check "scanner exits 0" test "$rc" -eq 0
check "scanner reports no error" bash -c "! grep -q '\[ERROR\]' '$log'"
check "factory has one class" grep -q 'Class count: 1$' "$log"
check "scanner found the plug-in" grep -q 'Found Plugin: OrvaneLumetrim$' "$log"
check "no event buses" bash -c "! grep -E -q 'media: kEvent .* n_busses: [1-9]' '$log'"

mapfile -t caches < <(find "$work" -name '*.v3i' -type f)
check "one cache file written (found ${#caches[@]})" test "${#caches[@]}" -eq 1
cache=${caches[0]:-/dev/null}
if [ -f "$cache" ]; then
  echo "--- cache file ${cache#"$work"/}"
  cat "$cache"
  echo "---"
fi

check "cache holds one class" test "$(grep -c '<VST3Info ' "$cache")" -eq 1

attr() { # attr <name>: the attribute's value on the class entry
  grep '<VST3Info ' "$cache" | head -n 1 | grep -o " $1=\"[^\"]*\"" | sed 's/^[^"]*"//; s/"$//'
}

# What Ardour records for the class. The class ID is what its sessions store
# to find the plug-in again, so it must never change.
while read -r name want; do
  got=$(attr "$name")
  check "cache: $name is \"$want\" (got \"$got\")" test "$got" = "$want"
done <<'EOF'
uid F2AEE70D00DE4F4E4F72766E4F724C6D
name OrvaneLumetrim
vendor Orvane
category Fx|Tools
version 1.2.1
sdk-version VST 3.7.12
n_inputs 2
n_outputs 2
n_aux_inputs 0
n_aux_outputs 0
n_midi_inputs 0
n_midi_outputs 0
EOF

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
