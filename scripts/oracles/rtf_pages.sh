#!/bin/sh
# Re-makes Tests/data/rtf/libreoffice/pages.tsv: the page count of LibreOffice's PDF of every
# corpus RTF file (one batch conversion; pdfinfo counts the pages), "name<TAB>pages", 0 where
# LibreOffice made no PDF. Needs LibreOffice headless and poppler-utils; run from the repository root.
set -eu
CORPUS=${1:-../shared/corpus/rtf}
OUT=Tests/data/rtf/libreoffice/pages.tsv
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP/in" "$TMP/pdf"
for f in "$CORPUS"/*; do
  case "$f" in *.rtf|*.RTF) ;; *) continue ;; esac
  base=$(basename "$f")
  cp "$f" "$TMP/in/${base%.*}.rtf"
done
timeout 3000 soffice -env:UserInstallation=file:///tmp/lo-rtfpages --headless --norestore \
  --convert-to pdf --outdir "$TMP/pdf" "$TMP"/in/*.rtf >/dev/null 2>&1 || true
{
  echo "# LibreOffice's page count of each corpus RTF file (scripts/oracles/rtf_pages.sh); 0: no PDF"
  for f in "$CORPUS"/*; do
    case "$f" in *.rtf|*.RTF) ;; *) continue ;; esac
    base=$(basename "$f")
    pdf="$TMP/pdf/${base%.*}.pdf"
    pages=0
    [ -f "$pdf" ] && pages=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
    printf '%s\t%s\n' "$base" "${pages:-0}"
  done
} >"$OUT"
