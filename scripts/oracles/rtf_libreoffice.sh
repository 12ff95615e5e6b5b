#!/bin/sh
# Re-makes the committed oracle data of the RTF reader's corpus tests: LibreOffice's plain text
# (UTF-8) and its DOCX conversion of every corpus RTF file, converted in one batch per format.
# The DOCX files that hold tables are read back by our DOCX reader to compare tables, rows and
# cells. Needs LibreOffice headless (soffice); run from the repository root.
set -eu
CORPUS=${1:-../shared/corpus/rtf}
OUT=Tests/data/rtf/libreoffice
TMP=$(mktemp -d)
PROFILE="-env:UserInstallation=file:///tmp/lo-rtfread"
mkdir -p "$OUT/txt" "$OUT/docx" "$TMP/in"
for f in "$CORPUS"/*; do
  case "$f" in *.rtf|*.RTF) ;; *) continue ;; esac
  base=$(basename "$f")
  cp "$f" "$TMP/in/${base%.*}.rtf"
done
timeout 3000 soffice $PROFILE --headless --norestore --convert-to "txt:Text (encoded):UTF8" --outdir "$OUT/txt" "$TMP"/in/*.rtf >/dev/null 2>&1 || true
timeout 3000 soffice $PROFILE --headless --norestore --convert-to docx --outdir "$OUT/docx" "$TMP"/in/*.rtf >/dev/null 2>&1 || true
# Only the conversions that hold tables are kept: the table test reads nothing else from them.
for f in "$OUT"/docx/*.docx; do
  unzip -p "$f" word/document.xml 2>/dev/null | grep -q "<w:tbl>" || rm -f "$f"
done
for f in "$TMP"/in/*.rtf; do
  stem=$(basename "$f" .rtf)
  [ -f "$OUT/txt/$stem.txt" ] || echo "no text: $stem" >&2
done
rm -rf "$TMP"
