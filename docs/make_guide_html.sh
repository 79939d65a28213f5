#!/usr/bin/env bash
# Turns the teachers' guide (docs/guide.md) into the web page that ships with
# the program: guide.html, one file that a double-click opens in any browser.
#   docs/make_guide_html.sh GUIDE_MD GUIDE_HTML
# The Markdown is rendered by cmark-gfm (GitHub's dialect, tables included),
# so the page shows what the repository shows. The lines that mark
# quotations of the program's output for the guide's test are left out. The
# page is UTF-8 and says so; its title is the guide's first heading; its
# styles are inline, for the screen and for print, and it loads nothing else
# (its content security policy forbids any other resource). The same guide
# gives the same bytes.
set -euo pipefail
guide=$1
html=$2
command -v cmark-gfm >/dev/null || {
  echo "make_guide_html.sh: cmark-gfm is missing (make deps installs it)" >&2
  exit 1
}
title=$(sed -n 's/^# //p' "$guide" | head -n 1 | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')
body=$(sed '/^<!-- output: .* -->$/d' "$guide" | cmark-gfm --validate-utf8 -e table)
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
