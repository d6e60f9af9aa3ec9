#!/usr/bin/env bash
# The main job: the library at work on real input.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out
export OMBRIX_REGISTRY=${OMBRIX_REGISTRY:-$PWD/out/registry.txt}
build/bin/ombrix regsvr
build/bin/ombrix reg set 'HKCU\Software\Ombrix' ErrorLog "$PWD/out"
build/bin/ombrix reg get 'HKCU\Software\Ombrix' ErrorLog
