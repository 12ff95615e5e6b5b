#!/bin/sh
# Re-makes the reference word boxes of the page-fidelity test: every DOCX of a folder (the corpus,
# or the fixtures here) converted once to PDF by the independent word processor, and each word's
# box on each page read from that PDF with `pdftotext -bbox`.
#   make_reference.sh DOCX_FOLDER OUT_FOLDER [PDF_FOLDER]
# (with PDF_FOLDER, the PDFs already made there from DOCX_FOLDER are read instead of converting)
# One gzip-compressed text file a document in OUT_FOLDER, named after it (NAME.txt.gz):
#   pages N
#   page WIDTH HEIGHT           (points, one line a page, followed by its words)
#   XMIN YMIN XMAX YMAX WORD    (points from the page's top left, to 0.1 pt)
# A document the word processor cannot open gets no file.
set -e
in=$1
out=$2
mkdir -p "$out"
if [ -n "$3" ]; then
  pdf=$3
else
  pdf=$(mktemp -d)
  trap 'rm -rf "$pdf"' EXIT
  soffice -env:UserInstallation=file:///tmp/lo-layout --headless --norestore --convert-to pdf --outdir "$pdf" "$in"/*.docx "$in"/*.docm "$in"/*.dotx >/dev/null 2>&1 || true
fi
for f in "$pdf"/*.pdf; do
  [ -e "$f" ] || continue
  stem=$(basename "$f" .pdf)
  # Kept under a name of its own; the test maps it back to its corpus file.
  [ "$stem" = pandoc-special_punctuation ] && stem=pandoc-punctuation_marks
  pdftotext -bbox "$f" - 2>/dev/null | /usr/bin/python3 -c '
import html, re, sys
pages = []
for line in sys.stdin:
    m = re.search(r"<page width=\"([\d.]+)\" height=\"([\d.]+)\"", line)
    if m:
        pages.append(["page %.1f %.1f" % (float(m.group(1)), float(m.group(2)))])
        continue
    m = re.search(r"<word xMin=\"([\d.-]+)\" yMin=\"([\d.-]+)\" xMax=\"([\d.-]+)\" yMax=\"([\d.-]+)\">(.*)</word>", line)
    if m and pages:
        box = " ".join("%.1f" % float(m.group(i)) for i in range(1, 5))
        pages[-1].append(box + " " + html.unescape(m.group(5)))
print("pages %d" % len(pages))
for p in pages:
    print("\n".join(p))
' | gzip -9n >"$out/$stem.txt.gz"
done
