#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of tables in frames, and the words
of LibreOffice's PDF of each (NAME.words.txt: one line a word of the table, "WORD LEFT TOP", its
box's left and top edges in points from the page's top left, by pdftotext -bbox).

LibreOffice writes a floating table of a DOCX to a Word 97-2003 file as a text box holding the
table, the box as large as LibreOffice lays the table out, its text set with no room from the box's
edges and no outline. Each cell's words are its own, so that each word is found once.

right.doc   a table of four rows of two lines each, set at the right of the margins beside the
            paragraphs after it
page.doc    a table of three rows of three lines each, placed from the page's edges

Usage: make_framed.py   (writes beside itself; needs LibreOffice headless and pdftotext)
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import borders, document, first_parts  # noqa: E402
from office_fixture import LibreOffice, pdftotext  # noqa: E402

BORDERS = borders()

KINDS = {
    'right': {'rows': 4, 'words': 'one two three', 'grid': [1440, 2880],
              'place': 'w:horzAnchor="margin" w:tblpXSpec="right" w:vertAnchor="text" w:tblpY="360"'},
    'page': {'rows': 3, 'words': 'one two three four five six seven', 'grid': [1440, 1440],
             'place': 'w:horzAnchor="page" w:tblpX="4320" w:vertAnchor="page" w:tblpY="5760"'},
}


def para(text):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def body(kind):
    k = KINDS[kind]
    grid = k['grid']

    def cell(r, c, width):
        words = ' '.join(f'{w}{r}{c}' for w in k['words'].split())
        return f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/></w:tcPr>{para(f"C{r}{c} {words}")}</w:tc>'

    rows = ''.join('<w:tr>' + ''.join(cell(r, c, g) for c, g in enumerate(grid)) + '</w:tr>' for r in range(k['rows']))
    table = (f'<w:tbl><w:tblPr><w:tblpPr w:leftFromText="180" w:rightFromText="180" {k["place"]}/>'
             f'<w:tblW w:w="{sum(grid)}" w:type="dxa"/>{BORDERS}</w:tblPr><w:tblGrid>'
             + ''.join(f'<w:gridCol w:w="{g}"/>' for g in grid) + f'</w:tblGrid>{rows}</w:tbl>')
    return para('Before the table') + table + ''.join(
        para(f'After paragraph {i} with more words to fill its line and go on beside the table.') for i in range(6))


def main():
    with LibreOffice('pdftotext') as lo:
        for kind in KINDS:
            parts = first_parts()
            parts['word/document.xml'] = document(body(kind))
            bbox = pdftotext(lo.convert(lo.convert_package(parts, kind, 'doc:MS Word 97', HERE), 'pdf'), '-bbox')
            words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*\d\d)</word>', bbox)
            with open(os.path.join(HERE, kind + '.words.txt'), 'w') as f:
                f.write(''.join(f'{word} {float(left):.2f} {float(top):.2f}\n' for left, top, word in words))


if __name__ == '__main__':
    main()
