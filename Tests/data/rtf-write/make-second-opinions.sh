#!/usr/bin/env bash
# Re-makes second-opinion-texts.txt: another reader's plain text (UTF-8) of the corpus files whose
# LibreOffice text is no measure of their text (the write tests name them, with why): pandoc for
# RTF and HTML, odt2txt for ODT. A form feed, the file's name and a line end begin each text. Usage: Tests/data/rtf-write/make-second-opinions.sh [CORPUS_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(cd "${1:-$here/../../../../shared/corpus}" && pwd)
files=(
  html/libwebp-dev-template.html
  odt/pandoc-referenceToChapter.odt
  rtf/pandoc-table_simple.rtf
  rtf/pandoc-table_nested_malformed_itap.rtf
  rtf/rtfpipe-RtfPipe.Tests_Files_Issue50-2.rtf
  rtf/rtfpipe-RtfPipe.Tests_Files_rtf2xml_ted_mixed_faces.rtf
)
{
  echo "Another reader's plain text of the corpus files whose LibreOffice text is no measure: a form"
  echo "feed, the file's name and a line end begin each text."
  for f in "${files[@]}"; do
    printf '\f%s\n' "$(basename "$f")"
    case "$f" in
      *.odt) odt2txt --encoding=UTF-8 "$corpus/$f" ;;
      *.rtf) pandoc -f rtf -t plain "$corpus/$f" ;;
      *.html) pandoc -f html -t plain "$corpus/$f" ;;
    esac
  done
} >"$here/second-opinion-texts.txt"
