#!/usr/bin/env bash
# Configures and builds the given configurations (all when none is named):
#   release  build/        native, optimised: the tarnwell tool, modules, tests and benchmarks
#   asan     build-asan/   native with AddressSanitizer and UndefinedBehaviorSanitizer: every test
#   tsan     build-tsan/   native with ThreadSanitizer: the tests of threads and the job runner
#   win64    build-win64/  Tarnwell D and E, the 64-bit test build of F, the Windows test programs
#   win32    build-win32/  Tarnwell F (32-bit), the i386 builds of tarnwell.exe and the Windows test programs
# -j N (or JOBS=N) builds on N processors at most (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
configs=()
while (($#)); do
  case $1 in
    -j) (($# >= 2)) || { echo "build.sh: -j needs a number" >&2; exit 2; }; jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    *) configs+=("$1"); shift ;;
  esac
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "build.sh: the job count must be a positive number, not '$jobs'" >&2; exit 2; }
((${#configs[@]})) || configs=(release asan tsan win64 win32)

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  ninja -C "$dir" -j "$jobs"
}

for c in "${configs[@]}"; do
  echo "== build $c"
  case $c in
    release) configure_and_build build ;;
    asan)    configure_and_build build-asan -DTW_SANITIZE=ON -DTW_BENCH=OFF ;;
    tsan)    configure_and_build build-tsan -DTW_TSAN=ON -DTW_BENCH=OFF ;;
    win64)   configure_and_build build-win64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake ;;
    win32)   configure_and_build build-win32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DTW_EDITIONS=f ;;
    *) echo "build.sh: unknown configuration '$c' (release asan tsan win64 win32)" >&2; exit 2 ;;
  esac
done
