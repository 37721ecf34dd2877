#!/usr/bin/env bash
# Installs what is missing:
#   scripts/install-deps.sh          everything the builds and the tests need (scripts/test.sh): the
#                                    native tools, the MinGW-w64 cross compilers, 64-bit and 32-bit
#                                    Wine, Xvfb; where the kernel runs no i386 program, qemu's
#                                    user-mode i386 emulator registered through binfmt_misc
#   scripts/install-deps.sh native   the native build only: the tarnwell tool and its modules
#                                    (scripts/demo.sh)
# TW_EMULATE_I386=1 runs i386 programs through the emulator even where the kernel runs them
# itself; without it a kernel that can is left to do so (and an entry of ours is removed).
# Safe to run again: when everything is present it changes nothing and asks no registry.
# A step that fails says which and why, and the script exits non-zero.
set -euo pipefail

scope=${1:-all}
here=$(dirname "${BASH_SOURCE[0]}")
i386_failed=0
[[ $scope == all || $scope == native ]] || { echo "usage: scripts/install-deps.sh [native]" >&2; exit 2; }

fail() { echo "install-deps: $*" >&2; exit 1; }
say() { echo "install-deps: $*"; }

sudo=()
as_root() {  # as_root COMMAND...: runs a command as root, through sudo when needed
  if ((EUID != 0)) && ((${#sudo[@]} == 0)); then
    command -v sudo >/dev/null || fail "run as root (or install sudo) to: $*"
    sudo=(sudo)
  fi
  "${sudo[@]}" "$@"
}

arch=$(dpkg --print-architecture)
# installed PKG: whether PKG (PKG:ARCH for another architecture) is installed. With a foreign
# architecture added, dpkg-query lists a package once per architecture: read the right line.
installed() {
  local want=$1
  [[ $want == *:* ]] || want="$1:$arch"
  dpkg-query -W -f='${binary:Package}\t${Status}\n' "$1" 2>/dev/null |
    awk -F'\t' -v a="$1" -v b="$want" '($1 == a || $1 == b) && $2 == "install ok installed" { f = 1 } END { exit !f }'
}

# ---- i386 programs: the kernel itself, or qemu's user-mode emulator through binfmt_misc ----
binfmt=/proc/sys/fs/binfmt_misc
entry=$binfmt/tarnwell-i386
qemu=/usr/local/lib/tarnwell/qemu-i386
qemu_suite=bookworm-backports  # qemu 10: Debian 12's own qemu 7.2 cannot start 32-bit Wine
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# i386_runs: runs a static i386 program of 96 bytes that exits with status 42.
i386_runs() {
  local prog rc=0
  prog=$(mktemp "${TMPDIR:-/tmp}/i386-check.XXXXXX")
  {
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'  # 32-bit, little-endian
    printf '\x02\x00\x03\x00\x01\x00\x00\x00'                         # executable, i386, version 1
    printf '\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00'         # entry, program header at 52
    printf '\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'
    printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'  # one loadable segment
    printf '\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
    printf '\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80'         # exit(42)
  } >"$prog"
  chmod +x "$prog"
  "$prog" 2>/dev/null || rc=$?
  rm -f "$prog"
  ((rc == 42))
}

qemu_is_10() { [[ -x $qemu ]] && "$qemu" --version 2>/dev/null | grep -qE 'version (1[0-9]|[2-9][0-9])\.'; }

# Takes qemu-i386 out of the qemu-user package of $qemu_suite, fetched through a private apt
# configuration: the machine's sources, package lists and installed packages stay as they were.
# It comes from the site that apt's own configuration names for Debian's bookworm.
fetch_qemu() {
  local tmp mirror
  mirror=$(bash "$here/debian-site.sh") ||
    fail "fetching qemu: no site to take $qemu_suite from (above). Nothing was downloaded. The rest of" \
         "the set-up goes on, but i386 programs will not run here, so the 32-bit checks fail."
  say "fetching qemu-i386 from qemu-user in $qemu_suite ($mirror)"
  [[ -f $keyring ]] || fail "fetching qemu: Debian's archive key $keyring is missing (package debian-archive-keyring)"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/lists/partial" "$tmp/cache/archives/partial"
  echo "deb [signed-by=$keyring] $mirror $qemu_suite main" >"$tmp/sources.list"
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$tmp/sources.list" -o Dir::Etc::SourceParts=/nonexistent
             -o "Dir::State::Lists=$tmp/lists" -o "Dir::Cache=$tmp/cache" -o APT::Sandbox::User=root)
  as_root "${apt[@]}" --error-on=any update >"$tmp/update.log" 2>&1 ||
    { cat "$tmp/update.log" >&2; fail "fetching qemu: could not read the package list of $qemu_suite from $mirror"; }
  (cd "$tmp" && as_root "${apt[@]}" download "qemu-user/$qemu_suite") >"$tmp/download.log" 2>&1 ||
    { cat "$tmp/download.log" >&2; fail "fetching qemu: could not download qemu-user from $qemu_suite"; }
  local debs=("$tmp"/qemu-user_*.deb)
  [[ -f ${debs[0]} ]] || fail "fetching qemu: apt-get download left no qemu-user package"
  dpkg-deb -x "${debs[0]}" "$tmp/x" || fail "fetching qemu: could not unpack ${debs[0]##*/}"
  [[ -x $tmp/x/usr/bin/qemu-i386 ]] || fail "fetching qemu: ${debs[0]##*/} holds no usr/bin/qemu-i386"
  as_root install -D -m 0755 "$tmp/x/usr/bin/qemu-i386" "$qemu" || fail "fetching qemu: could not install it as $qemu"
  qemu_is_10 || fail "fetching qemu: $qemu is not qemu 10 or later ($("$qemu" --version 2>&1 | head -n 1))"
  rm -rf "$tmp"
  trap - EXIT
}

entry_interpreter() { sed -n 's/^interpreter //p' "$entry" 2>/dev/null; }
# set_entry 1|0|-1: enables, disables or removes our binfmt_misc entry.
set_entry() { echo "$1" | as_root tee "$entry" >/dev/null; }

register_qemu() {
  if [[ ! -e $binfmt/register ]]; then
    grep -qw binfmt_misc /proc/filesystems ||
      fail "this kernel runs no i386 program and offers no binfmt_misc to hand them to an emulator"
    as_root mount -t binfmt_misc binfmt_misc "$binfmt" || fail "could not mount binfmt_misc on $binfmt"
  fi
  qemu_is_10 || fetch_qemu
  if [[ -e $entry ]]; then
    if [[ $(entry_interpreter) == "$qemu" ]]; then
      grep -qx enabled "$entry" || set_entry 1
      return
    fi
    set_entry -1 || fail "could not remove the stale binfmt_misc entry $entry"
  fi
  say "registering $qemu for i386 programs ($entry)"
  # i386 executables and shared objects (qemu's own rule). F opens the interpreter now, so it
  # serves inside namespaces too; P hands it the program's own argv[0].
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf ':tarnwell-i386:M::%s:%s:%s:FP\n' "$magic" "$mask" "$qemu" | as_root tee "$binfmt/register" >/dev/null ||
    fail "could not register $qemu with binfmt_misc"
}

ensure_i386() {
  if [[ ${TW_EMULATE_I386:-} != 1 ]]; then
    # Ask the kernel itself: an entry of ours would answer in its place.
    local ours=0
    [[ -e $entry ]] && grep -qx enabled "$entry" && ours=1
    ((ours)) && { set_entry 0 || fail "could not disable $entry to test the kernel"; }
    if i386_runs; then
      [[ -e $entry ]] && { set_entry -1; say "removed $entry: the kernel runs i386 programs itself"; }
      say "i386 programs run natively"
      return
    fi
    ((ours)) && { set_entry 1 || fail "could not enable $entry again"; }
    say "this kernel runs no i386 program: they run through qemu's user-mode emulator"
  else
    say "TW_EMULATE_I386=1: i386 programs run through qemu's user-mode emulator"
  fi
  register_qemu
  i386_runs || fail "an i386 program does not run through $qemu (binfmt_misc entry $entry)"
  say "i386 programs run through $("$qemu" --version | head -n 1)"
}

# ---- packages ----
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
  # Before 32-bit Wine, whose maintainer scripts run i386 programs. Without i386 programs the
  # rest is still installed, and the script fails at the end.
  if (ensure_i386); then
    packages+=(wine32:i386)
  else
    i386_failed=1
  fi
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
# The Wine loaders we run: wine64 for 64-bit programs, wine (from wine32) for 32-bit ones.
[[ $scope == native || -x /usr/lib/wine/wine64 ]] || missing+=(wine64)
[[ $scope == native || -x /usr/lib/wine/wine ]] || ((i386_failed)) || missing+=(wine32:i386)
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')

no_i386() { fail "i386 programs do not run here (see above), so the 32-bit module cannot be tested"; }
if ((${#missing[@]} == 0)); then
  say "all packages present"
  ((i386_failed)) && no_i386
  exit 0
fi

say "installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386 || fail "could not add the i386 architecture (dpkg --add-architecture i386)"
fi
as_root apt-get update -q || fail "apt-get update failed"
as_root apt-get install -y -q -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
  "${missing[@]}" </dev/null || fail "apt-get install failed for: ${missing[*]}"
if [[ $scope == all ]] && ((!i386_failed)); then
  [[ -x /usr/lib/wine/wine ]] || fail "32-bit Wine is installed but /usr/lib/wine/wine is missing"
fi
((i386_failed)) && no_i386
exit 0
