#!/bin/sh
# Re-makes the reference texts of the DOC corpus: antiword's text (no line wrapping) in
# antiword-texts.txt, catdoc's text of the files antiword refuses in catdoc-texts.txt, and
# LibreOffice's text in libreoffice-texts.txt (made only when soffice is installed). Each file
# holds its documents' texts, each after a form feed, the document's file name and a line feed.
# Usage: make_texts.sh [corpus folder]   (default: ../shared/corpus/doc beside the repository)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
corpus=${1:-$here/../../../../shared/corpus/doc}
out=$here/antiword-texts.txt
other=$here/catdoc-texts.txt
: > "$out"
: > "$other"
for f in "$corpus"/*.doc; do
  name=$(basename "$f")
  if antiword -w 0 "$f" > /tmp/antiword.$$ 2>/dev/null; then
    printf '\f%s\n' "$name" >> "$out"
    cat /tmp/antiword.$$ >> "$out"
  else
    printf '\f%s\n' "$name" >> "$other"
    catdoc -w "$f" >> "$other" 2>/dev/null || true
  fi
done
rm -f /tmp/antiword.$$
if command -v soffice > /dev/null; then
  work=$(mktemp -d)
  soffice -env:UserInstallation=file://$work/profile --headless --convert-to txt:Text --outdir "$work" "$corpus"/*.doc > /dev/null 2>&1 || true
  out=$here/libreoffice-texts.txt
  : > "$out"
  for f in "$corpus"/*.doc; do
    name=$(basename "$f")
    printf '\f%s\n' "$name" >> "$out"
    cat "$work/${name%.doc}.txt" >> "$out" 2>/dev/null || true
  done
  rm -rf "$work"
fi
