#!/usr/bin/env bash
# Re-makes the outside readers' results kept in this folder, for the corpus DOCX files as this
# library writes them in RTF:
#   libreoffice-texts.txt  LibreOffice's plain text of each written file (soffice --headless
#                          --convert-to txt:Text); a form feed, the document's file name and a line
#                          end begin each text
#   outside-readers.txt    per written file whether unrtf and pandoc -f rtf read it without error
# Usage: Tests/data/rtf-write/make-oracles.sh BUILD_DIR   (with test_kdn_formats built there)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?give the build dir}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/rtf" "$work/txt"
QUORVEL_RTF_WRITE_DIR="$work/rtf" "$build/Tests/test_kdn_formats" \
  --gtest_filter=RtfWriteCorpus.EveryLoadedDocxIsWrittenWhole >/dev/null
soffice -env:UserInstallation=file:///tmp/lo-quorvel-rtf-oracles --headless --convert-to txt:Text \
  --outdir "$work/txt" "$work"/rtf/*.rtf >/dev/null 2>&1
{
  echo "LibreOffice's plain text of each corpus DOCX document as this library writes it in RTF: a form"
  echo "feed, the document's file name and a line end begin each text."
  for f in "$work"/rtf/*.rtf; do
    name=$(basename "$f" .rtf)
    printf '\f%s.docx\n' "$name"
    if [ -f "$work/txt/$name.txt" ]; then cat "$work/txt/$name.txt"; fi
  done
} >"$here/libreoffice-texts.txt"
{
  echo "Whether unrtf (--text) and pandoc (-f rtf -t plain) read each written file without error."
  for f in "$work"/rtf/*.rtf; do
    name=$(basename "$f" .rtf)
    u=ok; p=ok
    (cd "$work" && timeout 60 unrtf --text "$f" >/dev/null 2>"$work/err") || u=error
    grep -qi "error" "$work/err" && u=error
    timeout 120 pandoc -f rtf -t plain "$f" -o /dev/null 2>/dev/null || p=error
    echo "$name.docx unrtf=$u pandoc=$p"
  done
} >"$here/outside-readers.txt"
