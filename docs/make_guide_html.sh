#!/usr/bin/env bash
# Turns the teachers' guide (docs/guide.md) into the web page that ships with
# the program: guide.html, one file that a double-click opens in any browser.
#   docs/make_guide_html.sh GUIDE_MD GUIDE_HTML VERSION
# The Markdown is rendered by cmark-gfm (GitHub's dialect, tables included),
# so the page shows what the repository shows. Before that:
#  - the lines that mark quotations of the program's output for the guide's
#    test are left out;
#  - @VERSION@ becomes VERSION (the first line of the file VERSION), so that
#    the commands and file names the guide gives are the real ones;
#  - every section heading (## N. and ### N.M) must stand right after the
#    line <a id="sN"></a> or <a id="sN-M"></a>, the anchor that the guide's
#    contents link to in the repository's view of the Markdown. cmark-gfm
#    leaves raw HTML out, so those lines are taken out here and the page's
#    headings get the same ids from their numbers.
# After rendering, the contents (the list after the paragraph **目次**) are
# put in a <nav>, and every link to a place on the page must find its id.
# The page is UTF-8 and says so; its title is the guide's first heading; its
# styles are inline, for the screen and for print, and it loads nothing else
# (its content security policy forbids any other resource). The same guide
# and version give the same bytes.
set -euo pipefail
guide=$1
html=$2
version=$3
[[ $version =~ ^[0-9A-Za-z][0-9A-Za-z.+~-]*$ ]] || {
  echo "make_guide_html.sh: '$version' is not a version (letters, digits, . + ~ -)" >&2
  exit 1
}
command -v cmark-gfm >/dev/null || {
  echo "make_guide_html.sh: cmark-gfm is missing (make deps installs it)" >&2
  exit 1
}

# The Markdown as cmark-gfm gets it, or the guide's faults on standard error.
markdown=$(awk -v version="$version" -v file="$guide" '
  function fault(message) {
    printf "%s:%d: %s\n", file, FNR, message >"/dev/stderr"
    faults++
  }
  # The id of a section heading from its number; "" for any other line.
  function section_id(line,   number, parts) {
    if (line ~ /^## [0-9]+\. /) {
      number = substr(line, 4)
      sub(/\. .*/, "", number)
      return "s" number
    }
    if (line ~ /^### [0-9]+\.[0-9]+ /) {
      number = substr(line, 5)
      sub(/ .*/, "", number)
      split(number, parts, ".")
      return "s" parts[1] "-" parts[2]
    }
    return ""
  }
  {
    gsub(/@VERSION@/, version)
  }
  fence != "" {
    if (index($0, fence) == 1) fence = ""
    print
    next
  }
  /^```/ {
    fence = $0
    sub(/[^`].*/, "", fence)
    print
    next
  }
  /^<!-- output: .* -->$/ { next }
  anchor != "" && !/^###? / {
    fault("the anchor <a id=\"" anchor "\"></a> does not stand right before a section heading")
    anchor = ""
  }
  /^<a id="[^"]*"><\/a>$/ {
    anchor = $0
    sub(/^<a id="/, "", anchor)
    sub(/".*/, "", anchor)
    next
  }
  /^###? / {
    id = section_id($0)
    if (id == "") {
      fault("a section heading begins with its number (## N. or ### N.M): " $0)
    } else if (anchor != id) {
      fault("the heading needs the line <a id=\"" id "\"></a> right before it" \
            (anchor == "" ? "" : ", not <a id=\"" anchor "\"></a>"))
    } else if (id in seen) {
      fault("a second section with the id " id)
    }
    seen[id] = 1
    anchor = ""
  }
  { print }
  END { exit faults > 0 }
