#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, when one is missing.
# Safe to run again: when everything is present it changes nothing and asks no registry.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  googletest  # its sources, compiled with the cross compilers for the Windows test programs
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine64 xvfb
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
# The 64-bit Wine loader is all we run; the 32-bit Wine cannot run on these machines.
[[ -x /usr/lib/wine/wine64 ]] || missing+=(wine64)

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
"${sudo[@]}" apt-get install -y -q -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
  "${missing[@]}" wine32- </dev/null
