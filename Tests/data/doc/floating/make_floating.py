#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of floating tables, and LibreOffice's
PDF of each read by pdftotext -bbox (NAME.bbox.html: the words and their boxes the tests compare
ours with).

LibreOffice writes a floating table to a Word 97-2003 file as a text box holding the table, not
as a table placed by its row properties, as Word writes it. So a small DOCX of a paragraph, a
plain table of two rows and a paragraph is converted to a .doc by LibreOffice, and then each row's
properties (those of the paragraph mark ending the row) are given the placing codes Word writes:
where the table's horizontal and vertical places are measured from (the position code), the
horizontal and vertical places, and the room kept from the text around it. The placing codes are
added in a new copy of the row's property record in the free room of its property page, the
original left as it was. LibreOffice's PDF is made from the .doc so made.

right.doc   a table set at the right of the margins, 0.25 in below its paragraph's top, 0.125 in
            kept clear of the text on its left and right
page.doc    a table placed 3 in from the page's left edge and 4 in from its top

Usage: make_floating.py   (writes beside itself; needs LibreOffice headless, python3-olefile and
       pdftotext)
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import borders, document, first_parts  # noqa: E402
from office_fixture import LibreOffice, WordFile, pdftotext  # noqa: E402

BORDERS = borders()

# Position codes: the horizontal place from the column (0), the margin (1) or the page (2); the
# vertical from the margin (0), the page (1) or the paragraph (2). Horizontal places below 1: left
# 0, centre -4, right -8; else twips.
KINDS = {
    'right': {'pc': 1 << 6 | 2 << 4, 'x': -8, 'y': 360, 'fromx': 180, 'fromy': 0},
    'page': {'pc': 2 << 6 | 1 << 4, 'x': 4320, 'y': 5760, 'fromx': 180, 'fromy': 0},
}


def para(text):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def body(name):
    grid = [1440, 2880]
    cells = lambda r: ''.join(f'<w:tc><w:tcPr><w:tcW w:w="{g}" w:type="dxa"/></w:tcPr>{para(f"F{r}{c}")}</w:tc>'
                              for c, g in enumerate(grid))
    table = (f'<w:tbl><w:tblPr><w:tblW w:w="4320" w:type="dxa"/>{BORDERS}</w:tblPr><w:tblGrid>'
             + ''.join(f'<w:gridCol w:w="{g}"/>' for g in grid) + '</w:tblGrid>'
             + ''.join(f'<w:tr>{cells(r)}</w:tr>' for r in range(2)) + '</w:tbl>')
    return para(f'Before the {name} table') + table + para('After the floating table')


def sprms(kind):
    k = KINDS[kind]
    return (struct.pack('<HB', 0x360D, k['pc']) + struct.pack('<Hh', 0x940E, k['x']) +
            struct.pack('<Hh', 0x940F, k['y']) + struct.pack('<Hh', 0x9410, k['fromx']) +
            struct.pack('<Hh', 0x9411, k['fromy']))


def place(path, kind):
    """Adds the placing codes to the properties of every paragraph mark that ends a table row."""
    with WordFile(path) as f:
        doc, table = f.word, f.table
        # The bin table of paragraph properties: its place in the table stream in the FIB.
        fc, lcb = f.fib(13)
        n = (lcb - 4) // 8
        pages = [struct.unpack_from('<I', table, fc + 4 * (n + 1) + 4 * i)[0] & 0x3FFFFF for i in range(n)]
        added = sprms(kind)
        rows = 0
        for pn in pages:
            page = bytearray(doc[pn * 512:pn * 512 + 512])
            crun = page[511]
            bx_at = 4 * (crun + 1)
            used = [page[bx_at + 13 * i] * 2 for i in range(crun)]
            moved = {}

            def grpprl_of(offs):
                cb = page[offs]
                start, size = (offs + 1, 2 * cb - 1) if cb else (offs + 2, 2 * page[offs + 1])
                return start, size, bytes(page[start:start + size])

            # The marks that end a row: paragraph in a table and table row end both on.
            ends = {i for i in range(crun) if used[i] and b'\x16\x24\x01' in grpprl_of(used[i])[2]
                    and b'\x17\x24\x01' in grpprl_of(used[i])[2]}
            for i in sorted(ends):
                offs = used[i]
                start, size, grpprl = grpprl_of(offs)
                if offs not in moved:
                    # The record grows downwards into the free room before it: only row ends use it.
                    if any(used[j] == offs and j not in ends for j in range(crun)):
                        sys.exit(f'{kind}: a row end shares its properties with another paragraph')
                    new = grpprl + added
                    record = (bytes([(len(new) + 1) // 2]) + new if len(new) % 2
                              else bytes([0, len(new) // 2]) + new)
                    at = (start + size - len(record)) & ~1
                    if at < bx_at + 13 * crun or any(o and o != offs and at <= o < start + size for o in used):
                        sys.exit(f'{kind}: no room on the property page for the placing codes')
                    page[at:at + len(record)] = record
                    moved[offs] = at
                page[bx_at + 13 * i] = moved[offs] // 2
                rows += 1
            doc[pn * 512:pn * 512 + 512] = page
        if rows != 2:
            sys.exit(f'{kind}: {rows} row ends found, 2 expected')


def main():
    with LibreOffice('pdftotext') as lo:
        for kind in KINDS:
            parts = first_parts()
            parts['word/document.xml'] = document(body(kind))
            doc = lo.convert_package(parts, kind, 'doc:MS Word 97', HERE)
            place(doc, kind)
            pdftotext(lo.convert(doc, 'pdf'), '-bbox', out=os.path.join(HERE, kind + '.bbox.html'))


if __name__ == '__main__':
    main()
