#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages the build and the tests need
# and that are missing. Does nothing when all are present.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libbenchmark-dev libc-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root, or install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
