#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of cells whose text runs from the
bottom up and from the top down, and beside each LibreOffice's reading of it (NAME.cells.txt, from
its DOCX of the .doc). A small DOCX table is converted by LibreOffice (its default Word 97-2003
filter), which gives the cells' directions by the row's code of text directions for ranges of
cells; a word processor also gives them in each cell's own flags.

directions.doc  LibreOffice's file
flags.doc       the same, each cell's direction given by its flags in the row's definition (bit 2:
                its text runs down, bit 3 with it: from the bottom up), the ranges of the row's
                codes of text directions made empty, in place

Row 1: "UpOne" from the bottom up, "DownOne" from the top down, "FlatOne" across
Row 2: "DownTwo" from the top down, "UpTwo" from the bottom up, "FlatTwo" across

NAME.cells.txt lines, one a cell in order: "TEXT DIRECTION", DIRECTION as w:textDirection's value
(lrTb where the cell gives none)

Usage: make_directions.py   (writes beside itself; needs LibreOffice headless and python3-olefile)
"""
import os
import re
import shutil
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import borders, document, first_parts  # noqa: E402
from office_fixture import LibreOffice, WordFile  # noqa: E402

ROWS = [[('UpOne', 'btLr'), ('DownOne', 'tbRl'), ('FlatOne', None)],
        [('DownTwo', 'tbRl'), ('UpTwo', 'btLr'), ('FlatTwo', None)]]


def cell(text, direction):
    flow = f'<w:textDirection w:val="{direction}"/>' if direction else ''
    return (f'<w:tc><w:tcPr><w:tcW w:w="2880" w:type="dxa"/>{flow}</w:tcPr>'
            f'<w:p><w:r><w:t>{text}</w:t></w:r></w:p></w:tc>')


def body():
    rows = ''.join('<w:tr><w:trPr><w:trHeight w:val="1440" w:hRule="atLeast"/></w:trPr>'
                   + ''.join(cell(t, d) for t, d in row) + '</w:tr>' for row in ROWS)
    table = (f'<w:tbl><w:tblPr><w:tblW w:w="8640" w:type="dxa"/>{borders()}</w:tblPr><w:tblGrid>'
             + '<w:gridCol w:w="2880"/>' * 3 + f'</w:tblGrid>{rows}</w:tbl>')
    return '<w:p><w:r><w:t>Before</w:t></w:r></w:p>' + table + '<w:p><w:r><w:t>After</w:t></w:r></w:p>'


def listing(path):
    """Each cell of a DOCX: its words and its text direction."""
    with zipfile.ZipFile(path) as z:
        xml = z.read('word/document.xml').decode('utf-8')
    lines = []
    for tc in re.findall(r'<w:tc>.*?</w:tc>', xml, flags=re.S):
        text = ''.join(re.findall(r'<w:t(?: [^>]*)?>([^<]*)</w:t>', tc))
        flow = re.search(r'<w:textDirection w:val="(\w+)"', tc)
        lines.append(f'{text} {flow.group(1) if flow else "lrTb"}')
    return '\n'.join(lines) + '\n'


# The bits of a cell's flags for each direction.
FLAGS = {'btLr': 0x0C, 'tbRl': 0x04, None: 0}


def sprms(page, offs):
    """The property codes of the paragraph properties at offs of a property page: (code, where its
    operand starts, its size)."""
    cb = page[offs]
    start, size = (offs + 1, 2 * cb - 1) if cb else (offs + 2, 2 * page[offs + 1])
    at, end = start + 2, start + size  # after the style
    while at + 2 <= end:
        code = struct.unpack_from('<H', page, at)[0]
        at += 2
        kind = code >> 13
        if kind == 6:
            n = (struct.unpack_from('<H', page, at)[0] + 1) if code == 0xD608 else page[at] + 1
        else:
            n = {0: 1, 1: 1, 2: 2, 3: 4, 4: 2, 5: 2, 7: 3}[kind]
        yield code, at, n
        at += n


def flags(path):
    """Gives each row's cells their directions by their flags and empties the ranges of the row's
    codes of text directions."""
    with WordFile(path) as f:
        fc, lcb = f.fib(13)  # the bin table of paragraph properties
        n = (lcb - 4) // 8
        rows = 0
        for i in range(n):
            pn = struct.unpack_from('<I', f.table, fc + 4 * (n + 1) + 4 * i)[0] & 0x3FFFFF
            page = f.word[pn * 512:pn * 512 + 512]
            crun = page[511]
            for offs in sorted({page[4 * (crun + 1) + 13 * k] * 2 for k in range(crun)} - {0}):
                codes = list(sprms(page, offs))
                if not any(c == 0xD608 for c, _, _ in codes):
                    continue
                for code, at, size in codes:
                    if code == 0xD608:
                        cells = page[at + 2]
                        assert cells == 3, cells
                        for c in range(cells):
                            tc = at + 2 + 1 + 2 * (cells + 1) + 20 * c
                            struct.pack_into('<H', page, tc, FLAGS[ROWS[rows][c][1]])
                    if code == 0x7629:
                        page[at + 1] = page[at]  # no cells
                rows += 1
            f.word[pn * 512:pn * 512 + 512] = page
        assert rows == 2, rows


def main():
    parts = first_parts()
    parts['word/document.xml'] = document(body())
    with LibreOffice() as lo:
        doc = lo.convert_package(parts, 'directions', 'doc:MS Word 97', HERE)
        shutil.copy(doc, os.path.join(HERE, 'flags.doc'))
        flags(os.path.join(HERE, 'flags.doc'))
        for name in ('directions', 'flags'):
            with open(os.path.join(HERE, name + '.cells.txt'), 'w') as f:
                f.write(listing(lo.convert(os.path.join(HERE, name + '.doc'), 'docx', lo.path('lo'))))


if __name__ == '__main__':
    main()
