#!/usr/bin/env bash
# Installs what the native build needs, builds the native release and runs one edition's
# module on the sample image shipped in the repo through the tarnwell command line:
#   scripts/demo.sh [d|e|f]   (edition E by default)  ->  out/sample-filled.png
set -euo pipefail
cd "$(dirname "$0")/.."

edition=${1:-e}
[[ $edition =~ ^[def]$ ]] || { echo "usage: scripts/demo.sh [d|e|f]" >&2; exit 2; }

bash scripts/install-deps.sh native
bash scripts/build.sh release

tool=build/host/tarnwell
[[ -x $tool ]] || { echo "demo: $tool was not built" >&2; exit 1; }
mkdir -p out
"$tool" fill --edition "$edition" samples/sample.png out/sample-filled.png
echo "demo: edition ${edition^^} filled samples/sample.png into out/sample-filled.png"
