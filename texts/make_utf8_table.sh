#!/usr/bin/env bash
# Turns texts/texts.txt (UTF-8, one "Name<TAB>text" a line) into a header
# with one entry for each character of its texts beyond ASCII: the
# character's Shift_JIS (code page 932) code and its UTF-8 bytes, sorted by
# code. A terminal that shows UTF-8 gets the program's own texts through
# this table; the program needs no conversion library for it.
#
# A code is the byte itself for a one-byte character, and lead byte * 256 +
# second byte for a two-byte one.
set -euo pipefail
source_file=$1
header=$2
mkdir -p "$(dirname "$header")"
tmp=$header.tmp

# Every text, one a line (the texts hold no line ends).
texts=$(
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in ''|'#'*) continue ;; esac
    printf '%s\n' "${line#*$'\t'}"
  done < "$source_file"
)

# The characters beyond ASCII, once each, as hex of their UTF-8 bytes.
hex_bytes=($(printf '%s' "$texts" | od -An -v -tx1))
declare -A seen=()
chars=()
i=0
while [ "$i" -lt "${#hex_bytes[@]}" ]; do
  byte=$((16#${hex_bytes[$i]}))
  if [ "$byte" -lt 128 ]; then length=1
  elif [ "$byte" -ge 240 ]; then length=4
  elif [ "$byte" -ge 224 ]; then length=3
  else length=2
  fi
  char=
  for ((k = 0; k < length; k++)); do char+=${hex_bytes[i + k]}; done
  i=$((i + length))
  [ "$length" -eq 1 ] && continue
  [ -n "${seen[$char]:-}" ] && continue
  seen[$char]=1
  chars+=("$char")
done

# All of them through iconv at once, one a line: no byte of a Shift_JIS
# character is a line feed, so the lines stay apart.
# \xHH escapes of every character's bytes, each followed by a line end.
escape() {
  escaped=
  for ((k = 0; k < ${#1}; k += 2)); do escaped+="\\x${1:k:2}"; done
}
utf8_lines=
for char in "${chars[@]}"; do
  escape "$char"
  utf8_lines+="$escaped\\n"
done
sjis_bytes=($(printf "$utf8_lines" | iconv -f UTF-8 -t CP932 | od -An -v -tx1))
sjis_chars=()
current=
for byte in "${sjis_bytes[@]}"; do
  if [ "$byte" = 0a ]; then
    sjis_chars+=("$current")
    current=
  else
    current+=$byte
  fi
done

if [ "${#sjis_chars[@]}" -ne "${#chars[@]}" ]; then
  echo "make_utf8_table.sh: ${#chars[@]} characters, ${#sjis_chars[@]} Shift_JIS codes" >&2
  exit 1
fi

entries=()
for n in "${!chars[@]}"; do
  code=$((16#${sjis_chars[$n]}))
  utf8=${chars[$n]}
  escape "$utf8"
  printf -v entry '%05d {0x%x, %d, "%s"},' "$code" "$code" $(( ${#utf8} / 2 )) "$escaped"
  entries+=("$entry")
done

{
  echo '// Generated from texts/texts.txt; do not edit.'
  echo '#pragma once'
  echo '#include <cstdint>'
  echo 'namespace kestravoln::texts {'
  echo '// A character of the texts: its Shift_JIS code (the byte, or lead byte'
  echo '// * 256 + second byte) and its UTF-8 bytes.'
  echo 'struct Utf8OfSjis {'
  echo '  std::uint16_t code;'
  echo '  std::uint8_t length;'
  echo '  char bytes[5];'
  echo '};'
  echo '// Every character of the texts beyond ASCII, sorted by code.'
  echo 'inline constexpr Utf8OfSjis kUtf8OfSjis[] = {'
  printf '%s\n' "${entries[@]}" | LC_ALL=C sort | sed 's/^[0-9]* /    /'
  echo '};'
  echo '}  // namespace kestravoln::texts'
} > "$tmp"
mv "$tmp" "$header"
