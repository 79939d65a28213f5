#!/usr/bin/env bash
# make run: builds the program alone, installing what building it needs, and
# starts it on this terminal in a fresh copy of examples/ (BUILD/examples),
# so that a run leaves the repository as it was. Type data.txt at the first
# prompt and press Enter at the others.
#
# The program shows its texts on a terminal that shows UTF-8 by itself (it
# goes by LC_ALL, LC_CTYPE and LANG), and writes Shift_JIS everywhere else,
# a terminal set to Shift_JIS included; it is started directly either way.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}

bash "$root/tools/install-deps.sh" build
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRAVOLN_TESTS=OFF -DKESTRAVOLN_BENCHMARKS=OFF >/dev/null
# The build's own make needs none of the settings of the make that runs this.
env -u MAKEFLAGS -u MAKELEVEL cmake --build "$build" -j "$(nproc)" --target kestravoln
program=$(cd "$build" && pwd)/kestravoln

work=$build/examples
rm -rf "$work"
cp -R "$root/examples" "$work"
cd "$work"

echo "Sample files in $work: type data.txt at the first prompt, press Enter at the others."
exec "$program"
