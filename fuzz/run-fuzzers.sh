#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build, each for a bounded time, up to JOBS
# of them at once.
#
#   fuzz/run-fuzzers.sh BUILD_DIR SECONDS JOBS [NAME...]
#
# NAME is free_form, console, run or real_run (default: all four). Each
# target works
# on its own corpus in BUILD_DIR/fuzz-out/NAME/corpus/, seeded from
# fuzz/corpus/NAME/ (real_run from fuzz/corpus/run/, with run's dictionary),
# which it only reads. real_run, which makes and reads real files, stops
# after REAL_RUN_INPUTS inputs (default 4000) if its time is not up first.
# The log goes to
# BUILD_DIR/fuzz-out/NAME/log; an input that shows a fault is written beside
# it (crash-*, timeout-*, oom-*, leak-*). Exits non-zero when any target
# found a fault.
set -uo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 BUILD_DIR SECONDS JOBS [NAME...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
jobs=$3
shift 3
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(free_form console run real_run)
real_run_inputs=${REAL_RUN_INPUTS:-4000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

run_one() {
  local name=$1 out=$build/fuzz-out/$1 seeds=$1
  [ "$name" = real_run ] && seeds=run
  mkdir -p "$out/corpus"
  rm -f "$out"/crash-* "$out"/timeout-* "$out"/oom-* "$out"/leak-*
  local options=(-max_total_time="$seconds" -print_final_stats=1
                 -dict="$source_dir/fuzz/$seeds.dict" -artifact_prefix="$out/")
  case $name in
    free_form) options+=(-max_len=4096 -timeout=10 -use_value_profile=1) ;;
    # Over 4096 bytes, so that lines cross the console's read-ahead block,
    # and at that length from the start: growing to it step by step took
    # longer than a short run lasts.
    console) options+=(-max_len=8192 -len_control=0 -timeout=10 -use_value_profile=1) ;;
    # A whole run in memory, in this process.
    run) options+=(-max_len=8192 -timeout=30) ;;
    # A whole run on the real system in a temporary folder, against the twin.
    real_run) options+=(-max_len=8192 -timeout=30 -runs="$real_run_inputs") ;;
  esac
  timeout --kill-after=30 $((seconds + 300)) \
    "$build/${name}_fuzzer" "${options[@]}" "$out/corpus" "$source_dir/fuzz/corpus/$seeds" \
    >"$out/log" 2>&1
}

report() {
  local name=$1 status=$2 log=$build/fuzz-out/$1/log
  local runs speed took
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  local last
  last=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE)' "$log" | tail -1 |
         grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9a-zA-Z]+')
  if [ "$status" -eq 0 ]; then
    echo "fuzz $name: ok, ${runs:-?} runs (${speed:-?}/s) in ${took:-$seconds}s, $last"
  else
    echo "fuzz $name: FAILED (status $status), see $log"
    grep -E 'ERROR|violated|SUMMARY|Test unit written' "$log" | head -20
    ls "$build/fuzz-out/$name"/{crash,timeout,oom,leak}-* 2>/dev/null
  fi
}

declare -A pid_name
running=0
failed=0
reap() {
  local done_pid status
  wait -n -p done_pid
  status=$?
  running=$((running - 1))
  report "${pid_name[$done_pid]}" "$status"
  [ "$status" -eq 0 ] || failed=1
}
for name in "${names[@]}"; do
  if [ ! -x "$build/${name}_fuzzer" ]; then
    echo "no fuzz target $build/${name}_fuzzer" >&2
    exit 2
  fi
  [ "$running" -ge "$jobs" ] && reap
  run_one "$name" &
  pid_name[$!]=$name
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do reap; done
exit $failed
