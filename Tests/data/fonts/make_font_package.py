#!/usr/bin/python3
# Re-makes the tiny TrueType fixtures of the font-subsetting tests (and the seeds of its fuzz
# target), drawn here from nothing so that they carry no one's outlines:
#   package.ttf        Unicode maps (3,1) format 4 and (3,10) format 12, a composite glyph and a
#                      composite of a composite, hinting programs, a kern table, glyph names
#   package-symbol.ttf the same outlines under a symbol map (3,0) at U+F020..U+F0FF
#   package.ttc        a collection of both, in that order
# Glyph ids: 0 .notdef, 1 A, 2 B, 3 acute, 4 Aacute (A + acute), 5 Adouble (Aacute + acute),
# 6 C, 7 unused (no character maps to it).
# Usage: make_font_package.py (writes next to itself and into Tests/fuzz/seeds/font_package)
import array
import os
import shutil
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4, cmap_format_12

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "..", "..", "fuzz", "seeds", "font_package")
ORDER = [".notdef", "A", "B", "acute", "Aacute", "Adouble", "C", "unused"]


def box(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def composite(parts, glyphs):
    pen = TTGlyphPen(glyphs)
    for name, dx, dy in parts:
        pen.addComponent(name, (1, 0, 0, 1, dx, dy))
    return pen.glyph()


def build(symbol):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(ORDER)
    glyphs = {".notdef": box(50, 0, 450, 700), "A": box(100, 0, 500, 700), "B": box(100, 0, 550, 700),
              "acute": box(200, 750, 300, 900), "C": box(80, 0, 520, 710), "unused": box(10, 10, 20, 20)}
    glyphs["Aacute"] = composite([("A", 0, 0), ("acute", 100, 0)], glyphs)
    glyphs["Adouble"] = composite([("Aacute", 0, 0), ("acute", 0, 150)], glyphs)
    glyphs["A"].program.fromBytecode(bytes([0xB0, 0x01, 0x2F]))  # PUSHB[0] 1, MDAP[1]
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (600 + 10 * i, 50) for i, n in enumerate(ORDER)})
    fb.setupHorizontalHeader(ascent=900, descent=-200)
    unicode = {0x41: "A", 0x42: "B", 0xC1: "Aacute", 0x1EA4: "Adouble", 0x43: "C", 0x1D400: "B"}
    fb.setupCharacterMap({0xF041: "A", 0xF042: "B", 0xF0C1: "Aacute", 0xF043: "C"} if symbol else unicode)
    if symbol:
        sub = cmap_format_4(4)
        sub.platformID, sub.platEncID, sub.language = 3, 0, 0
        sub.cmap = {0xF041: "A", 0xF042: "B", 0xF0C1: "Aacute", 0xF043: "C"}
        fb.font["cmap"].tables = [sub]
    family = "Quorvel Package Symbol" if symbol else "Quorvel Package"
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(usWinAscent=900, usWinDescent=200)
    fb.setupPost(keepGlyphNames=True)
    fb.setupMaxp()
    fb.font["head"].flags |= 1 << 3
    fpgm = newTable("fpgm")
    fpgm.program = type(glyphs["A"].program)()
    fpgm.program.fromBytecode(bytes([0xB0, 0x00, 0x2C, 0x2D]))  # PUSHB 0, FDEF, ENDF
    prep = newTable("prep")
    prep.program = type(glyphs["A"].program)()
    prep.program.fromBytecode(bytes([0xB0, 0x00, 0x2B]))  # PUSHB 0, CALL
    cvt = newTable("cvt ")
    cvt.values = array.array("h", [0, 700, -200])
    gasp = newTable("gasp")
    gasp.version, gasp.gaspRange = 1, {0xFFFF: 15}
    kern = newTable("kern")
    kern.version = 0
    from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0
    k = KernTable_format_0()
    k.coverage, k.format, k.version, k.kernTable = 1, 0, 0, {("A", "B"): -40}
    kern.kernTables = [k]
    for t in (fpgm, prep, cvt, gasp, kern):
        fb.font[t.tableTag] = t
    return fb.font


def save(font, name):
    path = os.path.join(HERE, name)
    font.save(path)
    return path


plain = save(build(False), "package.ttf")
symbol = save(build(True), "package-symbol.ttf")
collection = TTCollection()
collection.fonts = [TTFont(plain), TTFont(symbol)]
collection.save(os.path.join(HERE, "package.ttc"))
os.makedirs(SEEDS, exist_ok=True)
for name in ("package.ttf", "package-symbol.ttf", "package.ttc"):
    shutil.copy(os.path.join(HERE, name), os.path.join(SEEDS, name))
