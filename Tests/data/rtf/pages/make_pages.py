#!/usr/bin/env python3
"""Re-makes the RTF fixtures of the page test (Tests/KDN/formats/test_KDNReadRTFPages.cpp), whose
lines are compared with LibreOffice's PDF of the same file at test time.
Run from this folder: /usr/bin/python3 make_pages.py

no_page.rtf      gives no page size and no margins: a letter page with 1-inch margins.
left_only.rtf    gives only a left margin of 2 inches: the other three stay at 1 inch.
no_font.rtf      has no font table: its text names no font and is set in Times New Roman.
no_deff.rtf      has a font table of Arial and Courier New but no default font (\\deff), and its
                 text names none: Times New Roman too.
Each holds paragraphs of words of several lengths in 12-point Times New Roman, long enough to
fill more than a page, so that both the width of a line and the height of a page show.
table_rows.rtf   rows of two cells whose first starts left of the margin (\\trleft) and whose
                 cells keep half the room between them on either side (\\trgaph): what a cell's
                 lines hold depends on both; each a table of its own, one indented instead.
cell_pads.rtf    rows of four cells with no room between cells given (no \\trgaph): a cell's text
                 runs to its edges but for its own margins (\\clpadt is the left one and \\clpadl the
                 top one, as word processors write and read them).
"""
import random

HEAD = r"{\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}}"


def text(font=r"\f0"):
    rnd = random.Random(7)
    paras = []
    for p in range(14):
        words = []
        for _ in range(90):
            n = rnd.randint(1, 11)
            words.append("".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(n)))
        paras.append("P%d " % p + " ".join(words))
    return r"\pard\plain" + font + r"\fs24 " + r"\par ".join(paras) + r"\par}"


def table():
    rnd = random.Random(11)

    def words(n):
        return " ".join("".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9)))
                        for _ in range(n))

    rows = []
    for left, gap, first in ((-106, 105, 2155), (-108, 108, 1800), (720, 60, 3000), (0, 200, 2600)):
        rows.append(r"\trowd\trgaph%d\trleft%d\cellx%d\cellx8275" % (gap, left, first) +
                    r"\pard\intbl %s\cell\pard\intbl %s\cell\row" % (words(9), words(40)) +
                    r"\pard Between\par")
    return r"\pard\plain\f0\fs20 " + "\n".join(rows) + "}"


def cell_pads():
    rnd = random.Random(5)

    def words(n):
        return " ".join("".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 7)))
                        for _ in range(n))

    pads = ["", r"\clpadft3\clpadt567 ", r"\clpadfr3\clpadr567 ", r"\clpadfl3\clpadl567 ",
            r"\clpadfb3\clpadb567 "]
    rows = []
    for r in range(5):
        # Row r gives cell r (counted from 1) the margin of its kind; the last row gives every cell one.
        cells = ""
        for c in range(4):
            cells += (pads[c + 1] if r == 4 else (pads[r + 1] if c == r else "")) + r"\cellx%d" % (1701 * (c + 1))
        rows.append(r"\trowd\trql" + cells + "".join(r"\pard\intbl %s\cell" % words(6) for _ in range(4)) +
                    r"\row")
    return r"\pard\plain\f0\fs24 " + "\n".join(rows) + r"\pard\par}"


def main():
    for name, page in (("no_page.rtf", ""), ("left_only.rtf", r"\margl2880")):
        with open(name, "w", newline="\n") as f:
            f.write(HEAD + page + "\n" + text() + "\n")
    with open("no_font.rtf", "w", newline="\n") as f:
        f.write(r"{\rtf1\ansi" + "\n" + text("") + "\n")
    with open("no_deff.rtf", "w", newline="\n") as f:
        f.write(r"{\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}{\f1\fmodern Courier New;}}" + "\n" + text("") + "\n")
    with open("cell_pads.rtf", "w", newline="\n") as f:
        f.write(HEAD + "\n" + cell_pads() + "\n")
    with open("table_rows.rtf", "w", newline="\n") as f:
        f.write(HEAD + "\n" + table() + "\n")


if __name__ == "__main__":
    main()
