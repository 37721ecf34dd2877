#!/usr/bin/env bash
# Installs what is missing, checks the install script's lookup of apt's Debian site, builds
# every configuration and runs every test:
#   1. all native tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   2. the tests of threads and the job runner under ThreadSanitizer
#   3. the checks of each Windows module (machine, exports, imports, resources)
#   4. the 64-bit Windows programs and modules under wine64, and their about boxes and alerts
#      on a virtual display
#   5. the i386 Windows programs and the real 32-bit module under 32-bit Wine (through qemu's
#      user-mode emulator where the kernel runs no i386 program), its about box and alerts too
# Exits non-zero when anything fails; the last line sums up. JOBS holds the builds and the
# native tests to that many processors (default: all).
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
started=$(date +%s)
passed=0
failed=0
report=()

note() {  # note STEP PASSED FAILED SECONDS
  passed=$((passed + $2))
  failed=$((failed + $3))
  report+=("$(printf '%-34s %4d passed %4d failed %5ss' "$1" "$2" "$3" "$4")")
}

note_build() {  # note_build CONFIG OK SECONDS: a build counts as a failure only when it fails
  ((failed += $2 ? 0 : 1))
  report+=("$(printf '%-34s %-23s %5ss' "build $1" "$( (($2)) && echo built || echo FAILED)" "$3")")
}

# run_ctest STEP LOG ARGS...: runs ctest and takes its counts from its closing line.
run_ctest() {
  local step=$1 log=$2; shift 2
  local t0=$SECONDS rc total fails
  "$@" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  fails=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
  if [[ -z $total ]]; then
    note "$step" 0 1 $((SECONDS - t0))  # ctest did not get as far as running tests
  else
    ((rc != 0 && fails == 0)) && fails=1
    note "$step" $((total - fails)) "$fails" $((SECONDS - t0))
  fi
}

# run_counted STEP LOG COMMAND...: a check script whose closing line is "name: N passed, M failed".
run_counted() {
  local step=$1 log=$2; shift 2
  local t0=$SECONDS rc p f
  "$@" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  p=$(sed -n 's/.*: \([0-9]*\) passed, \([0-9]*\) failed$/\1/p' "$log" | tail -1)
  f=$(sed -n 's/.*: \([0-9]*\) passed, \([0-9]*\) failed$/\2/p' "$log" | tail -1)
  [[ -z $p ]] && p=0 && f=1
  ((rc != 0 && f == 0)) && f=1
  note "$step" "$p" "$f" $((SECONDS - t0))
}

finish() {
  echo
  echo "== summary ($(($(date +%s) - started)) s)"
  printf '%s\n' "${report[@]}"
  echo "test.sh: $passed passed, $failed failed"
  ((failed == 0)) && exit 0 || exit 1
}

mkdir -p build-logs
t0=$SECONDS
# A failed step of the set-up is counted and the rest goes on: whatever it left missing fails
# the builds or the checks that need it, each with its own line below.
if bash scripts/install-deps.sh; then
  note "install packages" 1 0 $((SECONDS - t0))
else
  note "install packages" 0 1 $((SECONDS - t0))
fi

run_counted "apt's Debian site (lookup)" build-logs/debian-site.log bash scripts/check-debian-site.sh

declare -A built
for config in asan tsan win64 win32; do
  t0=$SECONDS
  if JOBS=$jobs bash scripts/build.sh "$config" >"build-logs/build-$config.log" 2>&1; then
    built[$config]=1
    note_build "$config" 1 $((SECONDS - t0))
  else
    tail -n 60 "build-logs/build-$config.log"
    note_build "$config" 0 $((SECONDS - t0))
  fi
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

if [[ ${built[asan]:-} ]]; then
  run_ctest "native tests (asan+ubsan)" build-logs/ctest-asan.log \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure --no-tests=error
fi
if [[ ${built[tsan]:-} ]]; then
  # Without address-space randomisation ThreadSanitizer runs on every kernel's layout.
  norandom=()
  command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)
  run_ctest "threads and job runner (tsan)" build-logs/ctest-tsan.log \
    "${norandom[@]}" ctest --test-dir build-tsan -j "$jobs" --output-on-failure --no-tests=error -R 'Runner|Platform|FilterBatch|BandedImageData|Bands'
fi
if [[ ${built[win64]:-} && ${built[win32]:-} ]]; then
  run_counted "Windows modules (PE checks)" build-logs/check-modules.log bash scripts/check-modules.sh
  run_counted "Windows modules (resources)" build-logs/check-resources.log \
    python3 scripts/check_module_resources.py build-win64/modules/*.8bf build-win32/modules/*.8bf
fi
if [[ ${built[win64]:-} ]]; then
  run_counted "Windows builds under wine64" build-logs/wine-checks.log bash scripts/wine-checks.sh win64
  run_counted "about box and alerts (wine64, Xvfb)" build-logs/about-box-wine.log bash scripts/check-about-box-wine.sh win64
fi
if [[ ${built[win32]:-} ]]; then
  run_counted "i386 test programs (32-bit Wine)" build-logs/wine32-programs.log bash scripts/wine-checks.sh win32 programs
  run_counted "32-bit module fills (32-bit Wine)" build-logs/wine32-fills.log bash scripts/wine-checks.sh win32 fills
  run_counted "about box and alerts (32-bit Wine)" build-logs/about-box-wine32.log bash scripts/check-about-box-wine.sh win32
fi
finish
