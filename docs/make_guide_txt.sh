#!/usr/bin/env bash
# Turns the teachers' guide (docs/guide.md, UTF-8) into the plain text that
# ships beside the Windows program: Shift_JIS (code page 932) with CR LF line
# ends, which Notepad on a Japanese Windows opens as it is. The lines that
# mark quotations of the program's output for the guide's test are left out.
set -euo pipefail
guide=$1
text=$2
sed '/^<!-- output: .* -->$/d' "$guide" | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' >"$text.tmp"
mv "$text.tmp" "$text"
