#!/usr/bin/python3
"""Makes golden.txt: the office suite's reading of the metafiles here.

The suite converted the SVG drawings to EMF (soffice --headless --convert-to emf *.svg) and every
EMF to PNG and PDF (--convert-to png / pdf; it centres the picture on an A4 page at 96 dpi). For
each picture this writes the size of its non-white box, colours on a grid inside that box, and the
words pdftotext finds in the suite's PDF. Run: make_golden.py PNGDIR PDFDIR > golden.txt
The corpus pictures (corpus_golden.txt) are named DOCX__PART (the EMF parts of the shared corpus's
documents, word/media/PART.emf): make_golden.py PNGDIR PDFDIR NAME... > corpus_golden.txt
"""
import struct, subprocess, sys, zlib, os

COLS, ROWS = 12, 8
NAMES = ["recorder", "text", "shapes", "arcs", "bitmap"]


def load_png(path):
    b = open(path, "rb").read()
    p, idat = 8, b""
    while p < len(b):
        n, t = struct.unpack(">I4s", b[p:p + 8])
        d = b[p + 8:p + 8 + n]
        if t == b"IHDR":
            w, h, _, ct = struct.unpack(">IIBB", d[:10])
        elif t == b"IDAT":
            idat += d
        p += 12 + n
    raw, bpp = zlib.decompress(idat), {2: 3, 6: 4}[ct]
    stride, rows, prev, i = w * bpp, [], bytearray(w * bpp), 0
    for _ in range(h):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            up, c = prev[x], prev[x - bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + up) & 255
            elif f == 3: line[x] = (line[x] + (a + up) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(up - c), abs(a - c), abs(a + up - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else up if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])


def white(c):
    return all(v >= 247 for v in c)


def main(pngdir, pdfdir, names):
    print("# picture NAME WIDTH HEIGHT COLS ROWS; samples $RRGGBB row by row; text WORDS")
    for name in names or NAMES:
        w, h, at = load_png(os.path.join(pngdir, name + ".png"))
        pts = [(x, y) for y in range(h) for x in range(w) if not white(at(x, y))]
        x0, x1 = min(p[0] for p in pts), max(p[0] for p in pts)
        y0, y1 = min(p[1] for p in pts), max(p[1] for p in pts)
        print("picture", name, x1 - x0 + 1, y1 - y0 + 1, COLS, ROWS)
        samples = []
        for j in range(ROWS):
            for i in range(COLS):
                x = x0 + (x1 - x0) * (2 * i + 1) // (2 * COLS)
                y = y0 + (y1 - y0) * (2 * j + 1) // (2 * ROWS)
                samples.append("%02X%02X%02X" % at(x, y))
        print("samples", " ".join(samples))
        text = subprocess.run(["pdftotext", os.path.join(pdfdir, name + ".pdf"), "-"], capture_output=True,
                              text=True).stdout
        words = " ".join(text.split())
        if words:
            print("text", words)


main(sys.argv[1], sys.argv[2], sys.argv[3:])
