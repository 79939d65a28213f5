#!/usr/bin/env bash
# Turns texts/texts.txt (UTF-8, one "Name<TAB>text" a line) into a header of
# Shift_JIS (code page 932) byte strings, each byte written as an escape.
set -euo pipefail
source_file=$1
header=$2
mkdir -p "$(dirname "$header")"
tmp=$header.tmp
{
  echo '// Generated from texts/texts.txt; do not edit.'
  echo '#pragma once'
  echo '#include <string_view>'
  echo 'namespace kestravoln::texts {'
  names=()
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in ''|'#'*) continue ;; esac
    name=${line%%$'\t'*}
    text=${line#*$'\t'}
    if [ "$name" = "$line" ]; then
      echo "texts.txt: no TAB after the name in: $line" >&2
      exit 1
    fi
    hex=$(printf '%s' "$text" | iconv -f UTF-8 -t CP932 | od -An -v -tx1 | tr -d ' \n')
    length=$(( ${#hex} / 2 ))
    escaped=$(printf '%s' "$hex" | sed 's/../\\x&/g')
    printf '// %s\n' "$text"
    printf 'inline constexpr std::string_view %s{"%s", %d};\n' "$name" "$escaped" "$length"
    names+=("$name")
  done < "$source_file"
  echo '// Every text with its name, in the order of texts.txt.'
  echo 'struct NamedText {'
  echo '  std::string_view name;'
  echo '  std::string_view text;'
  echo '};'
  echo 'inline constexpr NamedText kAll[] = {'
  for name in "${names[@]}"; do printf '    {"%s", %s},\n' "$name" "$name"; done
  echo '};'
  echo '}  // namespace kestravoln::texts'
} > "$tmp"
mv "$tmp" "$header"
