# Sourced by the scripts that run a Windows build under Wine. The caller sets $win to the build
# (build-win64 or build-win32); this picks the Wine loader for its programs (wine64, or the
# 32-bit wine for the i386 build), the prefix kept with the build, the environment of every
# wine run, and Windows paths of our files.
wineserver=/usr/lib/wine/wineserver
[[ -x $wineserver ]] || wineserver=/usr/lib/wine/wineserver64
if [[ $(basename "$win") == build-win32 ]]; then
  wine=/usr/lib/wine/wine
  wine_name="32-bit Wine"
  export WINEARCH=win32
else
  wine=/usr/lib/wine/wine64
  wine_name=wine64
fi

export WINEPREFIX=${TW_WINEPREFIX:-$win/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or browser engine installers

winpath() { local p; p=$(realpath "$1"); echo "Z:${p//\//\\}"; }

# wine_missing: why the loader cannot run here, or nothing. The 32-bit loader is an i386 program:
# it runs only where the kernel runs i386 programs or an emulator is registered for them.
wine_missing() {
  if [[ ! -x $wine ]]; then
    echo "$wine is missing (scripts/install-deps.sh installs $wine_name)"
  elif [[ $wine_name == "32-bit Wine" ]] && ! "$wine" --version >/dev/null 2>&1; then
    echo "$wine does not run: this machine runs no i386 program (scripts/install-deps.sh registers qemu's" \
      "user-mode emulator for them where the kernel cannot run them)"
  fi
}

# A prefix is made once and kept with the build.
make_wine_prefix() {
  [[ -f $WINEPREFIX/system.reg ]] && return
  echo "== wine: creating the prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  timeout 600 "$wine" wineboot -i </dev/null >/dev/null 2>&1
  timeout 120 "$wineserver" -w
}
