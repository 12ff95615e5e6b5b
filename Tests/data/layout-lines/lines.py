#!/usr/bin/env python3
"""The lines of a PDF as they are set, one line of words each, page by page.

Used both by the lines test (on our PDFs, at test time) and to make its committed references (on
LibreOffice's PDFs of the shared corpus), so that both sides are read the same way.

  lines.py lines PDF
      prints the lines of PDF:
        page N WIDTH HEIGHT     (points, before the page's lines)
        line WORD WORD ...      (a line's words in reading order, one blank between them)
        beside WORD WORD ...    (a line on the same row as the one before it: a table cell, text
                                 after a tab stop)
        outside X0 Y0 X1 Y1 WORD
                                (a word whose box leaves its page: points from the page's top left)
  lines.py lines --words PDF
      the same, and after each page's lines the words the page draws:
        word X0 Y0 X1 Y1 WORD   (its box, points from the page's top left, cut to the clip it is
                                 drawn in; a word its clip hides wholly is not drawn and not listed)
  lines.py lines [--words] --starts PDF
      the same, and after each line (or beside) record where the line starts across the page:
        at X0                   (the left of its first word, points from the page's left)
  lines.py reference CORPUS OUT [--pdfs DIR] [FORMAT ...]
      converts every file of CORPUS/FORMAT (docx odt rtf doc html by default) with LibreOffice
      and writes the lines of its PDF to OUT/FORMAT/FILE.txt.gz (gzip, the output of "lines
      --starts" after a first line naming the LibreOffice version that made it). A file
      LibreOffice makes no PDF of is listed in OUT/FORMAT/refused.txt (FILE, a tab, the reason). With --pdfs, PDFs
      already made in DIR/FORMAT/STEM.pdf are read instead of converting again.

What a page draws. Poppler reads every word that is shown, also one its clip hides, so the
page's own content is read too: each text-showing operator's place, and the rectangle its clip
(q, re, W, Q, the transformation) leaves it; a word is cut to the clip of the operator that shows
it (the last one of those nearest its baseline that start at or before the word, nearest it). Text inside a form XObject
has no operator on the page and is taken as unclipped.

How words make lines. Words come from pdftotext -bbox (poppler's words: its grouping of glyphs by
the gaps between them). Poppler drops every glyph that lies wholly outside the page, so each page's
boxes are first widened by a margin on every side (qpdf), and a word drawn past an edge is seen and
reported; a word's height is taken alike in every PDF (1.3 of its font's size, whatever ascent and
descent the font declares). On a page, words whose vertical middles lie within 0.4 of the taller
one's height of each other stand on one row (a raised footnote number joins its line); a row is cut
where the room between two words is wider than 0.6 of the row's usual word height, so the cells of
a table row, and text on both sides of a tab stop with no leader, are lines of their own, each
after the first marked as standing beside it (text after a tab that drops to a row of its own no
longer stands beside). Rows are read from the top, and the lines of a row from the left: columns
and cells whose rows stand side by side are read across. That order depends only on where rows
stand, so lines that move by a point or two keep it.

Words are compared as text, made alike where two PDFs of the same page legitimately differ:
compatibility forms are folded (NFKC: ligatures), a run of three or more leader characters
(. _ - middle dot, ellipsis) becomes three of its first character and a word of its own (the
number of dots in a leader depends on where the stop falls), and a word of bullet characters or of
the Private Use Area (symbol fonts' list labels) reads as one bullet.
"""
import bisect
import gzip
import html
import os
import re
import statistics
import subprocess
import sys
import tempfile
import unicodedata
import zlib

# Room added on every side of a page before its words are read (points).
MARGIN = 1000.0
# Words stand on one row when their middles lie within this share of the taller's height.
ROW_SHARE = 0.4
# A row is cut where the gap between two words is wider than this share of its median height.
GAP_SHARE = 0.6

FORMATS = {
    "docx": (".docx", ".docm", ".dotx"),
    "odt": (".odt",),
    "rtf": (".rtf",),
    "doc": (".doc",),
    "html": (".html", ".htm", ".db"),
}

