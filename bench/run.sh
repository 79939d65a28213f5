#!/usr/bin/env bash
# Times the program against its floor in four scenarios and prints, for
# each, the median time per run of both, their ratio and the peak memory of
# both, and the instructions of one run of each where they are counted.
#
#   bench/run.sh [BUILD]      (make bench; BUILD defaults to build)
#
# Settings, from the environment:
#   BENCH_NORMAL_RUNS  timed runs of each side in the normal and spread
#                      scenarios (default 400)
#   BENCH_RUNS         timed runs of each side in the other two (default 10)
#   BENCH_CONSOLE      where console output goes: null (/dev/null, the
#                      default) or pipe (a pipe that the timer reads and
#                      discards)
#   BENCH_DIR          where the inputs and outputs go (default BUILD/bench)
#   BENCH_TAIL         extra columns per line in the long-tail scenario
#                      (default 21000: some 290 MB)
#   BENCH_COUNT        the scenarios whose instructions are counted: one run
#                      of each side under valgrind's callgrind (default
#                      "normal spread"; the other two take minutes under it)
#
# The scenarios:
#   normal      1999 mark records (five numbers twice), 1999 roster numbers in
#               another order, the numbers consecutive. Floor: bench/floor.c,
#               plain C with only the C library, linked statically (the
#               smallest start-up there is), reads both files through a 64 KiB
#               block and writes as many bytes as the program, record by
#               record: one write per console record, the file through a
#               64 KiB block.
#   spread      the same with the numbers spread over 10000-99999. Floor: the
#               same.
#   duplicates  1999 mark records of one number: 1997001 pair lines, 144 MB
#               to the file and as much to the console. Floor: the same.
#   tails       the normal records, each line carrying a long tail of further
#               columns. Floor: wc -l on the mark file.
# Both sides' result files are removed before every run (and before every
# count), untimed: each side creates its file anew, so neither pays for
# what the other left.
# Every run is started directly by bench/spawn_time.c (posix_spawn, no shell),
# standard input from the scenario's answers, program and floor taking turns
# at going first; each run's time includes its process start-up and end.
# Both sides run from copies that cp wrote, as a program that users have was
# written, not from the files that the linkers wrote.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
normal_runs=${BENCH_NORMAL_RUNS:-400}
runs=${BENCH_RUNS:-10}
console=${BENCH_CONSOLE:-null}
work=${BENCH_DIR:-$build/bench}
tail_columns=${BENCH_TAIL:-21000}
count_scenarios=${BENCH_COUNT-normal spread}
program=$build/kestravoln

case $console in
  null | pipe) ;;
  *) echo "BENCH_CONSOLE must be null or pipe" >&2; exit 2 ;;
esac
tools=(cc g++)
[ -n "$count_scenarios" ] && tools+=(valgrind)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (make deps)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "missing: $program (make build)" >&2; exit 1; }

mkdir -p "$work/bin"
work=$(cd "$work" && pwd)
# The helpers, built with the system's compilers when their source is newer.
build_tool() {
  local tool=$1 source=$root/bench/$2
  shift 2
  if [ ! -x "$work/bin/$tool" ] || [ "$source" -nt "$work/bin/$tool" ]; then
    "$@" -O2 -Wall -Wextra -o "$work/bin/$tool" "$source"
  fi
}
build_tool make_inputs make_inputs.cc g++ -std=c++20
# The floor is linked statically, as the program is: no dynamic loader in
# its start-up that the program does not have either.
build_tool floor floor.c cc -std=c11 -D_GNU_SOURCE -static
build_tool spawn_time spawn_time.c cc -std=c11 -D_GNU_SOURCE
floor=$work/bin/floor
wc_l=$(command -v wc)
# Both sides run from copies written by cp, as the program a user has was
# written (by a download, an unpacking, an installation), not by a linker:
# the pages of a file that the linker has just written stand in the page
# cache in smaller pieces, so that each page fault of its code maps fewer
# of them. On the machine of docs/performance.md that made a run of the
# program some 12 % longer, of the floor some 8 %.
timed() {
  rm -f "$work/bin/$2"
  cp "$1" "$work/bin/$2"
  echo "$work/bin/$2"
}
program=$(timed "$program" kestravoln)
floor=$(timed "$floor" floor.timed)

