#!/usr/bin/env bash
# make run: starts the program that make has just built, BUILD/kestravoln,
# on this terminal in a fresh copy of examples/ (BUILD/examples), so that a
# run leaves the repository as it was. Type data.txt at the first prompt and
# press Enter at the others.
#
# The program writes Shift_JIS. On a terminal that shows UTF-8 it is started
# under luit, which converts both ways; the program's own bytes never
# change. Only Debian's luit package (2.0) knows Shift_JIS: the older luit
# of x11-utils (1.1) crashes on it, so the luit found is tried first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}

program=$(cd "$build" && pwd)/kestravoln
[ -x "$program" ] || { echo "$program is missing: make run builds it" >&2; exit 1; }

work=$build/examples
rm -rf "$work"
cp -R "$root/examples" "$work"
cd "$work"

# Whether the luit on the PATH converts Shift_JIS (the old one dies of it).
luit_works() {
  command -v luit >/dev/null 2>&1 &&
    bash -c "printf x | luit -encoding SJIS -c" >/dev/null 2>&1
}

charmap=$(locale charmap 2>/dev/null || true)
if [ ! -t 0 ] || [ ! -t 1 ]; then
  start=("$program")  # not a terminal: the bytes go as they are
else
  case $charmap in
    UTF-8)
      if ! luit_works; then
        echo "This terminal shows UTF-8 and the program writes Shift_JIS: it needs"
        echo "Debian's luit package to convert (the luit of x11-utils crashes on Shift_JIS)."
        if [ "$(id -u)" -ne 0 ]; then
          echo "Install it (sudo apt-get install luit), then run make run again." >&2
          exit 1
        fi
        echo "Installing luit (apt replaces x11-utils, whose luit it takes over)."
        log=$(mktemp)
        if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq luit >"$log" 2>&1; then
          cat "$log" >&2
          exit 1
        fi
        rm -f "$log"
        luit_works || { echo "luit still fails on Shift_JIS" >&2; exit 1; }
      fi
      start=(luit -encoding SJIS "$program")
      ;;
    SHIFT_JIS | SJIS | CP932 | WINDOWS-31J)
      start=("$program")
      ;;
    *)
      echo "The terminal's character set is $charmap; the program writes Shift_JIS."
      echo "On a UTF-8 terminal, set LANG=C.UTF-8 and run make run again."
      start=("$program")
      ;;
  esac
fi
echo "Sample files in $work: type data.txt at the first prompt, press Enter at the others."
exec "${start[@]}"
