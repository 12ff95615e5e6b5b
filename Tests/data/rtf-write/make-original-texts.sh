#!/usr/bin/env bash
# Re-makes original-texts.txt: LibreOffice's plain text (UTF-8) of every shared corpus file of every
# format (doc, docx, html, odt, rtf), converted in one batch, with which the RTF write test compares
# LibreOffice's text of the RTF this library writes of each file. A form feed, the file's name and
# a line end begin each text. Usage: Tests/data/rtf-write/make-original-texts.sh [CORPUS_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(cd "${1:-$here/../../../../shared/corpus}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/txt"
for f in "$corpus"/*/*; do
  [ -f "$f" ] || continue
  # Files of one stem in two formats must not meet in the output folder: the format joins the stem.
  name=$(basename "$f")
  ext="${name##*.}"
  cp "$f" "$work/in/${name%.*}__$ext.$ext"
done
# A file that stops LibreOffice stops the batch: the files left without a text go again; when a
# round converts none, the first of them (where LibreOffice stopped) is given up.
touch "$work/given-up"
while :; do
  todo=()
  for f in "$work"/in/*; do
    copy=$(basename "$f")
    [ -f "$work/txt/${copy%.*}.txt" ] || grep -qxF "$copy" "$work/given-up" || todo+=("$f")
  done
  [ "${#todo[@]}" -eq 0 ] && break
  before=$(ls "$work/txt" | wc -l)
  timeout 3000 soffice -env:UserInstallation=file:///tmp/lo-quorvel-rtf-originals --headless --norestore \
    --convert-to "txt:Text (encoded):UTF8" --outdir "$work/txt" "${todo[@]}" >/dev/null 2>&1 || true
  [ "$(ls "$work/txt" | wc -l)" -eq "$before" ] && basename "${todo[0]}" >>"$work/given-up"
done
{
  echo "LibreOffice's plain text of every shared corpus file: a form feed, the file's name and a line"
  echo "end begin each text."
  for f in "$work"/in/*; do
    copy=$(basename "$f")
    stem="${copy%.*}"
    ext="${copy##*.}"
    printf '\f%s.%s\n' "${stem%__*}" "$ext"
    if [ -f "$work/txt/$stem.txt" ]; then cat "$work/txt/$stem.txt"; fi
  done
} >"$here/original-texts.txt"
