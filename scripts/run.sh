#!/usr/bin/env bash
# The whole job from a fresh clone: set-up, configure, build, then
#   main  - the tour of the picture control (screenshots in out/)
#   test  - every test, then the whole suite again under AddressSanitizer
#           and UndefinedBehaviorSanitizer (the real-X tests start Xvfb)
#   demo  - the tour's form on the real desktop (needs a display)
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
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DOMBRIX_SANITIZE=ON >/dev/null
    cmake --build build-asan -j"$jobs"
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900
    ;;
  demo)
    # The tour saves its form on the headless desktop; `ombrix show` opens
    # it in a real window for a person to hover, press and read the tips.
    bash scripts/tour.sh >/dev/null
    export OMBRIX_REGISTRY=${OMBRIX_REGISTRY:-$PWD/out/registry.txt}
    echo "out/tour.frm on the real desktop: close the window or press Ctrl+C to end"
    build/bin/ombrix show out/tour.frm
    ;;
  *)
    echo "usage: scripts/run.sh main|test|demo" >&2
    exit 2
    ;;
esac
