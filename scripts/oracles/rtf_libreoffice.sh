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

# The second opinion where LibreOffice's text is odd (the corpus test names these files and why):
# pandoc's plain text of the same file.
mkdir -p Tests/data/rtf/pandoc/txt
for stem in pandoc-table_simple pandoc-table_nested_malformed_itap rtfpipe-RtfPipe.Tests_Files_Issue50-2 \
  rtfpipe-RtfPipe.Tests_Files_rtf2xml_ted_mixed_faces; do
  pandoc -f rtf -t plain "$CORPUS/$stem.rtf" -o "Tests/data/rtf/pandoc/txt/$stem.txt"
done

# The benchmark's large document: LibreOffice's RTF of the 500-section synthetic DOCX, compressed.
PERF=${PERF:-../shared/perf}
mkdir -p Tests/data/rtf/bench "$TMP"
timeout 900 soffice $PROFILE --headless --norestore --convert-to rtf --outdir "$TMP" "$PERF/synthetic-500.docx" >/dev/null 2>&1 || true
[ -f "$TMP/synthetic-500.rtf" ] && gzip -9 -n -c "$TMP/synthetic-500.rtf" > Tests/data/rtf/bench/synthetic-500.rtf.gz
rm -rf "$TMP"
