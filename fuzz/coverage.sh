#!/usr/bin/env bash
# What the fuzz targets' corpora reach of the program's own sources: each
# target of a coverage build (fuzz/build.cmake with KESTRAVOLN_FUZZ_COVERAGE)
# runs every input of its seed corpus (fuzz/corpus/) and of the corpus it
# grew in a fuzz build's runs (FUZZ_BUILD/fuzz-out/NAME/corpus, when there is
# one) once, and clang's source-based coverage counts the lines and branches
# of the program's sources that they ran (the fuzz targets themselves left
# out). Prints a Markdown table per target and for all of them together,
# then the parts named below file by file, and keeps it in
# COVERAGE_BUILD/coverage/coverage.md, beside each target's llvm-cov report.
#
#   fuzz/coverage.sh COVERAGE_BUILD FUZZ_BUILD [NAME...]
#
# NAME is free_form, console, run or real_run (default: all four).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 COVERAGE_BUILD FUZZ_BUILD [NAME...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
fuzz_build=$2
shift 2
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(free_form console run real_run)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
profdata=${LLVM_PROFDATA:-llvm-profdata-14}
llvm_cov=${LLVM_COV:-llvm-cov-14}
out=$build/coverage
rm -rf "$out"
mkdir -p "$out"
# The program's sources only: not the fuzz targets, not the system's headers.
ignore='(^|/)fuzz/|^/usr/'
# The parts whose figures are shown file by file.
parts=(layout/console_text.cc process/fault_report.cc system/system_posix.cc streams/streams.cc
       freeform/free_form_reader.cc)

# seed_corpus NAME: the folder of fuzz/corpus/ that seeds the target.
seed_corpus() {
  case $1 in
    real_run) echo "$source_dir/fuzz/corpus/run" ;;
    *) echo "$source_dir/fuzz/corpus/$1" ;;
  esac
}

# figures REPORT ROW: "lines covered/lines (percent)" and the same of
# branches, from the row (a file, or TOTAL) of an llvm-cov report.
figures() {
  awk -v row="$2" '$1 == row {
    printf "%d/%d (%s) | %d/%d (%s)", $8 - $9, $8, $10, $11 - $12, $11, $13 }' "$1"
}

objects=()
{
  echo "| target | inputs | lines | branches |"
  echo "|---|---|---|---|"
} >"$out/coverage.md"
for name in "${names[@]}"; do
  target=$build/${name}_fuzzer
  [ -x "$target" ] || { echo "no fuzz target $target" >&2; exit 2; }
  corpora=("$(seed_corpus "$name")")
  [ -d "$fuzz_build/fuzz-out/$name/corpus" ] && corpora+=("$(cd "$fuzz_build/fuzz-out/$name/corpus" && pwd)")
  inputs=$(find "${corpora[@]}" -type f | wc -l)
  # -runs=0: each input of the corpora once, no fuzzing. The first folder
  # named is the one libFuzzer may write to: an empty one of its own.
  mkdir "$out/$name.scratch"
  (cd "$out" && LLVM_PROFILE_FILE="$out/$name.profraw" "$target" -runs=0 "$out/$name.scratch" \
     "${corpora[@]}" >"$out/$name.log" 2>&1) ||
    { echo "$name: the corpus run failed ($out/$name.log)" >&2; exit 1; }
  "$profdata" merge -sparse "$out/$name.profraw" -o "$out/$name.profdata"
  (cd "$source_dir" && "$llvm_cov" report "$target" -instr-profile="$out/$name.profdata" \
     -ignore-filename-regex="$ignore") >"$out/$name.txt"
  echo "| \`${name}_fuzzer\` | $inputs | $(figures "$out/$name.txt" TOTAL) |" >>"$out/coverage.md"
  objects+=("$target")
done
if [ ${#objects[@]} -gt 1 ]; then
  "$profdata" merge -sparse "$out"/*.profraw -o "$out/all.profdata"
  others=()
  for object in "${objects[@]:1}"; do others+=(-object "$object"); done
  (cd "$source_dir" && "$llvm_cov" report "${objects[0]}" "${others[@]}" \
     -instr-profile="$out/all.profdata" -ignore-filename-regex="$ignore") >"$out/all.txt"
  echo "| all together | | $(figures "$out/all.txt" TOTAL) |" >>"$out/coverage.md"
fi
{
  echo
  echo "| file | $(printf '%s | ' "${names[@]}")"
  echo "|---|$(printf -- '---|%.0s' "${names[@]}")"
  for part in "${parts[@]}"; do
    row="| \`$part\` |"
    for name in "${names[@]}"; do
      shown=$(awk -v row="$part" '$1 == row { printf "%s lines, %s branches", $10, $13 }' \
                "$out/$name.txt")
      row+=" ${shown:-not linked} |"
    done
    echo "$row"
  done
} >>"$out/coverage.md"
cat "$out/coverage.md"
echo
echo "Reports of each file: $out/NAME.txt; llvm-cov show with $out/NAME.profdata shows the lines."
