#!/usr/bin/env bash
# Runs the Windows builds under wine64: the platform layer's Windows side; the GoogleTest
# suites built as Windows programs (tests/gtest/*.exe, the native suites' sources against the
# Windows C runtime); the colour conversions and the blend modes over a fixed grid, compared
# with the native build's output; each 64-bit module loaded and driven through the selectors; and the
# Windows tarnwell.exe filling small layers with each 64-bit module, its output compared with
# the native tarnwell's. The machines run no 32-bit programs, so only the 64-bit loader is
# used; the 32-bit module is checked by scripts/check-modules.sh and its edition runs here in
# its 64-bit test build.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win=$root/build-win64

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

cleanup() { WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null || true; }
trap cleanup EXIT

if [[ ! -x $wine ]]; then
  echo "wine-checks: $wine is missing (scripts/install-deps.sh installs wine64)"
  echo "wine-checks: 0 passed, 1 failed"
  exit 1
fi

make_wine_prefix

check "platform layer (events, threads, processor count)" "$wine" "$win/tests/wine/PlatformSmoke.exe"

# Each GoogleTest program counts as one check. Their i386 builds in build-win32 are compiled
# but cannot run on these machines; they are listed, not counted.
suites=("$win"/tests/gtest/*.exe)
if [[ -f ${suites[0]} ]]; then
  for t in "${suites[@]}"; do
    check "$(basename "$t" .exe) (GoogleTest suites, Windows C runtime)" "$wine" "$t" --gtest_brief=1 --gtest_color=no
  done
else
  echo "FAILED: wine: no GoogleTest programs in $win/tests/gtest"
  failed=$((failed + 1))
fi
for t in "$root"/build-win32/tests/gtest/*.exe; do
  [[ -f $t ]] && echo "== wine: not run (i386, no 32-bit programs on this machine): build-win32/tests/gtest/$(basename "$t")"
done

# The colour conversions and the blend compositor's results for every code from -1 to 70 over
# fixed grids, from one source built natively and for Windows: the two outputs must agree bit
# for bit (the float maths and the two C runtimes' sines, cosines, arc tangents and square
# roots). The angle routines and the hue-vector blend mode, the only results that pass through
# sine, cosine and arc tangent, evaluate them in double and round once to float, so no
# difference between the runtimes is allowed there either.
native_grid=${TW_NATIVE_COLOUR_GRID:-}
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

modules=()
for m in "$win"/modules/*.8bf; do [[ -f $m ]] && modules+=("$(winpath "$m")"); done
if ((${#modules[@]})); then
  check "modules through the selectors" "$wine" "$win/tests/wine/ModuleSmoke.exe" "${modules[@]}"
  check "modules load the layer and build every level; a cancel during the build" \
    "$wine" "$win/tests/wine/SourceLoadSmoke.exe" "${modules[@]}"
  check "modules unloaded right after their runs" "$wine" "$win/tests/wine/UnloadSmoke.exe" "${modules[@]}"
  # The fills of every 64-bit module held to the native goldens (tests/golden/<module>.txt).
  golden=()
  for ed in d e f; do
    for m in "$win/modules/Tarnwell ${ed^^}-150 64bit"*.8bf; do [[ -f $m ]] && golden+=("$ed=$(winpath "$m")"); done
  done
  check "golden outputs of the 64-bit modules and edition E's fill field" \
    "$wine" "$win/tests/wine/GoldenCheck.exe" "$(winpath "$root")" "${golden[@]}"
else
  echo "FAILED: wine: no 64-bit modules in $win/modules"
  failed=$((failed + 1))
fi

# The same fills through the Windows host under Wine and through the native host.
native=${TW_NATIVE_HOST:-}
for candidate in build-asan/host/tarnwell build/host/tarnwell; do
  [[ -z $native && -x $candidate ]] && native=$root/$candidate
done
if [[ ! -f $win/host/tarnwell.exe || -z $native ]]; then
  echo "FAILED: wine: fill comparison needs $win/host/tarnwell.exe and a native build of tarnwell"
  failed=$((failed + 1))
else
  work=$win/wine-fill
  rm -rf "$work" && mkdir -p "$work"
  python3 scripts/pam-tools.py make "$work"
  # The Windows result must equal the native one sample for sample: the maths the fill uses
  # (the resampling table's sines, square roots, logarithms) come out alike in both C runtimes.
  # Both results must be opaque wherever the layer was selected.
  compare_fill() {  # compare_fill EDITION LAYER [MASK]
    local ed=$1 in=$work/$2.pam tag=$1-$2${3:+-masked} mask=() winmask=()
    [[ -n ${3:-} ]] && mask=(--mask "$work/$3.pam") && winmask=(--mask "$(winpath "$work/$3.pam")")
    timeout 300 "$native" fill --edition "$ed" --quiet "${mask[@]}" "$in" "$work/$tag-native.pam" &&
      timeout 300 "$wine" "$win/host/tarnwell.exe" fill --edition "$ed" --quiet "${winmask[@]}" \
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
  for ed in d e f; do
    check "fill the sample image with edition ${ed^^}, Windows against native" fill_png "$ed" samples/sample.png
    for image in rgba8 rgba16 graya8; do
      check "fill $image with edition ${ed^^}, Windows against native" compare_fill "$ed" "$image"
    done
    check "fill rgba8 inside a selection with edition ${ed^^}, Windows against native" compare_fill "$ed" rgba8 mask
  done
  # Edition D's own example: edges running on across a band, where marches are long.
  check "fill the stripes example with edition D, Windows against native" fill_png d docs/examples/stripes.png
  # Edition F's own example: the landscape mirrored across its cut edge; the blur's six batches
  # run on Windows threads there.
  check "fill the cropped example with edition F, Windows against native" fill_png f docs/examples/cropped.png
fi

# The Windows tool tells a user the same as the native one where both can act alike (PAM
# files): the same exit status and the same message, the files' paths aside.
if [[ -f $win/host/tarnwell.exe && -n $native ]]; then
  msg=$win/wine-messages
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
fi

echo "wine-checks: $passed passed, $failed failed"
((failed == 0))
