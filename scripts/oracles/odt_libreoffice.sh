#!/bin/sh
# Re-makes the committed oracle texts of the ODT reader's corpus test: LibreOffice's plain text
# (UTF-8) of every corpus ODT file, converted in one batch. Needs LibreOffice headless (soffice);
# run from the repository root.
set -eu
CORPUS=${1:-../shared/corpus/odt}
OUT=Tests/data/odt/libreoffice/txt
PROFILE="-env:UserInstallation=file:///tmp/lo-odtread"
mkdir -p "$OUT"
rm -f "$OUT"/*.txt
timeout 1800 soffice $PROFILE --headless --norestore --convert-to "txt:Text (encoded):UTF8" --outdir "$OUT" \
  "$CORPUS"/*.odt >/dev/null 2>&1 || true
for f in "$CORPUS"/*.odt; do
  stem=$(basename "$f" .odt)
  [ -f "$OUT/$stem.txt" ] || echo "no text: $stem" >&2
done
