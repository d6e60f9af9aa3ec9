#!/usr/bin/env bash
# Runs the fuzz targets of build-fuzz/ (or of $OMBRIX_FUZZ_BUILD; see
# README): each target first over its seeds and its crash regression inputs,
# then for SECONDS of fuzzing under its dictionary, JOBS targets at a time.
# New inputs collect in BUILD/corpus/TARGET, crashes in BUILD/artifacts/TARGET,
# logs in BUILD/fuzz-logs/. Fails when any target crashes, hangs (10 s for
# one input) or runs out of memory (libFuzzer's default limit).
#   scripts/fuzz.sh [-j JOBS] SECONDS [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath -m "${OMBRIX_FUZZ_BUILD:-build-fuzz}")
jobs=$(nproc)
if [[ ${1:-} == -j ]]; then jobs=$2; shift 2; fi
seconds=${1:?usage: scripts/fuzz.sh [-j JOBS] SECONDS [TARGET...]}
shift
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$build"/bin/fuzz_*; do targets+=("$(basename "$f")"); done
fi
mkdir -p "$build/fuzz-logs"

run_one() {
  local t=$1 seconds=$2 root=$3 build=$4 name=${1#fuzz_}
  local bin=$build/bin/$t log=$build/fuzz-logs/$t.log
  local work=$build/corpus/$t art=$build/artifacts/$t/
  local seeds=() dict=() len=()
  for d in "$root/fuzz/corpus/$name" "$root/fuzz/regress/$name"; do [[ -d $d ]] && seeds+=("$d"); done
  [[ $name == openpng ]] && seeds+=("$root/tests/fixtures/pngsuite")
  [[ -f $root/fuzz/dict/$name.dict ]] && dict=(-dict="$root/fuzz/dict/$name.dict")
  # Stores whose cost grows with the product of two sizes need room to show it.
  [[ $name == store ]] && len=(-max_len=1048576)
  mkdir -p "$work" "$art"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Every seed and regression input once, then fuzzing from the seeds and what earlier runs found.
  if ! "$bin" -runs=0 -timeout=10 "${len[@]}" -artifact_prefix="$art" "${seeds[@]}" > "$log" 2>&1 ||
     ! "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "${len[@]}" -artifact_prefix="$art" \
        "${dict[@]}" "$work" "${seeds[@]}" >> "$log" 2>&1; then
    echo "FAIL $t (log: $log)"
    touch "$build/fuzz-logs/$t.failed"
    grep -E "ERROR|SUMMARY|fuzz check failed|Test unit written|timeout|out-of-memory" "$log" | head -20
    return 1
  fi
  echo "ok   $t: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$') runs in ${seconds}s"
}
export -f run_one

rm -f "$build"/fuzz-logs/*.failed
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$root" "$build" || status=$?
failed=$(find "$build/fuzz-logs" -name '*.failed' | wc -l)
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
exit $status
