#!/usr/bin/env bash
# The main job: the library at work on real input.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out
export OMBRIX_REGISTRY=${OMBRIX_REGISTRY:-$PWD/out/registry.txt}
ombrix=build/bin/ombrix
$ombrix regsvr
echo "server of OmbrixPicture.Error: $($ombrix reg get 'HKCU\Software\Classes\OmbrixPicture.Error\InprocServer32' '')"
$ombrix reg set 'HKCU\Software\Ombrix' ErrorLog "$PWD/out"
echo "error log folder: $($ombrix reg get 'HKCU\Software\Ombrix' ErrorLog)"
echo "settings store: $OMBRIX_REGISTRY"
