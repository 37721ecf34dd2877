#!/usr/bin/env bash
# Opens the about box and the refusal alerts of each module of a Windows build under Wine on a
# virtual display (Xvfb), checks them with the Windows test program about_box_probe.exe of the
# same build, and keeps the screenshots as PNG pictures for a person to look at
# (build-win*/about-box/<module>/). Then checks edition F's extra dialog entries the same way
# (extra_dialogs_probe.exe, extra-dialogs/), and the pictures its extras draw into a window
# (extras_drawing_probe.exe, extras-drawing/):
#   scripts/check-about-box-wine.sh [win64]   the 64-bit modules under wine64; the extras in
#                                             edition F's 64-bit test build
#   scripts/check-about-box-wine.sh win32     the real 32-bit module under 32-bit Wine, extras and all
# Every step has a time limit. The closing line reads "about-box-wine: N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-win64}
[[ $build == win64 || $build == win32 ]] || { echo "usage: scripts/check-about-box-wine.sh [win64|win32]" >&2; exit 2; }
win=$root/build-$build
probe=$win/tests/about_box_probe.exe
out=$win/about-box

source scripts/wine-env.sh

passed=0
failed=0
give_up() {
  echo "FAILED: $1"
  echo "about-box-wine: $passed passed, $((failed + 1)) failed"
  exit 1
}

why=$(wine_missing)
[[ -z $why ]] || give_up "$why"
command -v Xvfb >/dev/null || give_up "Xvfb is missing (scripts/install-deps.sh installs xvfb)"
[[ -f $probe ]] || give_up "$probe is not built (scripts/build.sh $build)"

# A virtual display of our own, on the first free display number.
display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  WINEPREFIX=$WINEPREFIX timeout 30 "$wineserver" -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
[[ -e /tmp/.X11-unix/X$display ]] || give_up "Xvfb did not start on :$display"
export DISPLAY=:$display

make_wine_prefix

# run_probe PROBE MODULE DIR TITLE: runs the probe on the module, counts its checks, keeps its
# screenshots as PNG in DIR.
run_probe() {
  local probe=$1 module=$2 dir=$3
  rm -rf "$dir" && mkdir -p "$dir"
  echo "== $4"
  local log=$dir/probe.log
  timeout 180 "$wine" "$probe" "$(winpath "$module")" "$(winpath "$dir")" </dev/null >"$log" 2>&1
  local rc=$?
  tr -d '\r' <"$log" | grep -E '^(ok  |FAIL)' || true
  local p f
  p=$(tr -d '\r' <"$log" | grep -c '^ok  ')
  f=$(tr -d '\r' <"$log" | grep -c '^FAIL')
  if ((rc != 0 && f == 0)); then
    echo "FAIL the probe ended with status $rc"
    tail -n 20 "$log"
    f=1
  fi
  passed=$((passed + p))
  failed=$((failed + f))
  for bmp in "$dir"/*.bmp; do
    [[ -f $bmp ]] && python3 scripts/bmp_to_png.py "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
  done
  shots=("$dir"/*.png)
  [[ ! -f ${shots[0]} ]] || printf '   screenshot: %s\n' "${shots[@]#"$root"/}"
}

for module in "$win"/modules/*.8bf; do
  [[ -f $module ]] || continue
  name=$(basename "$module" .8bf)
  run_probe "$probe" "$module" "$out/${name// /-}" "about box and alerts of $name"
done

# Edition F's extra dialog entries, with the dialogs of the 32-bit module itself or of edition
# F's 64-bit test build.
extras_probe=$win/tests/extra_dialogs_probe.exe
f_module="$win/modules/Tarnwell F-150 64bit-test.8bf"
[[ $build == win32 ]] && f_module="$win/modules/Tarnwell F-150 32bit.8bf"
if [[ -f $extras_probe && -f $f_module ]]; then
  run_probe "$extras_probe" "$f_module" "$out/extra-dialogs" "extra dialog entries of edition F"
else
  echo "FAIL $extras_probe or $f_module is not built (scripts/build.sh $build)"
  failed=$((failed + 1))
fi

# Its icon, the About picture in a square and a decoded picture drawn into a window.
drawing_probe=$win/tests/extras_drawing_probe.exe
if [[ -f $drawing_probe && -f $f_module ]]; then
  run_probe "$drawing_probe" "$f_module" "$out/extras-drawing" "pictures drawn by edition F's extras"
else
  echo "FAIL $drawing_probe or $f_module is not built (scripts/build.sh $build)"
  failed=$((failed + 1))
fi

echo "about-box-wine: $passed passed, $failed failed"
((failed == 0))
