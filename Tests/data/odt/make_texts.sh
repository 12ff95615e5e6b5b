#!/bin/sh
# Re-makes the reference texts of the ODT corpus with two outside converters: odt2txt (no line
# wrapping) and pandoc's plain text. Each output file holds every document's text after a form
# feed, the document's file name and a line feed.
# Usage: make_texts.sh [corpus folder]   (default: ../shared/corpus/odt beside the repository)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
corpus=${1:-$here/../../../../shared/corpus/odt}
odt2txt=$(command -v odt2txt || echo /usr/bin/odt2txt.odt2txt)
: > "$here/odt2txt-texts.txt"
: > "$here/pandoc-texts.txt"
for f in "$corpus"/*.odt; do
  name=$(basename "$f")
  printf '\f%s\n' "$name" >> "$here/odt2txt-texts.txt"
  "$odt2txt" --width=-1 --encoding=UTF-8 "$f" >> "$here/odt2txt-texts.txt" 2>/dev/null || true
  printf '\f%s\n' "$name" >> "$here/pandoc-texts.txt"
  pandoc -f odt -t plain --wrap=none "$f" >> "$here/pandoc-texts.txt" 2>/dev/null || true
done
