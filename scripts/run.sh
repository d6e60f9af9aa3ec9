#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole job from a fresh clone: the job's Debian packages
# (scripts/setup.sh JOB), configure, build, then
#   main  - the library, its modules and the tool only, and the tour of the
#           picture control (screenshots in out/)
#   test  - everything, every test, then the whole suite again under
#           AddressSanitizer and UndefinedBehaviorSanitizer (the real-X tests
#           start Xvfb), then a short run of every fuzz target (clang); a
#           heading before each stage and a summary of them at the end
#   demo  - the tour's form on the real desktop (needs a display)
#   package - the Debian packages, installed below /usr, into dist/
#   docs  - the API reference into build/docs/html/
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-main}
jobs=$(nproc)
case "$what" in
  main|test|demo|package|docs) ;;
  *)
    echo "usage: scripts/run.sh main|test|demo|package|docs" >&2
    exit 2
    ;;
esac
bash scripts/setup.sh "$what"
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
if [[ "$what" == test ]]; then
  # Each stage under a heading; at the end (or at the first stage that
  # fails) a summary of the stages with their times and results.
  names=() results=()
  summary() {
    echo
    echo "==== summary of run.sh test ===="
    local i
    for i in "${!names[@]}"; do printf '  %-44s %s\n' "${names[$i]}" "${results[$i]}"; done
  }
  stage() {
    local name=$1 start=$SECONDS status=0
    shift
    echo
    echo "==== [$(( ${#names[@]} + 1 ))/7] $name ===="
    "$@" || status=$?
    names+=("$name")
    if ((status)); then
      results+=("FAILED (status $status) after $((SECONDS - start)) s")
      summary
      exit "$status"
    fi
    results+=("ok, $((SECONDS - start)) s")
  }
  configure() { cmake "$@" >/dev/null; }
  sanitized() {
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$@"
  }
  stage "build (RelWithDebInfo)" eval 'configure -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBRIX_TESTS=ON &&
    cmake --build build -j"$jobs"'
  stage "tests" ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
  stage "build under ASan and UBSan (Debug)" eval 'configure -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DOMBRIX_SANITIZE=ON &&
    cmake --build build-asan -j"$jobs"'
  stage "tests under ASan and UBSan" sanitized ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900
  stage "build of the fuzz targets (clang)" eval 'CC=clang CXX=clang++ configure -S . -B build-fuzz -DOMBRIX_FUZZ=ON \
    -DOMBRIX_SANITIZE=ON -DOMBRIX_TESTS=OFF && cmake --build build-fuzz -j"$jobs" --target fuzz_targets'
  # Every fuzz target over its seeds and crash inputs, then 20 s of fuzzing each.
  stage "fuzz targets: seeds, crash inputs, 20 s each" bash scripts/fuzz.sh -j "${OMBRIX_FUZZ_JOBS:-$jobs}" 20
  stage "disk used by the build trees" du -sh build build-asan build-fuzz
  summary
  exit 0
fi
if [[ "$what" == main ]]; then
  # The library, its modules and the tool (with the Qt backend it loads for
  # show): no test suite, no widgets, no reference.
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBRIX_TESTS=OFF >/dev/null
  cmake --build build -j"$jobs" --target ombrix
  bash scripts/tour.sh
  exit 0
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
case "$what" in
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
esac
