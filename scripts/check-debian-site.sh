#!/usr/bin/env bash
# Checks scripts/debian-site.sh on apt configurations of its own (APT_CONFIG pointing apt's
# source list and source parts at a fixture): which site it takes for Debian's bookworm suite,
# and that it fails, saying what is missing, where none is named. Reads none of the machine's
# sources and asks no package host. Last line: "debian-site: N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
passed=0
failed=0

# fixture NAME: an empty apt configuration of its own; sources go into $dir/sources.list and
# $dir/parts/.
fixture() {
  dir=$root/$1
  mkdir -p "$dir/parts"
  : >"$dir/sources.list"
  printf 'Dir::Etc::SourceList "%s";\nDir::Etc::SourceParts "%s";\n' "$dir/sources.list" "$dir/parts" >"$dir/apt.conf"
}

# expect NAME WANT: the lookup on fixture NAME prints WANT alone, or, with WANT empty, fails
# with the message that names the missing source.
expect() {
  local name=$1 want=$2 out err rc=0
  out=$(APT_CONFIG=$root/$name/apt.conf bash scripts/debian-site.sh 2>"$root/$name.err") || rc=$?
  err=$(<"$root/$name.err")
  if [[ -n $want ]] && ((rc == 0)) && [[ $out == "$want" ]]; then
    echo "ok    $name: $out"
    ((passed++))
  elif [[ -z $want ]] && ((rc != 0)) && [[ -z $out && $err == *"names no Debian bookworm source"* ]]; then
    echo "ok    $name: refused ($err)"
    ((passed++))
  else
    echo "FAIL  $name: exit $rc, printed '$out', said '$err'; wanted ${want:-a refusal naming the missing source}"
    ((failed++))
  fi
}

# deb822, several stanzas and suites: the stanza that names bookworm with main, not the first.
fixture deb822-several-suites
cat >"$dir/parts/debian.sources" <<'EOF'
Types: deb
URIs: file:/srv/mirror/trixie
Suites: trixie trixie-updates
Components: main

Types: deb
URIs: file:/srv/mirror/bookworm-contrib
Suites: bookworm
Components: contrib non-free

Types: deb deb-src
URIs: file:/srv/mirror/debian
Suites: bookworm-updates	bookworm
Components: contrib main
EOF
expect deb822-several-suites file:/srv/mirror/debian

# A one-line source in its own .list under the source parts.
fixture one-line-list-in-parts
echo 'deb [arch=amd64] file:/srv/local-cache/debian bookworm main contrib' >"$dir/parts/local.list"
expect one-line-list-in-parts file:/srv/local-cache/debian

# A mirror method in the source list itself, ahead of a second bookworm source in the parts.
fixture mirror-method
echo 'deb mirror+file:/etc/apt/mirrors/debian.list bookworm main' >"$dir/sources.list"
echo 'deb file:/srv/second/debian bookworm main' >"$dir/parts/second.list"
expect mirror-method mirror+file:/etc/apt/mirrors/debian.list

# Another suite only, and bookworm only as sources or in a disabled stanza: no site.
fixture other-suite-only
echo 'deb file:/srv/mirror/debian trixie main' >"$dir/sources.list"
cat >"$dir/parts/debian.sources" <<'EOF'
Types: deb-src
URIs: file:/srv/mirror/debian
Suites: bookworm
Components: main

Enabled: no
Types: deb
URIs: file:/srv/mirror/debian
Suites: bookworm
Components: main
EOF
expect other-suite-only ''

# No source at all.
fixture none
expect none ''

echo "debian-site: $passed passed, $failed failed"
((failed == 0))
