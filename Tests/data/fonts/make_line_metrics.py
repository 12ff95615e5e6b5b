#!/usr/bin/python3
# Re-makes line-metrics.txt: the vertical metrics of the installed stand-in fonts read with
# fontTools, and the external leading a Windows device adds between lines, computed here from the
# file's own tables: max(0, hhea.lineGap - ((usWinAscent + usWinDescent) - (hhea.ascender - hhea.descender))).
# A font whose OS/2 table sets the "use typo metrics" flag (fsSelection bit 7) is spaced by its
# typographic ascender, descender and line gap instead; the last three columns are the ascent,
# descent and leading a line takes.
# Usage: make_line_metrics.py > line-metrics.txt
import subprocess
from fontTools.ttLib import TTFont

FACES = [("Calibri", "Carlito-Regular.ttf"), ("Calibri", "Carlito-Bold.ttf"),
         ("Cambria", "Caladea-Regular.ttf"), ("Arial", "LiberationSans-Regular.ttf"),
         ("Times New Roman", "LiberationSerif-Regular.ttf"), ("Courier New", "LiberationMono-Regular.ttf"),
         ("DejaVu Sans", "DejaVuSans.ttf"), ("DejaVu Serif", "DejaVuSerif.ttf")]

print("# name|file em winAscent winDescent hheaAscender hheaDescender hheaLineGap lineAscent lineDescent lineLeading")
for name, file in FACES:
    path = subprocess.run(["fc-list", ":", "file"], capture_output=True, text=True).stdout
    full = next(line.rstrip(":") for line in path.split() if line.rstrip(":").endswith("/" + file))
    f = TTFont(full)
    os2, hhea, head = f["OS/2"], f["hhea"], f["head"]
    win = os2.usWinAscent + os2.usWinDescent
    typo = hhea.ascent - hhea.descent
    ascent, descent, leading = os2.usWinAscent, os2.usWinDescent, max(0, hhea.lineGap - (win - typo))
    if os2.version >= 4 and os2.fsSelection & (1 << 7):
        ascent, descent, leading = os2.sTypoAscender, -os2.sTypoDescender, max(0, os2.sTypoLineGap)
    print(f"{name}|{file} {head.unitsPerEm} {os2.usWinAscent} {os2.usWinDescent} {hhea.ascent} {hhea.descent} "
          f"{hhea.lineGap} {ascent} {descent} {leading}")
