#!/usr/bin/env python3
"""Re-makes the fixtures of cells merged across columns, two DOCX and two RTF, and expected.txt:
each file's grid as its rows, a cell written as its column count ("v" when it begins a merge down,
"^" when it continues one), cells apart by commas and rows by "|". In every fixture a column edge
stands in no row but the merge's neighbours' grid, so a reader keeps it only from the merge itself.
Usage: Tests/data/rtf-write/merges/make-merges.py"""
import os
import sys
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', '..'))
from docx_fixture import W, R, first_parts  # noqa: E402


def docx(name, grid, rows):
    """rows: lists of (text, span, vmerge) with vmerge None, 'restart' or 'continue'."""
    def cell(text, span, vmerge):
        width = sum(grid[:span])
        pr = f'<w:tcW w:w="{width}" w:type="dxa"/>'
        if span > 1:
            pr += f'<w:gridSpan w:val="{span}"/>'
        if vmerge == 'restart':
            pr += '<w:vMerge w:val="restart"/>'
        elif vmerge == 'continue':
            pr += '<w:vMerge/>'
        run = f'<w:r><w:t>{text}</w:t></w:r>' if text else ''
        return f'<w:tc><w:tcPr>{pr}</w:tcPr><w:p>{run}</w:p></w:tc>'
    borders = ''.join(f'<w:{s} w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
                      for s in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
    body = (f'<w:tbl><w:tblPr><w:tblW w:w="{sum(grid)}" w:type="dxa"/><w:tblBorders>{borders}</w:tblBorders>'
            '<w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid>' +
            ''.join(f'<w:gridCol w:w="{w}"/>' for w in grid) + '</w:tblGrid>' +
            ''.join('<w:tr>' + ''.join(cell(*c) for c in row) + '</w:tr>' for row in rows) +
            '</w:tbl><w:p><w:r><w:t>After the table</w:t></w:r></w:p><w:sectPr><w:pgSz w:w="12240" w:h="15840"/>'
            '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" '
            'w:gutter="0"/></w:sectPr>')
    document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}" xmlns:r="{R}">'
                f'<w:body>{body}</w:body></w:document>')
    parts = first_parts()
    parts['word/document.xml'] = document
    with zipfile.ZipFile(os.path.join(here, name), 'w', zipfile.ZIP_DEFLATED) as z:
        for part, data in parts.items():
            info = zipfile.ZipInfo(part, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def rtf(name, rows):
    """rows: lists of (text, right edge in twips, merge) with merge '', 'clmgf', 'clmrg', 'clvmgf' or
    'clvmrg' (or two of them joined by a space)."""
    out = ['{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\paperw12240\\paperh15840'
           '\\margl1440\\margr1440\\margt1440\\margb1440\n']
    for row in rows:
        out.append('\\trowd\\trgaph108')
        for _, right, merge in row:
            for word in merge.split():
                out.append('\\' + word)
            out.append('\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10'
                       f'\\clbrdrr\\brdrs\\brdrw10\\cellx{right}')
        out.append('\n')
        for text, _, _ in row:
            out.append(f'\\pard\\intbl {text}\\cell')
        out.append('\\row\n')
    out.append('\\pard After the table\\par}\n')
    with open(os.path.join(here, name), 'w', newline='\n') as f:
        f.write(''.join(out))


expected = {}

# A heading over two of three columns, in every row: the edge between the two is the grid's only.
docx('merge-across-rows.docx', [2000, 2000, 2000],
     [[('Heading one', 2, None), ('Side one', 1, None)],
      [('Heading two', 2, None), ('Side two', 1, None)]])
expected['merge-across-rows.docx'] = '2,1|2,1'

# A cell over two columns and two rows beside single cells, and a total over all three.
docx('merge-across-down.docx', [1800, 2400, 1600],
     [[('Name', 1, None), ('Spanning both ways', 2, 'restart')],
      [('Other', 1, None), ('', 2, 'continue')],
      [('Total over all', 3, None)]])
expected['merge-across-down.docx'] = '1,2v|1,2^|3'

# The same as an older writer gives it: the first cell begins the merge, the next continues it.
rtf('merge-across-rows.rtf',
    [[('Heading one', 3000, 'clmgf'), ('', 6000, 'clmrg'), ('Side one', 9000, '')],
     [('Heading two', 3000, 'clmgf'), ('', 6000, 'clmrg'), ('Side two', 9000, '')]])
expected['merge-across-rows.rtf'] = '2,1|2,1'

# Two merges in one row, the second also merged down into the next row.
rtf('merge-across-down.rtf',
    [[('First', 1500, ''), ('Wide left', 3000, 'clmgf'), ('', 4500, 'clmrg'), ('Wide right', 6000, 'clmgf clvmgf'),
      ('', 7500, 'clmrg clvmgf')],
     [('Second', 1500, ''), ('Across', 3000, 'clmgf'), ('', 4500, 'clmrg'), ('', 6000, 'clmgf clvmrg'),
      ('', 7500, 'clmrg clvmrg')]])
expected['merge-across-down.rtf'] = '1,2,2v|1,2,2^'

with open(os.path.join(here, 'expected.txt'), 'w', newline='\n') as f:
    f.write('# file, then its rows: a cell as its column count, v begins a merge down, ^ continues it\n')
    for name, rows in expected.items():
        f.write(f'{name} {rows}\n')
