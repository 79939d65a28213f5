#!/usr/bin/env bash
# Times the program against its floor in three scenarios and prints, for
# each, both times side by side, their ratio and the peak memory of both.
#
#   bench/run.sh [BUILD]      (make bench; BUILD defaults to build)
#
# Settings, from the environment:
#   BENCH_RUNS     timed runs per command (default 10), taken in rounds of
#                  one run each, program and floor taking turns at going first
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
# Every run includes its process start-up, on both sides. The table gives
# the mean and standard deviation of each side, the ratio of the means and,
# less sensitive to a disturbed run, the ratio of the medians.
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
  local prog_run floor_run
  prog_run=$(repeated "$d" "$repeat" "$prog_cmd")
  floor_run=$(repeated "$d" "$repeat" "$floor_cmd")
  echo
  echo "== $s: $runs rounds"
  # Rounds of one run each, the program and the floor taking turns at going
  # first, so that a machine that slows down or speeds up meanwhile weighs
  # on both alike. The first round only warms up.
  : >"$work/$s.times"
  local round
  for ((round = 0; round <= runs; round++)); do
    local first=(-n program "$prog_run") second=(-n floor "$floor_run")
    if ((round % 2 == 1)); then
      first=(-n floor "$floor_run")
      second=(-n program "$prog_run")
    fi
    hyperfine --style none --runs 1 --output "$console" \
      --prepare "rm -f '$d/marks.MATCH.csv' '$d/floor.csv'" \
      --export-csv "$work/$s.round.csv" "${first[@]}" "${second[@]}"
    ((round == 0)) || tail -n +2 "$work/$s.round.csv" >>"$work/$s.times"
  done
  rm -f "$work/$s.round.csv"
  local prog_peak floor_peak
  prog_peak=$(peak "$d" "$prog_cmd")
  floor_peak=$(peak "$d" "$floor_cmd")
  rm -f "$d/marks.MATCH.csv" "$d/floor.csv"
  # Per run (a timed command runs `repeat` runs): mean, standard deviation,
  # minimum and median of each side, from the rounds' times (CSV column 2).
  results+=("$(sort -t, -k1,1 -k2,2g "$work/$s.times" | awk -F, -v s="$s" \
      -v r="$repeat" -v t="$target" -v pp="$prog_peak" -v fp="$floor_peak" '
    { v = $2 / r; n[$1]++; sum[$1] += v; sq[$1] += v * v; x[$1, n[$1]] = v }
    END {
      for (c in n) {
        mean[c] = sum[c] / n[c]
        var = sq[c] / n[c] - mean[c] * mean[c]
        sd[c] = sqrt(var > 0 ? var : 0) * sqrt(n[c] / (n[c] > 1 ? n[c] - 1 : 1))
        k = int((n[c] + 1) / 2)
        med[c] = n[c] % 2 ? x[c, k] : (x[c, k] + x[c, k + 1]) / 2
      }
      ratio = mean["program"] / mean["floor"]
      printf "| %s | %.1f ± %.1f ms | %.1f ± %.1f ms | %.2f | %.2f | %s | %s | %.1f MiB | %.1f MiB |\n",
             s, mean["program"] * 1000, sd["program"] * 1000,
             mean["floor"] * 1000, sd["floor"] * 1000, ratio,
             med["program"] / med["floor"], t, (ratio <= t + 0 ? "met" : "NOT met"),
             pp / 1024, fp / 1024
    }')")
  echo "${results[-1]}"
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
echo "| scenario | program | floor | ratio of means | ratio of medians | target | | program peak | floor peak |"
echo "|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${results[@]}"
