#!/usr/bin/env bash
# The release test: packs the release twice and checks what a teacher gets.
#   tests/release_test.sh BUILD WIN64_BUILD WIN32_BUILD WEB_BUILD WINE
# WINE is the 64-bit Windows loader; WINEPREFIX and the like come from the
# environment (mk/windows.mk sets them).
#  - The two packings give the same bytes, and SHA256SUMS holds.
#  - Each archive holds exactly its files: the programs the end-to-end tests
#    ran (byte for byte), the web page the web tests ran, the guide, the
#    samples.
#  - kestravoln.html, in both archives, names this version in its title.
#  - guide.html, in both archives, is docs/guide.md as rendered now for this
#    version: it names the version and holds neither the placeholder
#    @VERSION@ nor <version>; the zip's opens in headless Chromium
#    (tests/guide_browser_test.py), which keeps a picture of its first
#    screen in BUILD/guide-screenshot.png.
#  - The Linux program and the 64-bit .exe, taken from the archives, complete
#    the sample run; the .exe under wine writes the same result file as the
#    Linux program, the date line apart.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1 win64=$2 win32=$3 web=$4 wine=$5
version=$(head -n 1 "$root/VERSION")
windows=kestravoln-$version-windows
linux=kestravoln-$version-linux-x86_64

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "release test: $*" >&2
  failures=$((failures + 1))
}

# Twice, a second apart: no time of packing may get into the archives.
bash "$root/tools/release.sh" "$build" "$win64" "$win32" "$web" "$work/first" >/dev/null
sleep 1
bash "$root/tools/release.sh" "$build" "$win64" "$win32" "$web" "$work/second" >/dev/null
for file in "$windows.zip" "$linux.tar.gz" SHA256SUMS; do
  cmp -s "$work/first/$file" "$work/second/$file" || fail "$file differs between two packings"
done
(cd "$work/first" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"

mkdir "$work/zip" "$work/tar"
unzip -q "$work/first/$windows.zip" -d "$work/zip"
tar -xzf "$work/first/$linux.tar.gz" -C "$work/tar"

# Exactly these files, each with the bytes it must have.
expect_files() {
  local dir=$1
  shift
  local listed wanted
  listed=$(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  wanted=$(printf '%s\n' "$@" | sed -n '1~2p' | LC_ALL=C sort)
  [ "$listed" = "$wanted" ] || fail "$dir holds:"$'\n'"$listed"$'\n'"instead of:"$'\n'"$wanted"
  while [ $# -gt 0 ]; do
    cmp -s "$dir/$1" "$2" || fail "$dir/$1 is not $2"
    shift 2
  done
}
expect_files "$work/zip/$windows" \
  kestravoln.exe "$win64/kestravoln.exe" \
  32bit/kestravoln.exe "$win32/kestravoln.exe" \
  kestravoln.html "$web/kestravoln.html" \
  guide.html "$build/guide.html" \
  examples/data.txt "$root/examples/data.txt" \
  examples/meibo.txt "$root/examples/meibo.txt"
expect_files "$work/tar/$linux" \
  kestravoln "$build/kestravoln" \
  kestravoln.html "$web/kestravoln.html" \
  guide.html "$build/guide.html" \
  examples/data.txt "$root/examples/data.txt" \
  examples/meibo.txt "$root/examples/meibo.txt"
[ -x "$work/tar/$linux/kestravoln" ] || fail "the Linux program is not executable"

# The web page names the version it was built for.
grep -qF "<title>kestravoln $version（ブラウザ版）</title>" "$work/zip/$windows/kestravoln.html" ||
  fail "kestravoln.html does not name version $version in its title"

# The guide as a web page: made from the guide as it is now, and whole in a
# browser.
bash "$root/docs/make_guide_html.sh" "$root/docs/guide.md" "$work/guide.html" "$version"
cmp -s "$work/guide.html" "$work/zip/$windows/guide.html" ||
  fail "guide.html is not docs/guide.md as rendered now for version $version"
page=$work/zip/$windows/guide.html
for name in "$windows.zip" "$linux.tar.gz"; do
  grep -qF "<code>$name</code>" "$page" || fail "guide.html does not name $name"
done
if grep -qE '@VERSION@|&lt;version&gt;|<version>' "$page"; then
  fail "guide.html holds a placeholder for the version:"$'\n'"$(grep -E '@VERSION@|&lt;version&gt;|<version>' "$page")"
fi
browser_status=0
python3 "$root/tests/guide_browser_test.py" "$work/zip/$windows/guide.html" \
  "$root/docs/guide.md" "$build/guide-screenshot.png" || browser_status=$?
case $browser_status in
  0 | 77) ;;
  *) fail "guide.html does not show as it should in the browser" ;;
esac

# The sample run, as the guide tells it: data.txt, Enter, Enter.
sample_run() {
  local folder=$1
  shift
  (cd "$folder" && printf 'data.txt\r\n\r\n\r\n' | "$@" >stdout.txt 2>stderr.txt)
}
without_date() { sed '2d' "$1"; }
linux_examples=$work/tar/$linux/examples
if sample_run "$linux_examples" ../kestravoln; then
  [ -s "$linux_examples/data.MATCH.csv" ] || fail "the Linux sample run wrote no result file"
else
  fail "the Linux sample run ended with status $?: $(cat "$linux_examples/stderr.txt")"
fi
if [ -x "$wine" ]; then
  windows_examples=$work/zip/$windows/examples
  if sample_run "$windows_examples" "$wine" ../kestravoln.exe; then
    cmp -s <(without_date "$windows_examples/data.MATCH.csv") \
      <(without_date "$linux_examples/data.MATCH.csv") ||
      fail "the .exe's result file differs from the Linux program's"
    cmp -s "$windows_examples/stdout.txt" "$linux_examples/stdout.txt" ||
      fail "the .exe's dialogue differs from the Linux program's"
  else
    fail "the .exe's sample run ended with status $?: $(cat "$windows_examples/stderr.txt")"
  fi
else
  echo "release test: $wine missing: the .exe's sample run is not tried"
fi

if [ "$failures" -ne 0 ]; then
  echo "release test: $failures failure(s)" >&2
  exit 1
fi
echo "release test: passed ($windows.zip, $linux.tar.gz)"