# A font's declared ascent and descent, which set the height poppler gives its words.
METRIC = re.compile(rb"/(Ascent|Descent)\s+[-+\d.]+")
BOX = re.compile(rb"/(MediaBox|CropBox|TrimBox|BleedBox|ArtBox)\s*\[\s*([-+\d.]+)\s+([-+\d.]+)\s+([-+\d.]+)\s+([-+\d.]+)\s*\]")
PAGE = re.compile(r'<page width="([\d.]+)" height="([\d.]+)"')
WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*)</word>')
LEADER = re.compile(r"([._\-\u00B7\u2026\u2022\u2219])\1{2,}|[\u2026]{2,}")
BULLETS = set("\u2022\u2023\u2043\u2219\u25AA\u25AB\u25A0\u25A1\u25CF\u25CB\u25E6\u25C6\u25C7\u2666\u27A2\u2713\u2714\u2756\u00B7")


def widened(pdf, folder):
    """A copy of PDF whose page boxes reach MARGIN points further on every side, and whose fonts
    declare no ascent and descent."""
    qdf = os.path.join(folder, "qdf.pdf")
    out = os.path.join(folder, "wide.pdf")
    # Exit code 3: done with warnings (a damaged file that qpdf repaired).
    r = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", "--stream-data=preserve", pdf, qdf],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r.returncode not in (0, 3):
        raise SystemExit("lines.py: qpdf cannot read " + pdf)

    def wider(m):
        x0, y0, x1, y1 = (float(m.group(i)) for i in range(2, 6))
        x0, x1 = min(x0, x1), max(x0, x1)
        y0, y1 = min(y0, y1), max(y0, y1)
        return b"/%s [ %g %g %g %g ]" % (m.group(1), x0 - MARGIN, y0 - MARGIN, x1 + MARGIN, y1 + MARGIN)

    with open(qdf, "rb") as f:
        data = BOX.sub(wider, f.read())
    # Poppler gives a word the height its font declares, and where a font declares none, 1.3 of
    # its size. A row is cut by gaps measured against these heights, so the same words at the same
    # places would make other lines in PDFs of two producers that declare differently (the word
    # processor declares none): every font is measured as declaring none.
    data = METRIC.sub(lambda m: b"/" + m.group(1) + b" 0", data)
    with open(qdf, "wb") as f:
        f.write(data)
    # The object offsets changed: fix-qdf writes the cross-reference table again.
    with open(out, "wb") as f:
        subprocess.run(["fix-qdf", qdf], stdout=f, stderr=subprocess.DEVNULL, check=True)
    return out


CONTENTS = re.compile(rb"%% Contents for page (\d+)\n(?:%[^\n]*\n)*\d+ \d+ obj\n(.*?)\nstream\n", re.S)
TOKEN = re.compile(rb"\s+|%[^\r\n]*|\(|<<|>>|<[0-9A-Fa-f\s]*>|\[|\]|\{|\}|/[^\s/\[\]()<>{}%]*|"
                   rb"[-+]?(?:\d+\.?\d*|\.\d+)|[^\s/\[\]()<>{}%]+")


def contents_of(qdf):
    """{page number: the bytes of its content streams} of a qdf file (qpdf names each stream)."""
    with open(qdf, "rb") as f:
        data = f.read()
    out = {}
    for m in CONTENTS.finditer(data):
        head, start = m.group(2), m.end()
        # qdf writes a stream's length as an object of its own, and ends its data with a newline.
        end = data.find(b"\nendstream", start)
        if end < 0:
            continue
        body = data[start:end]
        if b"/FlateDecode" in head:
            try:
                body = zlib.decompress(body)
            except zlib.error:
                continue
        elif b"/Filter" in head:
            continue
        page = int(m.group(1))
        out[page] = out.get(page, b"") + body + b"\n"
    return out


