#!/usr/bin/env bash
# Runs the Windows builds under Wine:
#   scripts/wine-checks.sh [win64]         the 64-bit build under wine64: the platform layer's
#       Windows side; the GoogleTest suites built as Windows programs (tests/gtest/*.exe, the native
#       suites' sources against the Windows C runtime); the colour conversions and the blend modes
#       over a fixed grid, compared with the native build's output; each 64-bit module loaded and
#       driven through the selectors and held to the goldens; the Windows tarnwell.exe filling
#       small layers with each 64-bit module, its output compared with the native tarnwell's; and
#       its messages against the native tool's
#   scripts/wine-checks.sh win32 [programs] [fills]   the i386 build under 32-bit Wine: the same
#       GoogleTest programs, and the real 32-bit module, loaded by the i386 tarnwell.exe, filling
#       the same layers as the native edition F (both when no part is named)
# The closing line reads "wine-checks: N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-win64}
[[ $build == win64 || $build == win32 ]] || { echo "usage: scripts/wine-checks.sh [win64 | win32 [programs] [fills]]" >&2; exit 2; }
(($#)) && shift
[[ $build == win32 || $# -eq 0 ]] || { echo "wine-checks: the 64-bit build's checks are not run in parts" >&2; exit 2; }
parts=("$@")
((${#parts[@]})) || parts=(programs fills)
win=$root/build-$build

source scripts/wine-env.sh
unset DISPLAY WAYLAND_DISPLAY  # console programs only: no window may open

passed=0
failed=0
check() {  # check NAME COMMAND...: runs one check with a time limit
  local name=$1; shift
  echo "== wine: $name"
  local rc=0
  if declare -F "$1" >/dev/null; then "$@" </dev/null || rc=$?; else timeout 300 "$@" </dev/null || rc=$?; fi
  if ((rc == 0)); then
    passed=$((passed + 1))
  else
    echo "FAILED: wine: $name (exit $rc)"
    failed=$((failed + 1))
  fi
}
give_up() {
  echo "FAILED: wine: $1"
  echo "wine-checks: $passed passed, $((failed + 1)) failed"
  exit 1
}

cleanup() { WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null || true; }
trap cleanup EXIT

why=$(wine_missing)
[[ -z $why ]] || give_up "$why"

make_wine_prefix

# The GoogleTest programs of this build (tests/gtest/*.exe), each one check. Under 32-bit Wine,
# where every program starts slowly (and emulated, runs slowly), they run side by side.
gtest_programs() {
  local suites=("$win"/tests/gtest/*.exe) t
  if [[ ! -f ${suites[0]} ]]; then
    echo "FAILED: wine: no GoogleTest programs in $win/tests/gtest"
    failed=$((failed + 1))
    return
  fi
  if [[ $build == win64 ]]; then
    for t in "${suites[@]}"; do
      check "$(basename "$t" .exe) (GoogleTest suites, Windows C runtime)" "$wine" "$t" --gtest_brief=1 --gtest_color=no
    done
    return
  fi
  local logs=$win/gtest-logs pids=()
  rm -rf "$logs" && mkdir -p "$logs"
  for t in "${suites[@]}"; do
    timeout 900 "$wine" "$t" --gtest_brief=1 --gtest_color=no </dev/null >"$logs/$(basename "$t" .exe).log" 2>&1 &
    pids+=($!)
  done
  waited() { wait "$1"; local rc=$?; tr -d '\r' <"$2"; return $rc; }  # waited PID LOG
  local i=0
  for t in "${suites[@]}"; do
    check "$(basename "$t" .exe) (i386, GoogleTest suites, Windows C runtime)" waited "${pids[i]}" "$logs/$(basename "$t" .exe).log"
    i=$((i + 1))
  done
}

# The colour conversions and the blend compositor's results for every code from -1 to 70 over
# fixed grids, from one source built natively and for Windows: the two outputs must agree bit
# for bit (the float maths and the two C runtimes' sines, cosines, arc tangents and square
# roots). The angle routines and the hue-vector blend mode, the only results that pass through
# sine, cosine and arc tangent, evaluate them in double and round once to float, so no
# difference between the runtimes is allowed there either.
colour_grid() {
  local native_grid=${TW_NATIVE_COLOUR_GRID:-} candidate
  for candidate in build-asan/tests/engine/colour/ColourGrid build/tests/engine/colour/ColourGrid; do
    [[ -z $native_grid && -x $candidate ]] && native_grid=$root/$candidate
  done
  compare_colour_grid() {
    local out=$win/colour-grid
    mkdir -p "$out"
    timeout 300 "$native_grid" >"$out/native.txt" &&
      timeout 300 "$wine" "$win/tests/wine/ColourGrid.exe" | tr -d '\r' >"$out/windows.txt" &&
      cmp "$out/native.txt" "$out/windows.txt"
  }
  if [[ -f $win/tests/wine/ColourGrid.exe && -n $native_grid ]]; then
    check "colour conversions and blend modes over a grid, Windows against native" compare_colour_grid
  else
    echo "FAILED: wine: the colour grid comparison needs $win/tests/wine/ColourGrid.exe and a native build of ColourGrid"
    failed=$((failed + 1))
  fi
}

module_checks() {
  local modules=() golden=() m ed
  for m in "$win"/modules/*.8bf; do [[ -f $m ]] && modules+=("$(winpath "$m")"); done
  if ((${#modules[@]} == 0)); then
    echo "FAILED: wine: no 64-bit modules in $win/modules"
    failed=$((failed + 1))
    return
  fi
  check "modules through the selectors" "$wine" "$win/tests/wine/ModuleSmoke.exe" "${modules[@]}"
  check "modules load the layer and build every level; a cancel during the build" \
    "$wine" "$win/tests/wine/SourceLoadSmoke.exe" "${modules[@]}"
  check "modules unloaded right after their runs" "$wine" "$win/tests/wine/UnloadSmoke.exe" "${modules[@]}"
  # The fills of every 64-bit module held to the native goldens (tests/golden/<module>.txt).
  for ed in d e f; do
    for m in "$win/modules/Tarnwell ${ed^^}-150 64bit"*.8bf; do [[ -f $m ]] && golden+=("$ed=$(winpath "$m")"); done
  done
  check "golden outputs of the 64-bit modules and edition E's fill field" \
    "$wine" "$win/tests/wine/GoldenCheck.exe" "$(winpath "$root")" "${golden[@]}"
}

native=${TW_NATIVE_HOST:-}
for candidate in build-asan/host/tarnwell build/host/tarnwell; do
  [[ -z $native && -x $candidate ]] && native=$root/$candidate
done

# The same fills through the Windows host under Wine (loading the build's real modules) and
# through the native host, for each edition named.
fills() {
  if [[ ! -f $win/host/tarnwell.exe || -z $native ]]; then
    echo "FAILED: wine: fill comparison needs $win/host/tarnwell.exe and a native build of tarnwell"
    failed=$((failed + 1))
    return
  fi
  local work=$win/wine-fill ed image
  rm -rf "$work" && mkdir -p "$work"
  python3 scripts/pam-tools.py make "$work"
  # The Windows result must equal the native one sample for sample: the maths the fill uses
  # (the resampling table's sines, square roots, logarithms) come out alike in both C runtimes.
  # Both results must be opaque wherever the layer was selected.
  compare_fill() {  # compare_fill EDITION LAYER [MASK [DEPTH]]
    local ed=$1 in=$work/$2.pam tag=$1-$2${3:+-masked}${4:+-depth$4} mask=() winmask=() depth=()
    [[ -n ${3:-} ]] && mask=(--mask "$work/$3.pam") && winmask=(--mask "$(winpath "$work/$3.pam")")
    [[ -n ${4:-} ]] && depth=(--depth "$4")
    timeout 300 "$native" fill --edition "$ed" --quiet "${depth[@]}" "${mask[@]}" "$in" "$work/$tag-native.pam" &&
      timeout 300 "$wine" "$win/host/tarnwell.exe" fill --edition "$ed" --quiet "${depth[@]}" "${winmask[@]}" \
        "$(winpath "$in")" "$(winpath "$work")\\$tag-windows.pam" &&
      python3 scripts/pam-tools.py compare --exact "$work/$tag-native.pam" "$work/$tag-windows.pam" &&
      python3 scripts/pam-tools.py opaque "$work/$tag-windows.pam" ${3:+"$work/$3.pam"}
  }
  # A PNG picture: the native host reads it as PNG, the Windows host as the same pixels in PAM.
  fill_png() {  # fill_png EDITION PNG
    local ed=$1 png=$2 name
    name=$(basename "$png" .png)
    python3 scripts/pam-tools.py frompng "$png" "$work/$name.pam" &&
      timeout 300 "$native" fill --edition "$ed" --quiet "$png" "$work/$name-$ed-native.pam" &&
      timeout 300 "$wine" "$win/host/tarnwell.exe" fill --edition "$ed" --quiet "$(winpath "$work/$name.pam")" \
        "$(winpath "$work")\\$name-$ed-windows.pam" &&
      python3 scripts/pam-tools.py compare --exact "$work/$name-$ed-native.pam" "$work/$name-$ed-windows.pam" &&
      python3 scripts/pam-tools.py opaque "$work/$name-$ed-windows.pam"
  }
  for ed in "$@"; do
    check "fill the sample image with edition ${ed^^}, Windows against native" fill_png "$ed" samples/sample.png
    for image in rgba8 rgba16 graya8; do
      check "fill $image with edition ${ed^^}, Windows against native" compare_fill "$ed" "$image"
    done
    check "fill rgba8 inside a selection with edition ${ed^^}, Windows against native" compare_fill "$ed" rgba8 mask
  done
  if [[ " $* " == *" d "* ]]; then
    # Edition D's own example: edges running on across a band, where marches are long.
    check "fill the stripes example with edition D, Windows against native" fill_png d docs/examples/stripes.png
  fi
  if [[ " $* " == *" f "* ]]; then
    # Edition F's own example: the landscape mirrored across its cut edge; the blur's six batches
    # run on Windows threads there.
    check "fill the cropped example with edition F, Windows against native" fill_png f docs/examples/cropped.png
    check "fill rgba16 at 32 bits a channel with edition F, Windows against native" compare_fill f rgba16 "" 32
  fi
}

# The Windows tool tells a user the same as the native one where both can act alike (PAM
# files): the same exit status and the same message, the files' paths aside.
messages() {
  [[ -f $win/host/tarnwell.exe && -n $native ]] || return 0
  local msg=$win/wine-messages
  rm -rf "$msg" && mkdir -p "$msg"
  python3 scripts/pam-tools.py make "$msg"
  printf 'P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' >"$msg/clear.pam"
  head -c 24 /dev/zero >>"$msg/clear.pam"
  printf 'P7\nWIDTH 40\nHEIGHT 40\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\nabc' >"$msg/short.pam"
  printf 'P7\nWIDTH 2000001\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' >"$msg/wide.pam"
  # same_message IN OUT: both tools on the same files; the status and stderr must match.
  same_message() {
    local in=$msg/$1 out=$msg/$2 nrc=0 wrc=0
    timeout 300 "$native" fill --edition e --quiet "$in" "$out" 2>"$msg/native.txt" || nrc=$?
    [[ $out == "$in" ]] || rm -f "$out"
    timeout 300 "$wine" "$win/host/tarnwell.exe" fill --edition e --quiet "$(winpath "$in")" \
      "$(winpath "$msg")\\$2" 2>"$msg/windows.txt" || wrc=$?
    [[ $out == "$in" ]] || rm -f "$out"
    python3 - "$msg" "$(winpath "$msg")" "$nrc" "$wrc" <<'PY'
import sys
folder, winfolder, nrc, wrc = sys.argv[1:]
native = open(folder + "/native.txt", encoding="utf-8", errors="replace").read().replace(folder + "/", "DIR/")
windows = open(folder + "/windows.txt", encoding="utf-8", errors="replace").read().replace("\r", "")
windows = windows.replace(winfolder + "\\", "DIR/")
print("native  (%s): %s" % (nrc, native.strip()))
print("windows (%s): %s" % (wrc, windows.strip()))
sys.exit(0 if native == windows and nrc == wrc and native else 1)
PY
  }
  check "the same message: a missing input" same_message missing.pam out.pam
  check "the same message: input and output the same file" same_message rgba8.pam rgba8.pam
  check "the same message: a truncated layer" same_message short.pam out.pam
  check "the same message: a layer over the size limit" same_message wide.pam out.pam
  check "the same message: a layer without any opaque pixel" same_message clear.pam out.pam
}

if [[ $build == win64 ]]; then
  check "platform layer (events, threads, processor count)" "$wine" "$win/tests/wine/PlatformSmoke.exe"
  gtest_programs
  colour_grid
  module_checks
  fills d e f
  messages
else
  for part in "${parts[@]}"; do
    case $part in
      programs) gtest_programs ;;
      fills) fills f ;;
      *) give_up "unknown part '$part' (programs, fills)" ;;
    esac
  done
fi

echo "wine-checks: $passed passed, $failed failed"
((failed == 0))
