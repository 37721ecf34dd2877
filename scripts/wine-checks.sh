#!/usr/bin/env bash
# Runs the Windows builds under wine64: the platform layer's Windows side, and each 64-bit
# module loaded and driven through the selectors. The machines run no 32-bit programs, so
# only the 64-bit loader is used and the 32-bit module is checked by scripts/check-modules.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win=$root/build-win64

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[[ -x $wineserver ]] || wineserver=/usr/lib/wine/wineserver64

export WINEPREFIX=${TW_WINEPREFIX:-$win/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or browser engine installers
unset DISPLAY WAYLAND_DISPLAY                # console programs only: no window may open

passed=0
failed=0
check() {  # check NAME COMMAND...: runs one check with a time limit
  local name=$1; shift
  echo "== wine: $name"
  if timeout 300 "$@" </dev/null; then
    passed=$((passed + 1))
  else
    echo "FAILED: wine: $name (exit $?)"
    failed=$((failed + 1))
  fi
}

winpath() { local p; p=$(realpath "$1"); echo "Z:${p//\//\\}"; }

cleanup() { WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null || true; }
trap cleanup EXIT

if [[ ! -x $wine ]]; then
  echo "wine-checks: $wine is missing (scripts/install-deps.sh installs wine64)"
  echo "wine-checks: 0 passed, 1 failed"
  exit 1
fi

# A prefix is made once and kept with the build.
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "== wine: creating the prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  timeout 300 "$wine" wineboot -i </dev/null >/dev/null 2>&1
  timeout 120 "$wineserver" -w
fi

check "platform layer (events, threads, processor count)" "$wine" "$win/tests/wine/PlatformSmoke.exe"

modules=()
for m in "$win"/modules/*.8bf; do [[ -f $m ]] && modules+=("$(winpath "$m")"); done
if ((${#modules[@]})); then
  check "modules through the selectors" "$wine" "$win/tests/wine/ModuleSmoke.exe" "${modules[@]}"
else
  echo "FAILED: wine: no 64-bit modules in $win/modules"
  failed=$((failed + 1))
fi

echo "wine-checks: $passed passed, $failed failed"
((failed == 0))
