#!/usr/bin/env bash
# Times the program against its floor in three scenarios and prints, for
# each, both times side by side, their ratio and the peak memory of both.
#
#   bench/run.sh [BUILD]      (make bench; BUILD defaults to build)
#
# Settings, from the environment:
#   BENCH_RUNS     timed runs per command (default 10)
#   BENCH_CONSOLE  where console output goes: null (/dev/null, the default)
#                  or pipe (a pipe that hyperfine reads and discards)
#   BENCH_DIR      where the inputs and outputs go (default BUILD/bench)
#   BENCH_TAIL     extra columns per line in the long-tail scenario
#                  (default 21000: some 290 MB)
#
# The scenarios:
#   normal      1999 mark records (five numbers twice), 1999 roster numbers in
#               another order. Floor: bench/floor.cc reads both files and
#               writes as many bytes as the program, record by record: one
#               write per console record, the file through a 64 KiB block.
#               One timed command runs 20 runs in a row; times are per run.
#   duplicates  1999 mark records of one number: 1997001 pair lines, 144 MB
#               to the file and as much to the console. Floor: the same.
#   tails       the normal records, each line carrying a long tail of further
#               columns. Floor: wc -l on the mark file.
# Every run includes its process start-up, on both sides.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${BENCH_RUNS:-10}
console=${BENCH_CONSOLE:-null}
work=${BENCH_DIR:-$build/bench}
tail_columns=${BENCH_TAIL:-21000}
program=$build/kestravoln
normal_repeat=20

case $console in
  null | pipe) ;;
  *) echo "BENCH_CONSOLE must be null or pipe" >&2; exit 2 ;;
esac
for tool in hyperfine /usr/bin/time g++; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (make deps)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "missing: $program (make build)" >&2; exit 1; }

mkdir -p "$work/bin"
work=$(cd "$work" && pwd)
for tool in make_inputs floor; do
  if [ ! -x "$work/bin/$tool" ] || [ "$root/bench/$tool.cc" -nt "$work/bin/$tool" ]; then
    g++ -std=c++20 -O2 -Wall -Wextra -o "$work/bin/$tool" "$root/bench/$tool.cc"
  fi
done
floor=$work/bin/floor

echo "Generating the inputs in $work"
"$work/bin/make_inputs" "$work" "$tail_columns"

# One reference run per scenario: it must end normally, and its output gives
# the floor the shape of what to write.
for s in normal duplicates tails; do
  d=$work/$s
  rm -f "$d/marks.MATCH.csv"
  (cd "$d" && "$program" <answers.txt >console.out) ||
    { echo "$s: the program failed" >&2; exit 1; }
  "$floor" --shape "$d/console.out" "$d/marks.MATCH.csv" >"$d/shape.txt"
  echo "$s: $(wc -c <"$d/marks.txt") bytes of marks," \
       "$(wc -c <"$d/console.out") bytes to the console," \
       "$(wc -c <"$d/marks.MATCH.csv") to the file"
  rm -f "$d/console.out"
done

# The command that runs `what` `repeat` times in a row in folder `d`.
repeated() {
  local d=$1 repeat=$2 what=$3
  if [ "$repeat" -eq 1 ]; then
    echo "cd '$d' && exec $what"
  else
    echo "cd '$d' && i=0 && while [ \$i -lt $repeat ]; do $what; i=\$((i + 1)); done"
  fi
}

# Peak memory (maximum resident set, KiB) of one run of `what` in folder `d`.
peak() {
  local d=$1 what=$2 out
  out=$(cd "$d" && /usr/bin/time -f '%M' sh -c "exec $what >/dev/null" 2>&1 >/dev/null)
  echo "${out##*$'\n'}"
}

results=()
measure() {
  local s=$1 repeat=$2 floor_cmd=$3 target=$4
  local d=$work/$s
  local prog_cmd="'$program' <answers.txt"
  echo
  echo "== $s"
  hyperfine --style basic --warmup 1 --runs "$runs" --output "$console" \
    --prepare "rm -f '$d/marks.MATCH.csv' '$d/floor.csv'" \
    --export-csv "$work/$s.csv" \
    -n program "$(repeated "$d" "$repeat" "$prog_cmd")" \
    -n floor "$(repeated "$d" "$repeat" "$floor_cmd")"
  local prog_peak floor_peak
  prog_peak=$(peak "$d" "$prog_cmd")
  floor_peak=$(peak "$d" "$floor_cmd")
  rm -f "$d/marks.MATCH.csv" "$d/floor.csv"
  # mean, stddev (s) of program and floor, per run
  results+=("$(awk -F, -v s="$s" -v r="$repeat" -v t="$target" \
                   -v pp="$prog_peak" -v fp="$floor_peak" '
    NR == 2 { pm = $2 / r; ps = $3 / r }
    NR == 3 { fm = $2 / r; fs = $3 / r }
    END {
      ratio = pm / fm
      printf "| %s | %.1f ± %.1f ms | %.1f ± %.1f ms | %.2f | %s | %s | %.1f MB | %.1f MB |\n",
             s, pm * 1000, ps * 1000, fm * 1000, fs * 1000, ratio, t,
             (ratio <= t + 0 ? "met" : "NOT met"), pp / 1024, fp / 1024
    }' "$work/$s.csv")")
}

measure normal "$normal_repeat" \
  "'$floor' shape.txt floor.csv marks.txt roster.txt <answers.txt" 1.5
measure duplicates 1 \
  "'$floor' shape.txt floor.csv marks.txt roster.txt <answers.txt" 1.3
measure tails 1 "wc -l marks.txt" 2.0

cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
echo
echo "$(date +%F), $(nproc) cores, Debian $(cat /etc/debian_version)," \
     "$(uname -m), $cpu; console output to $([ "$console" = null ] && echo /dev/null || echo a pipe);" \
     "$runs runs each"
echo
echo "| scenario | program | floor | ratio | target | | program peak | floor peak |"
echo "|---|---|---|---|---|---|---|---|"
printf '%s\n' "${results[@]}"