def skip_string(data, at):
    """The position after the literal string whose "(" is before AT."""
    depth = 1
    while at < len(data) and depth:
        c = data[at]
        if c == 0x5C:  # backslash
            at += 2
            continue
        depth += (c == 0x28) - (c == 0x29)
        at += 1
    return at


def mul(a, b):
    """The matrix a then b ([a b c d e f])."""
    return [a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]]


def shows_of(content, height):
    """[(x, y, clip)] of the text-showing operators of a page's content: where each starts (points
    from the page's top left) and the box (x0, y0, x1, y1) its clip leaves, None when unclipped."""
    out = []
    ctm, clip, stack = [1, 0, 0, 1, 0, 0], None, []
    path = []
    pending_clip = False
    tm = lm = [1, 0, 0, 1, 0, 0]
    leading = 0.0
    args = []
    at = 0
    while at < len(content):
        m = TOKEN.match(content, at)
        if not m:
            at += 1
            continue
        tok, at = m.group(0), m.end()
        c = tok[:1]
        if c in b" \t\r\n\x00\x0c" or c == b"%":
            continue
        if tok == b"(":
            at = skip_string(content, at)
            args.append(None)
            continue
        if c in b"[]<>{}/":
            args.append(None)
            continue
        if c in b"-+.0123456789":
            try:
                args.append(float(tok))
            except ValueError:
                args.append(None)
            continue
        op = tok
        nums = [a for a in args if isinstance(a, float)]
        args = []
        if op == b"BI":
            end = content.find(b"EI", at)
            while end > 0 and not (content[end - 1:end] in b" \t\r\n" and content[end + 2:end + 3] in b" \t\r\n"):
                end = content.find(b"EI", end + 2)
            at = len(content) if end < 0 else end + 2
        elif op == b"q":
            stack.append((ctm, clip))
        elif op == b"Q":
            if stack:
                ctm, clip = stack.pop()
        elif op == b"cm" and len(nums) >= 6:
            ctm = mul(nums[-6:], ctm)
        elif op in (b"m", b"l") and len(nums) >= 2:
            path.append(nums[-2:])
        elif op == b"c" and len(nums) >= 6:
            path += [nums[-6:-4], nums[-4:-2], nums[-2:]]
        elif op in (b"v", b"y") and len(nums) >= 4:
            path += [nums[-4:-2], nums[-2:]]
        elif op == b"re" and len(nums) >= 4:
            x, y, w, h = nums[-4:]
            path += [[x, y], [x + w, y + h]]
        elif op in (b"W", b"W*"):
            pending_clip = True
        elif op in (b"n", b"S", b"s", b"f", b"F", b"f*", b"B", b"B*", b"b", b"b*"):
            if pending_clip and path:
                pts = [(p[0] * ctm[0] + p[1] * ctm[2] + ctm[4], p[0] * ctm[1] + p[1] * ctm[3] + ctm[5]) for p in path]
                box = (min(p[0] for p in pts), height - max(p[1] for p in pts), max(p[0] for p in pts),
                       height - min(p[1] for p in pts))
                clip = box if clip is None else (max(clip[0], box[0]), max(clip[1], box[1]), min(clip[2], box[2]),
                                                 min(clip[3], box[3]))
            path, pending_clip = [], False
        elif op == b"BT":
            tm = lm = [1, 0, 0, 1, 0, 0]
        elif op == b"Tm" and len(nums) >= 6:
            tm = lm = nums[-6:]
        elif op in (b"Td", b"TD") and len(nums) >= 2:
            if op == b"TD":
                leading = -nums[-1]
            tm = lm = mul([1, 0, 0, 1, nums[-2], nums[-1]], lm)
        elif op == b"TL" and nums:
            leading = nums[-1]
        elif op in (b"T*", b"'", b'"'):
            tm = lm = mul([1, 0, 0, 1, 0, -leading], lm)
        if op in (b"Tj", b"TJ", b"'", b'"'):
            m6 = mul(tm, ctm)
            out.append((m6[4], height - m6[5], clip))
    return out


