#!/usr/bin/env bash
# make run: starts the program that make has just built, BUILD/kestravoln,
# on this terminal in a fresh copy of examples/ (BUILD/examples), so that a
# run leaves the repository as it was. Type data.txt at the first prompt and
# press Enter at the others.
#
# The program shows its texts on a terminal that shows UTF-8 by itself (it
# goes by LC_ALL, LC_CTYPE and LANG), and writes Shift_JIS everywhere else,
# a terminal set to Shift_JIS included; it is started directly either way.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}

program=$(cd "$build" && pwd)/kestravoln
[ -x "$program" ] || { echo "$program is missing: make run builds it" >&2; exit 1; }

work=$build/examples
rm -rf "$work"
cp -R "$root/examples" "$work"
cd "$work"

echo "Sample files in $work: type data.txt at the first prompt, press Enter at the others."
exec "$program"
