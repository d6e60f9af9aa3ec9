#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole job from a fresh clone: set-up, configure, build, then
#   main  - the tour of the picture control (screenshots in out/)
#   test  - every test, then the whole suite again under AddressSanitizer
#           and UndefinedBehaviorSanitizer (the real-X tests start Xvfb),
#           then a short run of every fuzz target (clang)
#   demo  - the tour's form on the real desktop (needs a display)
#   package - the Debian packages, installed below /usr, into dist/
#   docs  - the API reference into build/docs/html/
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-main}
jobs=$(nproc)
bash scripts/setup.sh
if [[ "$what" == package ]]; then
  # A tree of its own: the packages install below /usr (GNUInstallDirs then
  # gives the multiarch library folder), and no tests are built.
  cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DOMBRIX_TESTS=OFF >/dev/null
  cmake --build build-deb -j"$jobs"
  rm -rf build-deb/cpack
  cpack --config build-deb/CPackConfig.cmake -B build-deb/cpack
  mkdir -p dist
  rm -f dist/*.deb
  cp build-deb/cpack/*.deb dist/
  ls -l dist/*.deb
  exit 0
fi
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
  demo)
    # The tour saves its form on the headless desktop; `ombrix show` opens
    # it in a real window for a person to hover, press and read the tips.
    bash scripts/tour.sh >/dev/null
    export OMBRIX_REGISTRY=${OMBRIX_REGISTRY:-$PWD/out/registry.txt}
    echo "out/tour.frm on the real desktop: close the window or press Ctrl+C to end"
    build/bin/ombrix show out/tour.frm
    ;;
  docs)
    cmake --build build --target docs
    ;;
  *)
    echo "usage: scripts/run.sh main|test|demo|package|docs" >&2
    exit 2
    ;;
esac
