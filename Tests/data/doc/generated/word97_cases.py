#!/usr/bin/env python3
"""Writes the Word 97-2003 files of the reader's tests of generated files (test_ReadDOCGenerated),
each NAME.doc made by Tests/support/word97.py, and beside it what the file holds:

  NAME.expected.txt  the listing the test makes of what our reader reads:
                       title: TEXT / author: TEXT        the summary information, when given
                       bookmark: NAME                    each bookmark
                       p STYLE|SEGMENTS                  a paragraph; "s" for one ending its section
                       table ROWS                        a table, then a line a row:
                       row: CELL | CELL ...              its cells' texts
                       footnote: TEXT / endnote: TEXT    each note's text, in order
                     SEGMENTS are the paragraph's text in pieces of one look, each piece after its
                     look "<b i SIZE FONT>" (b and i only when bold, italic); a note's reference
                     is "[footnote]" or "[endnote]"
  NAME.words.txt     the words of the main text, one a line, as LibreOffice's text of the file gives
                     them

Usage: word97_cases.py OUTDIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from word97 import Document, Endnote, Footnote, Run  # noqa: E402

DEFAULT_SIZE, DEFAULT_FONT = 12, "Times New Roman"


def case_looks():
    doc = Document()
    doc.paragraph([Run("Plain "), Run("bold ", bold=True), Run("italic ", italic=True),
                   Run("both", bold=True, italic=True)])
    doc.paragraph([Run("Large ", size=20), Run("sans ", font="Arial"), Run("small serif", size=8, font="DejaVu Serif")])
    doc.paragraph([Run("A heading of a style of its own")], style="Heading Two")
    # Characters beyond 16 bits take two positions of the text.
    doc.paragraph([Run("Smile \U0001F600 then \u0391\u03b8\u03b7\u03bd\u03ac", bold=True), Run(" last.")])
    return doc


def case_pages():
    # Enough runs and paragraphs for many pages of properties of each kind.
    doc = Document()
    for i in range(400):
        doc.paragraph([Run("Para%d " % i), Run("bold%d " % (i % 7), bold=True),
                       Run("big%d" % (i % 5), size=10 + i % 5, italic=i % 3 == 0)])
    return doc


def case_notes():
    doc = Document()
    for i in range(30):
        items = ["Text%d" % i, Footnote("Footnote number %d." % i)]
        if i % 3 == 0:
            items += [" more", Endnote("Endnote number %d." % i)]
        doc.paragraph(items)
    return doc


def case_tables():
    doc = Document()
    doc.paragraph(["Before"])
    doc.table([["r%dc%d" % (r, c) for c in range(3)] for r in range(5)])
    doc.paragraph(["Between"])
    doc.table([["alpha", "beta"], ["gamma", "delta"]])
    doc.paragraph(["After"])
    return doc


def case_sections():
    doc = Document()
    for i in range(4):
        doc.paragraph(["Section%d first" % i])
        doc.paragraph(["Section%d last" % i])
        doc.section_break()
    doc.paragraph(["Closing"])
    return doc


def case_slots():
    # Every string slot, large (the font's name as large as its entry allows), Latin and not.
    return Document(strings={
        "title": "Title " * 40000, "author": "\u0391\u03b8\u03b7\u03bd\u03ac " * 1000,
        "style": " ".join(["Style"] * 3000), "font": "F" * 107, "bookmark": "Mark" * 5000, "text": "Words of text " * 20000})


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}


def look(run):
    return "<%s%s%g %s>" % ("b " if run.bold else "", "i " if run.italic else "", run.size or DEFAULT_SIZE,
                            run.font or DEFAULT_FONT)


def listing(doc):
    """The listing of what DOC holds, as the test lists what the reader read."""
    lines = []
    if doc.title:
        lines.append("title: " + doc.title)
    if doc.author:
        lines.append("author: " + doc.author)
    lines += ["bookmark: " + name for name, _, _ in doc.bookmarks]
    notes = []
    row, rows = [], []

    def close_table():
        if rows:
            lines.append("table %d" % len(rows))
            lines.extend("row: " + " | ".join(r) for r in rows)
            rows.clear()

    for items, mark, props, style in doc.paras:
        if mark == "\x07":
            if props.startswith(b"\x16\x24\x01\x17\x24\x01"):  # the row's end
                rows.append(row)
                row = []
            else:
                row.append("".join(i.text for i in items))
            continue
        close_table()
        pieces = []
        for item in items:
            if isinstance(item, Footnote):
                kind = "endnote" if item.endnote else "footnote"
                pieces.append((None, "[%s]" % kind))
                notes.append("%s: %s" % (kind, item.text))
            elif item.text:
                key = look(item)
                if pieces and pieces[-1][0] == key:
                    pieces[-1] = (key, pieces[-1][1] + item.text)
                else:
                    pieces.append((key, item.text))
        name = {k + 15: n for n, k in doc.styles.items()}[style] if style else "Normal"
        lines.append("%s %s|%s" % ("s" if mark == "\x0c" else "p", name,
                                   "".join((k or "") + t for k, t in pieces)))
    close_table()
    # Footnotes first, then endnotes, each in order.
    lines += [n for n in notes if n.startswith("footnote")] + [n for n in notes if n.startswith("endnote")]
    return "\n".join(lines) + "\n"


def words(doc):
    """The main text's words as LibreOffice's text gives them: a note's reference as its number
    (footnotes and endnotes each counted from 1) after the text before it, the notes' texts left out."""
    out, count = [], {False: 0, True: 0}
    for items, _, _, _ in doc.paras:
        text = ""
        for item in items:
            if isinstance(item, Footnote):
                count[item.endnote] += 1
                text += str(count[item.endnote])
            else:
                text += item.text
        out += text.split()
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, make in CASES.items():
        doc = make()
        data = doc.bytes()
        with open(os.path.join(argv[1], name + ".doc"), "wb") as f:
            f.write(data)
        with open(os.path.join(argv[1], name + ".expected.txt"), "w", encoding="utf-8") as f:
            f.write(listing(doc))
        with open(os.path.join(argv[1], name + ".words.txt"), "w", encoding="utf-8") as f:
            f.write(words(doc))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
