#!/bin/sh
# Re-makes the shading bands of the shading fixture as the independent word processor paints them:
# its PDF of fixtures/shading_band.docx at 96 pixels per inch, one pixel column (x = 650) read from
# the top down into runs of white, of the first fill (D9E2F3) and of the second (FBE4D5). Pixels of
# any other colour (text, border lines) are passed over: they neither end nor start a run.
#   make_bands.sh > fixtures-reference/shading_band.bands.txt
# One line a run: "CLASS Y1 Y2" (0 white, 1 first fill, 2 second fill; pixel rows, inclusive).
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
soffice -env:UserInstallation=file:///tmp/lo-layout --headless --norestore --convert-to pdf --outdir "$tmp" "$here/fixtures/shading_band.docx" >/dev/null 2>&1
pdftoppm -r 96 -f 1 -l 1 "$tmp/shading_band.pdf" "$tmp/page"
/usr/bin/python3 - "$tmp"/page*.ppm <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    end = at
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[at:end]); at = end
at += 1
width, height = int(fields[1]), int(fields[2])
fills = [(255, 255, 255), (0xD9, 0xE2, 0xF3), (0xFB, 0xE4, 0xD5)]
runs = []
for y in range(height):
    o = at + 3 * (y * width + 650)
    px = tuple(data[o:o + 3])
    cls = next((i for i, f in enumerate(fills) if all(abs(a - b) <= 4 for a, b in zip(px, f))), None)
    if cls is None: continue
    if runs and runs[-1][0] == cls: runs[-1][2] = y
    else: runs.append([cls, y, y])
for r in runs: print("%d %d %d" % tuple(r))
PY
