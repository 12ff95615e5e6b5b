#!/usr/bin/env python3
"""Re-makes rows-lines.docx and rows-lines.txt (standard library only).
Run from this folder: /usr/bin/python3 make_rowslines.py

rows-lines.docx holds two tables whose rows skip grid columns (w:gridBefore with w:wBefore,
w:gridAfter with w:wAfter) and two floating VML lines (v:line):
  Table one, grid 100 100 100 pt: A1 A2 A3 | one column skipped, B2 B3 | C1 C2, one skipped after.
  Table two, grid 50 75 100 75 pt: D1 D2 D3 D4 | two skipped, E3, one skipped after |
             one skipped, F2 F3 F4.
  LineDown  from (0, 0) to (144, 36) pt, red, 2 pt, in the paragraph "LineDownHolder".
  LineUp    from (36, 72) to (180, 18) pt, blue, 1.5 pt, in the paragraph "LineUpHolder".
rows-lines.txt gives, a line a cell, "cell TEXT BEFORE AFTER LEFT": the columns its row skips before
and after and its left edge in twips from the row's start (the grid widths before it); and, a line a
line, "line HOLDER X1 Y1 X2 Y2 COLOUR WEIGHT" (points, RRGGBB, points).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from docx_fixture import W, borders, document, first_parts, write_package  # noqa: E402

V = 'urn:schemas-microsoft-com:vml'

# Grid widths in twips, then each row: (columns skipped before, cells, columns skipped after).
TABLES = [
    ([2000, 2000, 2000], [(0, ['A1', 'A2', 'A3'], 0), (1, ['B2', 'B3'], 0), (0, ['C1', 'C2'], 1)]),
    ([1000, 1500, 2000, 1500], [(0, ['D1', 'D2', 'D3', 'D4'], 0), (2, ['E3'], 1), (1, ['F2', 'F3', 'F4'], 0)]),
]
LINES = [
    # holder, x1, y1, x2, y2 (pt), colour, weight (pt)
    ('LineDownHolder', 0, 0, 144, 36, 'FF0000', 2),
    ('LineUpHolder', 36, 72, 180, 18, '0000FF', 1.5),
]


def para(text):
    return f'<w:p><w:r><w:t>{text}</w:t></w:r></w:p>'


def table(grid, rows):
    out = ['<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/>' + borders() + '</w:tblPr><w:tblGrid>']
    out += [f'<w:gridCol w:w="{w}"/>' for w in grid]
    out.append('</w:tblGrid>')
    for before, cells, after in rows:
        out.append('<w:tr>')
        if before or after:
            out.append('<w:trPr>')
            if before:
                out.append(f'<w:gridBefore w:val="{before}"/>')
            if after:
                out.append(f'<w:gridAfter w:val="{after}"/>')
            if before:
                out.append(f'<w:wBefore w:w="{sum(grid[:before])}" w:type="dxa"/>')
            if after:
                out.append(f'<w:wAfter w:w="{sum(grid[len(grid) - after:])}" w:type="dxa"/>')
            out.append('</w:trPr>')
        for i, text in enumerate(cells):
            out.append(f'<w:tc><w:tcPr><w:tcW w:w="{grid[before + i]}" w:type="dxa"/></w:tcPr>{para(text)}</w:tc>')
        out.append('</w:tr>')
    out.append('</w:tbl>')
    return ''.join(out)


def line(holder, x1, y1, x2, y2, colour, weight):
    return (f'<w:p><w:r><w:pict><v:line id="{holder[:-6]}" from="{x1}pt,{y1}pt" to="{x2}pt,{y2}pt" '
            f'strokecolor="#{colour}" strokeweight="{weight}pt" style="position:absolute;z-index:5"/></w:pict></w:r>'
            f'<w:r><w:t>{holder}</w:t></w:r></w:p>')


def main():
    body = para('Tables that skip columns.')
    for grid, rows in TABLES:
        body += table(grid, rows) + para('After the table.')
    body += ''.join(line(*each) for each in LINES)
    parts = {**first_parts(), 'word/document.xml': document(body, xmlns=f' xmlns:v="{V}"')}
    write_package('rows-lines.docx', parts)
    with open('rows-lines.txt', 'w', newline='\n') as f:
        for grid, rows in TABLES:
            for before, cells, after in rows:
                for i, text in enumerate(cells):
                    f.write(f'cell {text} {before} {after} {sum(grid[:before + i])}\n')
        for holder, x1, y1, x2, y2, colour, weight in LINES:
            f.write(f'line {holder} {x1:g} {y1:g} {x2:g} {y2:g} {colour} {weight:g}\n')


if __name__ == '__main__':
    main()
