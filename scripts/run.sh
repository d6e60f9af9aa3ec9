#!/usr/bin/env bash
# The whole job from a fresh clone: set-up, configure, build, then
#   main  - the tour of the picture control (screenshots in out/)
#   test  - every test, then the whole suite again under AddressSanitizer
#           and UndefinedBehaviorSanitizer, then a short run of every fuzz
#           target (clang)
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
    # Every fuzz target over its seeds and crash inputs, then 20 s of fuzzing each.
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DOMBRIX_FUZZ=ON -DOMBRIX_SANITIZE=ON -DOMBRIX_TESTS=OFF >/dev/null
    cmake --build build-fuzz -j"$jobs" --target fuzz_targets
    bash scripts/fuzz.sh -j "${OMBRIX_FUZZ_JOBS:-$jobs}" 20
    ;;
  *)
    echo "usage: scripts/run.sh main|test" >&2
    exit 2
    ;;
esac
