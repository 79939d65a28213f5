#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages of the lists tools/packages/
# NAME.txt that are missing (one package a line, # starts a comment): the
# lists named as arguments, or all of them. Does nothing when all are there.
#   bash tools/install-deps.sh            every list
#   bash tools/install-deps.sh build      only what building the program needs
set -euo pipefail
cd "$(dirname "$0")/packages"
if [ $# -eq 0 ]; then
  lists=(./*.txt)
else
  lists=()
  for name in "$@"; do lists+=("./$name.txt"); done
fi
mapfile -t packages < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root, or install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
