#!/usr/bin/python3
# The oracle of the font-subsetting tests: reads the original font and the subset with fontTools
# and checks the subset against the original alone. Prints "ok kept=N composites=N depth=N" or
# one line per fault.
# Usage: check_font_package.py ORIGINAL FACE SUBSET KEEPFILE (KEEPFILE: code points in hex, one a line)
import struct
import sys
from fontTools.ttLib import TTFont

original_path, face, subset_path, keep_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
keep = sorted({int(line, 16) for line in open(keep_path) if line.strip()})
faults = []

# The file as a reader meets it: one font, tables in tag order at 4-byte boundaries, check sums.
data = open(subset_path, "rb").read()
if data[:4] != b"\x00\x01\x00\x00":
    faults.append("not a single TrueType font: %r" % data[:4])
count = struct.unpack(">H", data[4:6])[0]
tags = []


def checksum(b):
    b = b + b"\0" * (-len(b) % 4)
    return sum(struct.unpack(">%dI" % (len(b) // 4), b)) & 0xFFFFFFFF


for i in range(count):
    tag, check, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
    tags.append(tag)
    if offset % 4 or offset + length > len(data):
        faults.append("table %s at %d+%d" % (tag, offset, length))
        continue
    table = data[offset:offset + length]
    if tag == b"head":
        table = table[:8] + b"\0\0\0\0" + table[12:]
    if checksum(table) != check:
        faults.append("check sum of %s" % tag)
if tags != sorted(tags) or len(set(tags)) != len(tags):
    faults.append("directory not in tag order: %s" % tags)
if checksum(data) != 0xB1B0AFBA:
    faults.append("whole-file check sum (head checkSumAdjustment)")

orig = TTFont(original_path, fontNumber=face)
sub = TTFont(subset_path)
for tag in sub.keys():
    sub[tag]  # every table must decompile

allowed = {"head", "hhea", "maxp", "OS/2", "hmtx", "loca", "glyf", "cvt ", "fpgm", "prep", "gasp", "name", "post",
           "cmap"}
present = set(sub.keys()) - {"GlyphOrder"}
if present - allowed:
    faults.append("tables left in: %s" % sorted(present - allowed))
for tag in allowed:
    if (tag in orig) != (tag in present):
        faults.append("table %s %s" % (tag, "missing" if tag in orig else "added"))
if "post" in sub and sub["post"].formatType != 3:
    faults.append("post format %s" % sub["post"].formatType)
for tag in ("cvt ", "fpgm", "prep", "gasp", "OS/2", "hhea", "maxp"):
    a, b = (orig.reader[tag], sub.reader[tag]) if tag in orig and tag in sub else (b"", b"")
    if tag == "hhea":  # the number of full metrics may shrink; the metrics are compared below
        a, b = a[:34] + a[36:], b[:34] + b[36:]
    if tag == "maxp":  # the glyph count is checked below
        a, b = a[:4] + a[6:], b[:4] + b[6:]
    if a != b:
        faults.append("table %s changed" % tag)

# The naming records that say which font it is (ids 0 to 6) stay, the longer texts go.
if "name" in orig:
    names = [(r.platformID, r.platEncID, r.langID, r.nameID, r.string) for r in orig["name"].names if r.nameID <= 6]
    if [(r.platformID, r.platEncID, r.langID, r.nameID, r.string) for r in sub["name"].names] != names:
        faults.append("naming records differ")

oid, sid = orig.getGlyphID, sub.getGlyphID


# The characters the subset must map, by glyph id, through the original's own maps.
def table_of(font, platform, encoding):
    t = font["cmap"].getcmap(platform, encoding)
    return {c: font.getGlyphID(g) for c, g in t.cmap.items()} if t else None


unicode = {c: oid(g) for c, g in (orig.getBestCmap() or {}).items()}
symbol = table_of(orig, 3, 0)
want_unicode = {c: unicode[c] for c in keep if unicode.get(c, 0) != 0}
want_symbol = {c: symbol[c] for c in keep if symbol and symbol.get(c, 0) != 0}
if unicode:
    bmp = table_of(sub, 3, 1)
    if bmp != {c: g for c, g in want_unicode.items() if c < 0xFFFF}:
        faults.append("(3,1) map differs")
    full = table_of(sub, 3, 10)
    if any(c >= 0xFFFF for c in want_unicode) and full != want_unicode:
        faults.append("(3,10) map differs")
if symbol is not None and table_of(sub, 3, 0) != want_symbol:
    faults.append("(3,0) map differs")

# Glyph 0, the glyphs of the kept characters and their components, transitively.
glyf = orig["glyf"]
kept, depth = {0}, 0
todo = [(g, 0) for g in set(want_unicode.values()) | set(want_symbol.values()) | {0}]
while todo:
    g, d = todo.pop()
    kept.add(g)
    depth = max(depth, d)
    glyph = glyf[orig.getGlyphName(g)]
    if glyph.isComposite():
        todo += [(oid(c.glyphName), d + 1) for c in glyph.components]

# Ids stay, and the font ends at the last glyph kept.
n = max(kept) + 1
if sub["maxp"].numGlyphs != n:
    faults.append("glyph count %d, the last kept glyph is %d" % (sub["maxp"].numGlyphs, n - 1))
    n = min(n, sub["maxp"].numGlyphs)

composites = 0
loca, oloca = sub["loca"], orig["loca"]
raw_a, raw_b = orig.reader["glyf"], sub.reader["glyf"]
for g in range(n):
    if g not in kept:
        if loca[g + 1] != loca[g]:
            faults.append("glyph %d not emptied" % g)
        continue
    if len(kept) > 3000:
        # A whole face: decoding every outline twice takes long, so the glyphs' bytes are compared
        # (up to the padding after them).
        da, db = raw_a[oloca[g]:oloca[g + 1]], raw_b[loca[g]:loca[g + 1]]
        if da.rstrip(b"\0") != db.rstrip(b"\0"):
            faults.append("glyph %d differs" % g)
        composites += len(da) >= 2 and da[0] >= 0x80
        continue
    a, b = glyf[orig.getGlyphName(g)], sub["glyf"][sub.getGlyphName(g)]
    if a.numberOfContours != b.numberOfContours:
        faults.append("glyph %d: %s contours, was %s" % (g, b.numberOfContours, a.numberOfContours))
        continue
    if a.isComposite():
        composites += 1
        ca = [(oid(c.glyphName), c.x, c.y, c.flags, getattr(c, "transform", None)) for c in a.components]
        cb = [(sid(c.glyphName), c.x, c.y, c.flags, getattr(c, "transform", None)) for c in b.components]
        if ca != cb:
            faults.append("glyph %d components differ" % g)
    elif a.numberOfContours > 0:
        if list(a.coordinates) != list(b.coordinates) or list(a.endPtsOfContours) != list(b.endPtsOfContours) or \
                list(a.flags) != list(b.flags):
            faults.append("glyph %d outline differs" % g)
    pa, pb = getattr(a, "program", None), getattr(b, "program", None)
    if (pa.getBytecode() if pa else b"") != (pb.getBytecode() if pb else b""):
        faults.append("glyph %d instructions differ" % g)
    if orig["hmtx"][orig.getGlyphName(g)] != sub["hmtx"][sub.getGlyphName(g)]:
        faults.append("glyph %d metrics differ" % g)

for f in faults[:20]:
    print(f)
if not faults:
    print("ok kept=%d composites=%d depth=%d" % (len(kept), composites, depth))