' "$guide")
title=$(printf '%s\n' "$markdown" | sed -n 's/^# //p' | head -n 1 |
  sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')
body=$(printf '%s\n' "$markdown" | cmark-gfm --validate-utf8 -e table |
  sed -E 's|^<h2>([0-9]+)\. |<h2 id="s\1">\1. |; s|^<h3>([0-9]+)\.([0-9]+) |<h3 id="s\1-\2">\1.\2 |')
body=$(printf '%s\n' "$body" | awk '
  $0 == "<p><strong>目次</strong></p>" && !found {
    print "<nav class=\"toc\" aria-label=\"目次\">"
    found = inside = 1
  }
  { print }
  inside {
    opened += gsub(/<ul>/, "&")
    closed += gsub(/<\/ul>/, "&")
    if (opened > 0 && opened == closed) {
      print "</nav>"
      inside = 0
    }
  }
  END {
    if (!found || inside || !opened) {
      print "make_guide_html.sh: the guide has no contents: a list right after " \
            "the paragraph **目次**" >"/dev/stderr"
      exit 1
    }
  }
')
unnamed=$(printf '%s\n' "$body" | grep -E '^<h[23]>' || true)
[ -z "$unnamed" ] || {
  printf 'make_guide_html.sh: a heading without its id:\n%s\n' "$unnamed" >&2
  exit 1
}
missing=$(comm -23 \
  <(printf '%s\n' "$body" | grep -o 'href="#[^"]*"' | sed 's/^href="#//; s/"$//' | LC_ALL=C sort -u) \
  <(printf '%s\n' "$body" | grep -o ' id="[^"]*"' | sed 's/^ id="//; s/"$//' | LC_ALL=C sort -u))
[ -z "$missing" ] || {
  echo "make_guide_html.sh: links to places the page does not have:" $missing >&2
  exit 1
}
{
  cat <<EOF
<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>$title</title>
<style>
body {
  margin: 0 auto;
  max-width: 52em;
  padding: 1em 1.5em 3em;
  font-family: "Yu Gothic UI", "Yu Gothic", Meiryo, "Hiragino Sans", "IPAPGothic",
    "Noto Sans CJK JP", sans-serif;
  font-size: 16px;
  line-height: 1.7;
  color: #1a1a1a;
  background: #fff;
}
h1 { font-size: 1.8em; border-bottom: 3px solid #2a5d9f; padding-bottom: 0.2em; }
h2 { font-size: 1.4em; border-bottom: 1px solid #999; margin-top: 2em; }
h3 { font-size: 1.15em; margin-top: 1.6em; }
h4 { font-size: 1em; margin-top: 1.4em; background: #eef3fa; padding: 0.2em 0.5em; }
a { color: #1d4f8f; }
nav.toc {
  border: 1px solid #c5d3e6;
  background: #f7f9fc;
  padding: 0.2em 1em 0.4em;
  margin: 1em 0;
  line-height: 1.5;
}
nav.toc p { margin: 0.3em 0; }
nav.toc ul { list-style: none; margin: 0; padding: 0; }
nav.toc > ul > li { margin: 0.2em 0; padding-left: 1.2em; text-indent: -1.2em; }
nav.toc > ul > li > a { font-weight: bold; }
nav.toc ul ul { display: inline; margin-left: 0.8em; }
nav.toc ul ul li { display: inline; margin-right: 0.9em; font-size: 0.9em; }
@media (min-width: 40em) {
  nav.toc ul ul li { white-space: nowrap; }
}
code, pre {
  font-family: "MS Gothic", "IPAGothic", "Noto Sans Mono CJK JP", monospace;
  font-size: 0.95em;
}
code { background: #f2f2f2; padding: 0 0.2em; }
pre {
  background: #f6f6f6;
  border: 1px solid #ccc;
  padding: 0.6em 0.8em;
  overflow-x: auto;
  line-height: 1.35;
}
pre code { background: none; padding: 0; font-size: 1em; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #999; padding: 0.3em 0.6em; vertical-align: top; text-align: left; }
th { background: #eef3fa; }
@media print {
  @page { margin: 15mm; }
  body { max-width: none; padding: 0; font-size: 10.5pt; line-height: 1.5; }
  h1, h2, h3, h4 { break-after: avoid; }
  h2 { margin-top: 1.5em; }
  a { color: inherit; text-decoration: none; }
  nav.toc { background: none; break-inside: avoid; }
  pre { white-space: pre-wrap; overflow: visible; background: none; break-inside: avoid; }
  table, tr { break-inside: avoid; }
  code { background: none; }
}
</style>
</head>
<body>
EOF
  printf '%s\n' "$body"
  cat <<EOF
</body>
</html>
EOF
} >"$html.tmp"
mv "$html.tmp" "$html"
