#!/usr/bin/env bash
# Prints the site from which this machine's apt takes Debian's bookworm suite (component main):
# a mirror, a caching proxy or a mirror method, whatever its package sources name, in any
# source format apt reads. apt itself answers, so the machine's configuration is read as apt
# reads it; APT_CONFIG points it at another one. Where apt names no such site it says what is
# missing and exits 1. Asks no package host.
set -euo pipefail

suite=bookworm
component=main

# --no-release-info: the configured targets as they stand, with no package list downloaded yet.
# apt's own errors and warnings go to standard error as they come.
if ! targets=$(apt-get indextargets --no-release-info --format '$(SITE)' \
                 "Release: $suite" "Component: $component" 'Target-Of: deb' 'Identifier: Packages'); then
  echo "debian-site: apt could not list the package sources of its configuration (above)" >&2
  exit 1
fi

# One line a target and architecture: the first site in apt's own order.
site=$(awk 'NF { print; exit }' <<<"$targets")
if [[ -z $site ]]; then
  eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
  echo "debian-site: apt's configuration names no Debian $suite source (a 'deb' source for suite $suite," \
       "component $component) in ${list:-its source list} or ${parts:-its source parts}" >&2
  exit 1
fi
echo "$site"
