#!/usr/bin/env bash
# The whole job from a fresh clone: set-up, configure, build, then
#   main  - the tour of the picture control (screenshots in out/)
#   test  - every test
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-main}
jobs=$(nproc)
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
case "$what" in
  main)
    bash scripts/tour.sh
    ;;
  test)
    ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
    ;;
  *)
    echo "usage: scripts/run.sh main|test" >&2
    exit 2
    ;;
esac
