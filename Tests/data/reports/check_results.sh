#!/usr/bin/env bash
# Checks the report fixtures' results with independent readers (not run in CI, which lacks them):
# runs the fixture tests keeping their result DOCX files, then for each result prints pandoc's
# plain text and LibreOffice's text beside the committed expected text, converts it to PDF with
# LibreOffice and checks that PDF with qpdf.
#   Tests/data/reports/check_results.sh BUILD_DIR
set -euo pipefail
build=${1:?build directory}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d /tmp/quorvel-report-check.XXXXXX)
trap 'rm -rf "$tmp" /tmp/quorvel-report-*-mem.docx /tmp/quorvel-report-*-sql.docx' EXIT
QUORVEL_KEEP_REPORTS=1 "$build/Tests/test_kdn_reports" --gtest_filter='Templates/*' >/dev/null
status=0
for name in list invoice table labels; do
  for kind in sql mem; do
    docx=/tmp/quorvel-report-$name-$kind.docx
    echo "== $name ($kind)"
    pandoc -t plain "$docx" | sed '/^$/d' > "$tmp/pandoc.txt"
    soffice -env:UserInstallation=file:///tmp/lo-reports --headless --convert-to txt:Text --outdir "$tmp" "$docx" >/dev/null 2>&1
    soffice -env:UserInstallation=file:///tmp/lo-reports --headless --convert-to pdf --outdir "$tmp" "$docx" >/dev/null 2>&1
    base=$(basename "$docx" .docx)
    tr -d '\r\t' < "$tmp/$base.txt" | sed '1s/^\xEF\xBB\xBF//' | sed '/^$/d' > "$tmp/lo.txt"
    tr -d '\t' < "$here/$name.expected.txt" | sed '/^$/d' > "$tmp/expected.txt"
    if diff -q "$tmp/lo.txt" "$tmp/expected.txt" >/dev/null; then echo "LibreOffice text: same"; else
      echo "LibreOffice text differs:"; diff "$tmp/lo.txt" "$tmp/expected.txt" || true; status=1; fi
    echo "pandoc:"; cat "$tmp/pandoc.txt"
    if qpdf --check "$tmp/$base.pdf" >/dev/null 2>&1; then echo "LibreOffice PDF: qpdf check passed"; else
      echo "LibreOffice PDF: qpdf check FAILED"; status=1; fi
  done
done
# The label sheet's barcodes as LibreOffice shows the saved result.
soffice -env:UserInstallation=file:///tmp/lo-reports --headless --convert-to pdf --outdir "$tmp" \
  /tmp/quorvel-report-labels-sql.docx >/dev/null 2>&1
pdftoppm -r 150 -png "$tmp/quorvel-report-labels-sql.pdf" "$tmp/labels"
codes=$(zbarimg --raw -q "$tmp"/labels*.png 2>/dev/null | sort | tr '\n' ' ')
echo "barcodes as LibreOffice shows them: $codes"
[ "$codes" = "QV-0001 QV-0002 " ] || status=1
exit $status
