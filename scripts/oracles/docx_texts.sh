#!/bin/sh
# Re-makes Tests/data/docx-text/libreoffice-texts.txt: LibreOffice's plain text (UTF-8) of every
# corpus DOCX, all in one file. Each text begins with a form feed, the document's file name and a
# line end. Run from the repository root with LibreOffice installed:
#   scripts/oracles/docx_texts.sh [corpus-dir]
set -eu
corpus=${1:-../shared/corpus/docx}
out=Tests/data/docx-text/libreoffice-texts.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf "LibreOffice's plain text of each corpus document: a form feed, the document's file name and a\nline end begin each text.\n" >"$out"
for f in "$corpus"/*.docx; do
  name=$(basename "$f")
  # One conversion per file, so that a file LibreOffice cannot read leaves no text behind it.
  timeout 120 soffice -env:UserInstallation=file://"$work"/profile --headless \
    --convert-to 'txt:Text (encoded):UTF8' --outdir "$work" "$f" >/dev/null 2>&1 || true
  txt="$work/${name%.docx}.txt"
  [ -f "$txt" ] || continue
  printf '\f%s\n' "$name" >>"$out"
  cat "$txt" >>"$out"
  rm -f "$txt"
done