def drawn(word, shows):
    """A word's box cut to the clip of the operator that shows it; None when the clip hides it."""
    x0, y0, x1, y1 = word[:4]
    # Poppler's box of a font that declares no ascent: 0.95 of the size above the baseline, 0.35
    # below.
    base = y0 + (y1 - y0) * 0.95 / 1.3
    best = None
    reach = 0.25 * (y1 - y0)
    # The operators by their baselines (shows_by_y): only those near the word's are looked at.
    ys, ordered = shows
    for x, y, clip in ordered[bisect.bisect_left(ys, base - reach):bisect.bisect_right(ys, base + reach)]:
        if x > x0 + 1:
            continue
        key = (round(abs(y - base) * 2), -x)
        if best is None or key <= best[0]:
            best = (key, clip)
    if best is None or best[1] is None:
        return word
    c = best[1]
    box = (max(x0, c[0]), max(y0, c[1]), min(x1, c[2]), min(y1, c[3]))
    if box[2] - box[0] < 0.5 or box[3] - box[1] < 0.5:
        return None
    return box + word[4:]


def pages_of(pdf, clips=False):
    """[(width, height, [(x0, y0, x1, y1, text)], [the words drawn, cut to their clips])] of the
    PDF's pages, in the page's own points (the words drawn only when clips is asked for)."""
    with tempfile.TemporaryDirectory(prefix="lines-") as folder:
        wide = widened(pdf, folder)
        text = subprocess.run(["pdftotext", "-enc", "UTF-8", "-bbox", wide, "-"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
        contents = contents_of(os.path.join(folder, "qdf.pdf")) if clips else {}
    pages = []
    for line in text.splitlines():
        m = PAGE.search(line)
        if m:
            pages.append((float(m.group(1)) - 2 * MARGIN, float(m.group(2)) - 2 * MARGIN, []))
            continue
        m = WORD.search(line)
        if m and pages:
            box = tuple(float(m.group(i)) - MARGIN for i in range(1, 5))
            pages[-1][2].append(box + (html.unescape(m.group(5)),))
    out = []
    for n, (width, height, words) in enumerate(pages, 1):
        ordered = sorted(shows_of(contents.get(n, b""), height), key=lambda o: o[1]) if clips else []
        shows = ([o[1] for o in ordered], ordered)
        out.append((width, height, words, [d for d in (drawn(w, shows) for w in words) if d] if clips else []))
    return out


def normal(word):
    """A word as compared: see the module's notes."""
    word = unicodedata.normalize("NFKC", word).replace("\u00AD", "-")
    word = "".join(c for c in word if c not in "\u200B\u200C\u200D\u2060\uFEFF")
    if word and all(c in BULLETS or 0xE000 <= ord(c) <= 0xF8FF for c in word):
        return "\u2022"
    return LEADER.sub(lambda m: " " + m.group(0)[0] * 3 + " ", word).strip()


def rows_of(words):
    """Words on one row together, rows from the top."""
    rows = []
    for w in sorted(words, key=lambda w: ((w[1] + w[3]) / 2, w[0])):
        middle, height = (w[1] + w[3]) / 2, w[3] - w[1]
        if rows:
            row = rows[-1]
            if abs(middle - row["middle"]) <= ROW_SHARE * max(height, row["height"]):
                row["words"].append(w)
                if height > row["height"]:
                    row["middle"], row["height"] = middle, height
                continue
        rows.append({"middle": middle, "height": height, "words": [w]})
    return [r["words"] for r in rows]


def lines_of(words):
    """The lines of a page's words in reading order: (whether the line stands beside the one before
    it on its row, its words)."""
    lines = []
    for row in rows_of(words):
        row.sort(key=lambda w: w[0])
        gap = GAP_SHARE * statistics.median(w[3] - w[1] for w in row)
        line = [row[0]]
        beside = False
        for w in row[1:]:
            if w[0] - line[-1][2] > gap:
                lines.append((beside, line))
                line, beside = [], True
            line.append(w)
        lines.append((beside, line))
    return lines


def describe(pdf, words_drawn=False, starts=False):
    """The output of "lines" for a PDF, as a list of text lines."""
    out = []
    for n, (width, height, words, shown) in enumerate(pages_of(pdf, words_drawn), 1):
        out.append("page %d %.1f %.1f" % (n, width, height))
        for beside, line in lines_of(words):
            text = " ".join(t for t in (normal(w[4]) for w in line) if t)
            if text:
                out.append(("beside " if beside else "line ") + text)
                if starts:
                    # The first word that reads as one: a word of invisible characters alone
                    # is not part of the line's text.
                    out.append("at %.1f" % next(w[0] for w in line if normal(w[4])))
        for w in sorted(words, key=lambda w: (w[1], w[0])):
            if w[0] < -0.5 or w[1] < -0.5 or w[2] > width + 0.5 or w[3] > height + 0.5:
                out.append("outside %.1f %.1f %.1f %.1f %s" % (w[0], w[1], w[2], w[3], w[4]))
        for w in shown:
            out.append("word %.1f %.1f %.1f %.1f %s" % (w[0], w[1], w[2], w[3], w[4]))
    return out


def libreoffice_version():
    r = subprocess.run(["soffice", "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return " ".join(r.stdout.split())


# References kept under a name of their own, by corpus file (the test maps them back).
STORED_AS = {"pandoc-special_punctuation.docx": "pandoc-punctuation_marks.docx"}


def reference(corpus, out, pdfs, formats):
    version = libreoffice_version()
    for fmt in formats:
        folder = os.path.join(out, fmt)
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            if old.endswith(".txt.gz"):
                os.remove(os.path.join(folder, old))
        refused = []
        names = sorted(n for n in os.listdir(os.path.join(corpus, fmt))
                       if os.path.isfile(os.path.join(corpus, fmt, n)) and n.lower().endswith(FORMATS[fmt]))
        with tempfile.TemporaryDirectory(prefix="lines-lo-") as made:
            for name in names:
                stem = os.path.splitext(name)[0]
                pdf = os.path.join(pdfs, fmt, stem + ".pdf") if pdfs else ""
                why = ""
                if not pdfs or not os.path.exists(pdf):
                    pdf = os.path.join(made, stem + ".pdf")
                    try:
                        subprocess.run(["soffice", "-env:UserInstallation=file://" + made + "/profile", "--headless",
                                        "--norestore", "--convert-to", "pdf", "--outdir", made,
                                        os.path.join(corpus, fmt, name)], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, timeout=600)
                    except subprocess.TimeoutExpired:
                        why = "LibreOffice did not end within 10 minutes"
                if not why and not os.path.exists(pdf):
                    why = "LibreOffice made no PDF"
                if why:
                    refused.append(name + "\t" + why)
                    print(fmt, name, why, file=sys.stderr)
                    continue
                text = "made by " + version + "\n" + "\n".join(describe(pdf, starts=True)) + "\n"
                with open(os.path.join(folder, STORED_AS.get(name, name) + ".txt.gz"), "wb") as f:
                    with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0, compresslevel=9) as z:
                        z.write(text.encode("utf-8"))
                if not pdfs:
                    os.remove(pdf)
        with open(os.path.join(folder, "refused.txt"), "w") as f:
            f.write("".join(r + "\n" for r in refused))


def main(argv):
    if len(argv) >= 3 and argv[1] == "lines":
        flags = argv[2:-1]
        if all(f in ("--words", "--starts") for f in flags):
            sys.stdout.write("".join(l + "\n" for l in describe(argv[-1], "--words" in flags, "--starts" in flags)))
            return 0
    if len(argv) >= 4 and argv[1] == "reference":
        args = argv[4:]
        pdfs = ""
        if args[:1] == ["--pdfs"] and len(args) >= 2:
            pdfs, args = args[1], args[2:]
        bad = [a for a in args if a not in FORMATS]
        if not bad:
            reference(argv[2], argv[3], pdfs, args or list(FORMATS))
            return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
