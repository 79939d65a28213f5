#!/usr/bin/env bash
# The README's table of make targets against the make files: every target
# that Makefile and mk/*.mk declare .PHONY has its row (a row begins
# "| `make NAME` |"), every row names such a target, and the second column of
# a row names exactly the package lists that the target installs (its
# PACKAGES.NAME in the make files; "—" for none), each a file
# tools/packages/NAME.txt. Every make variable that names a folder build or
# build-* has it in BUILD_DIRS, the folders `make clean` removes, and every
# step of TEST_STEPS and RELEASE_STEPS is such a target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
readme=${1:-$root/README.md}
failures=0
fail() {
  echo "make targets: $*" >&2
  failures=$((failures + 1))
}

# make's own view of the files, with nothing made; without the settings of a
# make that may be running this test.
make_db() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$root" -s --no-print-directory -p \
    --eval 'print-nothing: ; @:' print-nothing 2>/dev/null
}
make_value() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$root" -s --no-print-directory \
    --eval "print-value: ; @echo \$(strip \$($1))" print-value
}
words() { tr -s ' ' '\n' | sed '/^$/d' | LC_ALL=C sort -u; }

targets=$(make_db | sed -n 's/^\.PHONY: //p' | words)
[ -n "$targets" ] || fail "make lists no targets"
rows=$(sed -n 's/^| `make \([^`]*\)` |.*/\1/p' "$readme" | LC_ALL=C sort)
[ -z "$(uniq -d <<<"$rows")" ] || fail "rows twice in $readme: $(uniq -d <<<"$rows" | tr '\n' ' ')"

for target in $(comm -23 <(echo "$targets") <(echo "$rows" | uniq)); do
  fail "make $target has no row in $readme"
done
for row in $(comm -13 <(echo "$targets") <(echo "$rows" | uniq)); do
  fail "$readme has a row for make $row, which no make file defines"
done

for target in $(comm -12 <(echo "$targets") <(echo "$rows" | uniq)); do
  written=$(grep -m 1 "^| \`make $target\` |" "$readme" | awk -F'|' '{ print $3 }' |
            grep -o '`[^`]*`' | tr -d '`' | words || true)
  installed=$(make_value "PACKAGES.$target" | words)
  [ "$written" = "$installed" ] ||
    fail "make $target installs [$(echo $installed)], its row says [$(echo $written)]"
  for list in $installed; do
    [ -f "$root/tools/packages/$list.txt" ] || fail "make $target installs a list $list that does not exist"
  done
done

removed=$(make_value BUILD_DIRS | words)
for folder in $(make_db | sed -n 's/^[A-Za-z0-9_]* :*= \(build\(-[A-Za-z0-9_-]*\)\{0,1\}\)$/\1/p' | words); do
  grep -qx -- "$folder" <<<"$removed" || fail "make clean leaves $folder/: it is not in BUILD_DIRS"
done

for sequence in TEST_STEPS RELEASE_STEPS; do
  for step in $(make_value $sequence); do
    grep -qx -- "$step" <<<"$targets" || fail "$sequence names $step, which is no target"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "make targets: $failures failure(s)" >&2
  exit 1
fi
echo "make targets: $(echo "$targets" | wc -l) targets, each with its row"
