#!/usr/bin/env python3
"""Re-makes the Word 97-2003 table fixtures of the DOC reader's tests: small DOCX tables of several
kinds, each converted to a .doc by LibreOffice (its default Word 97-2003 filter), and LibreOffice's
PDF of each DOCX read by pdftotext -bbox (the words and their boxes the tests compare ours with).
The PDF is made from the DOCX, the same table: LibreOffice reads some of the Word 97-2003 tables it
writes back as plain paragraphs (fixed, autofit, percent, narrow); where it reads them as tables its
PDF of the .doc has the same words at the same places.

fixed.doc       fixed column widths (1, 3 and 2 inches), borders on every cell
autofit.doc     a table laid out by its contents: the grid the file gives, cells without widths
percent.doc     a table as wide as the text, its columns given in per cent (20, 50, 30)
narrow.doc      a long word in a narrow first column (1.8 inches), two words per cell elsewhere
pageend.doc     a table that runs over the end of its page, then a paragraph
after.doc       a bordered table followed at once by a paragraph, then another
merged.doc      a cell across two columns, and a cell merged down two rows
spaced.doc      paragraphs of a style with space before and after them (one resting on another
                that gives the space before), around a table

Usage: make_tables.py [KIND...]   (writes beside itself; needs LibreOffice headless and pdftotext)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import borders, W, add_parts, document, first_parts  # noqa: E402
from office_fixture import LibreOffice, pdftotext  # noqa: E402

BORDERS = borders()


def para(text):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def cell(text, width=None, kind='dxa', extra=''):
    w = f'<w:tcW w:w="{width}" w:type="{kind}"/>' if width is not None else ''
    return f'<w:tc><w:tcPr>{w}{extra}</w:tcPr>{para(text)}</w:tc>'


def table(rows, grid, tblpr=''):
    cols = ''.join(f'<w:gridCol w:w="{g}"/>' for g in grid)
    body = ''.join('<w:tr>' + ''.join(r) + '</w:tr>' for r in rows)
    return f'<w:tbl><w:tblPr>{tblpr}{BORDERS}</w:tblPr><w:tblGrid>{cols}</w:tblGrid>{body}</w:tbl>'


def fixed():
    grid = [1440, 4320, 2880]
    rows = [[cell(f'R{r}C{c} text', grid[c]) for c in range(3)] for r in range(4)]
    return para('Fixed widths') + table(rows, grid, '<w:tblW w:w="8640" w:type="dxa"/><w:tblLayout w:type="fixed"/>')


def autofit():
    grid = [1200, 3000, 1800]
    rows = [[cell('Short'), cell('A longer cell of several words here'), cell('Mid cell')],
            [cell('A'), cell('B'), cell('Third column')]]
    return para('Fitted to contents') + table(rows, grid, '<w:tblW w:w="0" w:type="auto"/>')


def percent():
    grid = [1728, 4320, 2592]
    pct = [1000, 2500, 1500]
    rows = [[cell(f'P{r}{c} words', pct[c], 'pct') for c in range(3)] for r in range(3)]
    return para('Per cent widths') + table(rows, grid, '<w:tblW w:w="5000" w:type="pct"/>')


def narrow():
    grid = [2592, 3024, 3024]
    rows = [[cell('Name&amp;Position:', 2592), cell('Jane Doe', 3024), cell('Chief Officer', 3024)],
            [cell('Address&amp;Telephone:', 2592), cell('High Street', 3024), cell('Number 12', 3024)]]
    return para('A long word') + table(rows, grid, '<w:tblW w:w="8640" w:type="dxa"/>')


def pageend():
    body = ''.join(para(f'Filler line {i}') for i in range(38))
    grid = [2880, 2880]
    rows = [[cell(f'Row{r} left', 2880), cell(f'Row{r} right', 2880)] for r in range(12)]
    return body + table(rows, grid, '<w:tblW w:w="5760" w:type="dxa"/>') + para('Below the table')


def after():
    grid = [2880, 2880, 2880]
    rows = [[cell(f'A{r}{c}', 2880) for c in range(3)] for r in range(2)]
    return (para('Before') + table(rows, grid, '<w:tblW w:w="8640" w:type="dxa"/>') + para('Right after the table')
            + para('Second line after'))


def merged():
    grid = [2160, 2160, 2160, 2160]
    rows = [[cell('Across two', 4320, extra='<w:gridSpan w:val="2"/>'), cell('C3', 2160),
             cell('Down two', 2160, extra='<w:vMerge w:val="restart"/>')],
            [cell('D1', 2160), cell('D2', 2160), cell('D3', 2160), cell('', 2160, extra='<w:vMerge/>')],
            [cell('E1', 2160), cell('E2', 2160), cell('E3', 2160), cell('E4', 2160)]]
    return para('Merged cells') + table(rows, grid, '<w:tblW w:w="8640" w:type="dxa"/>') + para('End')


def spaced():
    grid = [2880, 2880]
    rows = [[cell(f'S{r}{c}', 2880) for c in range(2)] for r in range(2)]
    styled = ''.join(f'<w:p><w:pPr><w:pStyle w:val="Spaced"/></w:pPr><w:r><w:t>Spaced paragraph {i}</w:t></w:r></w:p>'
                     for i in range(3))
    return (para('Plain first') + styled + table(rows, grid, '<w:tblW w:w="5760" w:type="dxa"/>') + styled
            + para('Plain last'))


# The styles of spaced.doc: Spaced rests on Roomy, which gives the space before; Spaced gives the
# space after.
STYLES = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
          '<w:style w:type="paragraph" w:styleId="Roomy"><w:name w:val="Roomy"/><w:basedOn w:val="Normal"/>'
          '<w:pPr><w:spacing w:before="280"/></w:pPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Spaced"><w:name w:val="Spaced"/><w:basedOn w:val="Roomy"/>'
          '<w:pPr><w:spacing w:after="200"/></w:pPr></w:style></w:styles>')


KINDS = {'fixed': fixed, 'autofit': autofit, 'percent': percent, 'narrow': narrow, 'pageend': pageend,
         'after': after, 'merged': merged, 'spaced': spaced}


def main():
    wanted = sys.argv[1:] or list(KINDS)
    with LibreOffice('pdftotext') as lo:
        for name in wanted:
            make = KINDS[name]
            parts = first_parts()
            parts['word/document.xml'] = document(make())
            if name == 'spaced':
                add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES)])
            lo.convert_package(parts, name, 'doc:MS Word 97', HERE)
            # The PDF of the DOCX: the .doc's tables LibreOffice reads back as paragraphs (above).
            pdftotext(lo.convert(lo.path(name + '.docx'), 'pdf'), '-bbox', out=os.path.join(HERE, name + '.bbox.html'))


if __name__ == '__main__':
    main()