echo "Generating the inputs in $work"
"$work/bin/make_inputs" "$work" "$tail_columns"

# One reference run per scenario: it must end normally, and its output gives
# the floor the shape of what to write.
for s in normal spread duplicates tails; do
  d=$work/$s
  rm -f "$d/marks.MATCH.csv"
  (cd "$d" && "$program" <answers.txt >console.out) ||
    { echo "$s: the program failed" >&2; exit 1; }
  "$floor" --shape "$d/console.out" "$d/marks.MATCH.csv" >"$d/shape.bin"
  echo "$s: $(wc -c <"$d/marks.txt") bytes of marks," \
       "$(wc -c <"$d/console.out") bytes to the console," \
       "$(wc -c <"$d/marks.MATCH.csv") to the file"
  rm -f "$d/console.out"
done

# instructions SCENARIO COMMAND [ARG...]: the instructions of one run of
# COMMAND in the scenario's folder, start-up and end included, as callgrind
# counts them; "-" when the scenario is not in BENCH_COUNT.
instructions() {
  local s=$1 d=$work/$1 log
  shift
  case " $count_scenarios " in
    *" $s "*) ;;
    *) echo -; return ;;
  esac
  log=$work/$s.callgrind.log
  rm -f "$d/marks.MATCH.csv" "$d/floor.csv"
  (cd "$d" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
     --log-file="$log" "$@" <answers.txt >/dev/null) ||
    { echo "$s: the run under callgrind failed ($log)" >&2; exit 1; }
  rm -f "$d/marks.MATCH.csv" "$d/floor.csv"
  sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$log"
}

results=()
# measure SCENARIO RUNS TARGET INSTRUCTION_TARGET FLOOR [ARG...]; the
# instruction target in millions, "-" for none.
measure() {
  local s=$1 n=$2 target=$3 instruction_target=$4
  shift 4
  local d=$work/$s line program_count floor_count
  program_count=$(instructions "$s" "$program")
  floor_count=$(instructions "$s" "$@")
  echo
  echo "== $s: $n runs of each"
  line=$("$work/bin/spawn_time" -n "$n" -w 2 -d "$d" -i answers.txt -o "$console" \
           -r marks.MATCH.csv -r floor.csv -- "$program" -- "$@")
  rm -f "$d/marks.MATCH.csv" "$d/floor.csv"
  # spawn_time: RUNS, then median, mean, minimum (seconds), peak (KiB) and
  # page faults of the program, the same of the floor, then the ratio of
  # the medians.
  results+=("$(echo "$line" | awk -v s="$s" -v t="$target" -v it="$instruction_target" \
      -v pi="$program_count" -v fi="$floor_count" '
    function count(n) { return n == "-" ? "-" : sprintf("%.2f M", n / 1e6) }
    function counted() {
      if (it == "-") return "-"
      if (pi == "-") return it " M, not counted"
      return it " M, " (pi <= it * 1e6 ? "met" : "NOT met")
    }
    {
      ratio = $2 / $7
      printf "| %s | %d | %.2f ms | %.2f ms | %.2f | %.2f | %s | %s | %.1f MiB | %.1f MiB | %d | %d | %s | %s | %s |\n",
             s, $1, $2 * 1000, $7 * 1000, ratio, $3 / $8, t,
             (ratio <= t + 0 ? "met" : "NOT met"), $5 / 1024, $10 / 1024, $6, $11,
             count(pi), count(fi), counted()
    }')")
  echo "${results[-1]}"
}

measure normal "$normal_runs" 1.3 1.2 \
  "$floor" shape.bin floor.csv marks.txt roster.txt
measure spread "$normal_runs" 1.3 1.2 \
  "$floor" shape.bin floor.csv marks.txt roster.txt
measure duplicates "$runs" 1.1 - \
  "$floor" shape.bin floor.csv marks.txt roster.txt
measure tails "$runs" 2.0 - "$wc_l" -l marks.txt

cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
echo
echo "$(date +%F), $(nproc) cores, Debian $(cat /etc/debian_version)," \
     "$(uname -m), $cpu; console output to $([ "$console" = null ] && echo /dev/null || echo a pipe);" \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| scenario | runs | program (median) | floor (median) | ratio of medians | ratio of means | target | | program peak | floor peak | program page faults | floor page faults | program instructions | floor instructions | instruction target |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${results[@]}"
