#!/usr/bin/env bash
# Packs the release from programs already built and tested:
#   tools/release.sh BUILD WIN64_BUILD WIN32_BUILD WEB_BUILD OUT
# BUILD holds the Linux program and guide.html, the WIN*_BUILD folders the
# two Windows programs, WEB_BUILD the web page kestravoln.html. Writes to OUT:
#   kestravoln-VERSION-windows.zip       kestravoln.exe (64-bit),
#                                        32bit/kestravoln.exe, kestravoln.html,
#                                        guide.html, examples/
#   kestravoln-VERSION-linux-x86_64.tar.gz  kestravoln, kestravoln.html,
#                                        guide.html, examples/
#   SHA256SUMS                           the SHA-256 of both
# VERSION is the first line of the file VERSION. The guide goes only as the
# page that the build made (guide.html, which names VERSION): its Markdown,
# with the marks of its test and its anchors, stays in the repository. Every
# entry carries the time of the last commit (or SOURCE_DATE_EPOCH when set),
# fixed modes and no owner, in a fixed order: the same commit gives the same
# bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1 win64=$2 win32=$3 web=$4 out=$5

version=$(head -n 1 "$root/VERSION")
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}
windows=kestravoln-$version-windows
linux=kestravoln-$version-linux-x86_64

[ -f "$build/guide.html" ] || {
  echo "release.sh: $build/guide.html is missing (the build makes it with cmark-gfm)" >&2
  exit 1
}

[ -f "$web/kestravoln.html" ] || {
  echo "release.sh: $web/kestravoln.html is missing (make web makes it)" >&2
  exit 1
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$windows/32bit" "$stage/$windows/examples" "$stage/$linux/examples"
cp "$win64/kestravoln.exe" "$stage/$windows/kestravoln.exe"
cp "$win32/kestravoln.exe" "$stage/$windows/32bit/kestravoln.exe"
cp "$build/guide.html" "$stage/$windows/guide.html"
cp "$build/kestravoln" "$stage/$linux/kestravoln"
cp "$build/guide.html" "$stage/$linux/guide.html"
for dir in "$windows" "$linux"; do
  cp "$web/kestravoln.html" "$stage/$dir/kestravoln.html"
  cp "$root/examples/data.txt" "$root/examples/meibo.txt" "$stage/$dir/examples/"
done
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/$windows/kestravoln.exe" "$stage/$windows/32bit/kestravoln.exe" \
  "$stage/$linux/kestravoln"
find "$stage" -exec touch -h -d "@$epoch" {} +

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out/$windows.zip" "$out/$linux.tar.gz" "$out/SHA256SUMS"
cd "$stage"
# zip keeps local times: UTC makes them the same everywhere. -X leaves out
# owners and extra time fields, -D the entries of folders.
find "$windows" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$out/$windows.zip" -@
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu \
  -cf - "$linux" | gzip -9 -n >"$out/$linux.tar.gz"
cd "$out"
sha256sum "$windows.zip" "$linux.tar.gz" >SHA256SUMS
echo "release $version in $out:"
cat SHA256SUMS
