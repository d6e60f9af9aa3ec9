#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The main job: the tour of the picture control on the headless desktop,
# its screenshots and saved form in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out
export OMBRIX_REGISTRY=${OMBRIX_REGISTRY:-$PWD/out/registry.txt}
ombrix=build/bin/ombrix
$ombrix regsvr
$ombrix reg set 'HKCU\Software\Ombrix' ErrorLog "$PWD/out"
echo "settings store: $OMBRIX_REGISTRY"
$ombrix script examples/tour.txt
echo "screenshots:"
ls out/*.png
