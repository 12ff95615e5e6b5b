#!/bin/sh
# Re-makes the HTML pages converted from the DOCX corpus and the expected plain texts:
#   pandoc/<name>.html     pandoc -s -t html of each ../shared/corpus/docx file
#   office/<name>.html     LibreOffice --convert-to html of the same file (pictures dropped)
#   expected/<set>/<name>.txt   pandoc -f html -t plain of each page (of these sets and of the
#                          real pages in ../shared/corpus/html, set "corpus"), on lines 1000
#                          wide so that no word of a narrow table column is cut; runs of blanks
#                          and of rule characters are shortened (the comparison ignores them);
#                          pictures are left out, their alternative text too (no-pictures.lua)
# Run from the repository root with pandoc and LibreOffice installed.
set -e
plain() { pandoc -f html -t plain --columns=1000 --lua-filter="$here/no-pictures.lua" "$1" 2>/dev/null | sed -E 's/ +/ /g; s/ $//; s/([-=_]){8,}/\1\1\1\1\1\1\1\1/g' > "$2" || true; }
here=$(cd "$(dirname "$0")" && pwd)
corpus=${QUORVEL_SHARED_DIR:-$here/../../../../shared}/corpus
lo="-env:UserInstallation=file:///tmp/lo-html-oracle"
mkdir -p "$here/pandoc" "$here/office" "$here/expected/pandoc" "$here/expected/office" "$here/expected/corpus"
tmp=$(mktemp -d)
for f in "$corpus"/docx/*.docx; do
  n=$(basename "$f" .docx)
  pandoc -s -t html "$f" -o "$here/pandoc/$n.html" 2>/dev/null || rm -f "$here/pandoc/$n.html"
done
soffice --headless "$lo" --convert-to html --outdir "$tmp" "$corpus"/docx/*.docx >/dev/null 2>&1 || true
for f in "$tmp"/*.html; do
  n=$(basename "$f")
  # Embedded pictures (data: addresses) are replaced by an empty address to keep the set small.
  sed -E 's#src="data:[^"]*"#src=""#g' "$f" > "$here/office/$n"
done
rm -rf "$tmp"
# One page is kept under a name of its own (the corpus file's name would read as another word).
for d in pandoc office; do
  [ -e "$here/$d/pandoc-special_punctuation.html" ] &&
    mv "$here/$d/pandoc-special_punctuation.html" "$here/$d/pandoc-punctuation_marks.html"
done
for set in pandoc office; do
  for f in "$here/$set"/*.html; do
    n=$(basename "$f" .html)
    plain "$f" "$here/expected/$set/$n.txt"
  done
done
for f in "$corpus"/html/*.html "$corpus"/html/*.html.db; do
  [ -f "$f" ] || continue
  n=$(basename "$f")
  plain "$f" "$here/expected/corpus/$n.txt"
done
