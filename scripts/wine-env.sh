# Sourced by the scripts that run the 64-bit Windows build under wine64 (the caller sets
# $win to that build): where wine is, the prefix kept with the build, the environment of every
# wine run, and Windows paths of our files.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[[ -x $wineserver ]] || wineserver=/usr/lib/wine/wineserver64

export WINEPREFIX=${TW_WINEPREFIX:-$win/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or browser engine installers

winpath() { local p; p=$(realpath "$1"); echo "Z:${p//\//\\}"; }

# A prefix is made once and kept with the build.
make_wine_prefix() {
  [[ -f $WINEPREFIX/system.reg ]] && return
  echo "== wine: creating the prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  timeout 300 "$wine" wineboot -i </dev/null >/dev/null 2>&1
  timeout 120 "$wineserver" -w
}
