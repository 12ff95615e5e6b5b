#!/usr/bin/env bash
# Re-makes the outside readers' results kept in this folder, for every corpus DOCX, RTF and ODT
# document as this library saves it as an HTML page (one folder per document, pictures beside
# the page):
#   checker-verdicts.txt  per page whether tidy -q -e reports no error and whether html5lib parses
#                         it in strict mode
#   pandoc-texts.txt      pandoc's plain text of each page (-f html -t plain); a form feed, the
#                         corpus folder, "/", the document's file name and a line end begin each text
# Usage: Tests/data/html-writer/make-oracles.sh BUILD_DIR   (with test_kdn_formats built there)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?give the build dir}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The corpus test writes the pages; its comparisons with this folder's old results do not matter here.
QUORVEL_HTML_WRITE_DIR="$work" "$build/Tests/test_kdn_formats" \
  --gtest_filter=HtmlWriteCorpus.EveryDocumentIsWrittenAndReadsBack >/dev/null || true
{
  echo "Per page: tidy -q -e without an error (exit status below 2), and html5lib's strict parser without a parse error."
  for dir in "$work"/*/; do
    page="$dir/page.html"
    [ -f "$page" ] || continue
    base=$(basename "$dir")
    name="${base%%-*}/${base#*-}.${base%%-*}"
    t=ok
    status=0
    timeout 120 tidy -q -e "$page" >/dev/null 2>"$work/tidy.err" || status=$?
    [ "$status" -ge 2 ] && t=error
    h=ok
    timeout 120 /usr/bin/python3 -c '
import sys, html5lib
with open(sys.argv[1], "rb") as f:
    html5lib.HTMLParser(strict=True).parse(f.read())
' "$page" 2>/dev/null || h=error
    echo "$name tidy=$t html5lib=$h"
  done
} >"$here/checker-verdicts.txt"
{
  for dir in "$work"/*/; do
    page="$dir/page.html"
    [ -f "$page" ] || continue
    base=$(basename "$dir")
    kind="${base%%-*}"
    stem="${base#*-}"
    # The document's own file name: its extension is its corpus folder's name.
    printf '\f%s/%s.%s\n' "$kind" "$stem" "$kind"
    timeout 120 pandoc -f html -t plain --wrap=none "$page" 2>/dev/null || true
  done
} >"$here/pandoc-texts.txt"
