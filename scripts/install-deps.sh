#!/usr/bin/env bash
# Installs the Debian packages that are missing:
#   scripts/install-deps.sh          everything the builds and the tests need (scripts/test.sh)
#   scripts/install-deps.sh native   the native build only: the tarnwell tool and its modules
#                                    (scripts/demo.sh)
# Safe to run again: when everything is present it changes nothing and asks no registry.
set -euo pipefail

scope=${1:-all}
[[ $scope == all || $scope == native ]] || { echo "usage: scripts/install-deps.sh [native]" >&2; exit 2; }

packages=(
  cmake ninja-build g++ pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
)
if [[ $scope == all ]]; then
  packages+=(
    googletest  # its sources, compiled with the cross compilers for the Windows test programs
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
    wine64 xvfb
  )
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
# The 64-bit Wine loader is all we run; the 32-bit Wine cannot run on these machines.
[[ $scope == native || -x /usr/lib/wine/wine64 ]] || missing+=(wine64)

if ((${#missing[@]} == 0)); then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if ((EUID != 0)); then
  command -v sudo >/dev/null || { echo "install-deps: run as root (or install sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
# wine32- keeps apt from bringing in the 32-bit Wine through wine64's recommendations.
keep_out=()
[[ $scope == all ]] && keep_out=(wine32-)
"${sudo[@]}" apt-get install -y -q -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
  "${missing[@]}" "${keep_out[@]}" </dev/null
