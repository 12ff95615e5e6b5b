#!/usr/bin/python3
"""Re-makes the table fixtures of Tests/KDN/formats/test_DocxTableStyles.cpp (run from any folder):

style_look.docx: two tables of 4 rows by 3 columns (100 pt columns, rows exactly 30 pt high) in a
table style whose conditional formats fill cells: header row dark blue with centred bold white
text, first column green, odd banded rows light blue, last row amber, the top left corner red; the
header row has a 3 pt black line below it. The
first table shows the header row, first column and last row with banded rows (look 04E0) and one
cell has a fill of its own (magenta); the second gives no look (the default 04A0: no last row).
style_look.tsv: the fill each cell must show, as the formats' precedence gives it (the cell's own
fill over corner cells over first/last row over first/last column over banded rows).

grid_before.docx: a table on a grid of three 100 pt columns whose second row skips the first grid
column (gridBefore 1) and whose third row leaves the last one empty (gridAfter 1)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import OD, RELS, W, first_parts, write_package  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

FILLS = {'header': '1F3864', 'first_col': '00B050', 'band1': 'D9E2F3', 'last_row': 'FFC000',
         'corner': 'C00000', 'own': 'FF00FF', 'none': 'FFFFFF'}


def shd(fill):
    return f'<w:shd w:val="clear" w:color="auto" w:fill="{fill}"/>'


STYLES = (
    f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
    '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Sans" w:hAnsi="Liberation Sans"/>'
    '<w:sz w:val="20"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" '
    'w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
    '<w:style w:type="table" w:styleId="Shaded"><w:name w:val="Shaded"/>'
    '<w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
    '<w:bottom w:val="single" w:sz="4" w:space="0" w:color="000000"/></w:tblBorders>'
    '<w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr>'
    f'<w:tblStylePr w:type="firstRow"><w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:b/><w:color w:val="FFFFFF"/>'
    f'</w:rPr><w:tblPr/><w:tcPr><w:tcBorders><w:bottom w:val="single" w:sz="24" w:space="0" w:color="000000"/>'
    f'</w:tcBorders>{shd(FILLS["header"])}</w:tcPr></w:tblStylePr>'
    f'<w:tblStylePr w:type="lastRow"><w:tblPr/><w:tcPr>{shd(FILLS["last_row"])}</w:tcPr></w:tblStylePr>'
    f'<w:tblStylePr w:type="firstCol"><w:tblPr/><w:tcPr>{shd(FILLS["first_col"])}</w:tcPr></w:tblStylePr>'
    f'<w:tblStylePr w:type="band1Horz"><w:tblPr/><w:tcPr>{shd(FILLS["band1"])}</w:tcPr></w:tblStylePr>'
    f'<w:tblStylePr w:type="nwCell"><w:tblPr/><w:tcPr>{shd(FILLS["corner"])}</w:tcPr></w:tblStylePr>'
    '</w:style></w:styles>')


def cell(text, width=2000, own_fill=None, span=None):
    pr = f'<w:tcW w:w="{width}" w:type="dxa"/>'
    if span:
        pr += f'<w:gridSpan w:val="{span}"/>'
    if own_fill:
        pr += shd(own_fill)
    return f'<w:tc><w:tcPr>{pr}</w:tcPr><w:p><w:r><w:t>{text}</w:t></w:r></w:p></w:tc>'


def row(cells, tr_pr=''):
    return f'<w:tr><w:trPr><w:trHeight w:val="600" w:hRule="exact"/>{tr_pr}</w:trPr>{"".join(cells)}</w:tr>'


def styled_table(look, name, own_fill_at=None):
    look_xml = f'<w:tblLook w:val="{look}"/>' if look else ''
    rows = []
    for r in range(4):
        rows.append(row([cell(f'{name}{r}{c}', own_fill=FILLS['own'] if (r, c) == own_fill_at else None)
                         for c in range(3)]))
    return (f'<w:tbl><w:tblPr><w:tblStyle w:val="Shaded"/><w:tblW w:w="6000" w:type="dxa"/>{look_xml}</w:tblPr>'
            '<w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>'
            + ''.join(rows) + '</w:tbl>')


def document(body):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}'
            '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')


def package(path, body):
    parts = first_parts()
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.wordprocessingml.styles+xml"/></Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}styles" Target="styles.xml"/></Relationships>')
    parts['word/styles.xml'] = STYLES
    parts['word/document.xml'] = document(body)
    write_package(path, parts)


def expected(look_rows, name, own_fill_at):
    """The fill of each cell: the highest format the look shows for it."""
    first_row, last_row, first_col, bands = look_rows
    lines = []
    for r in range(4):
        for c in range(3):
            fill = 'none'
            band = r - (1 if first_row else 0)
            if bands and band >= 0 and not (first_row and r == 0) and band % 2 == 0:
                fill = 'band1'
            if first_col and c == 0:
                fill = 'first_col'
            if first_row and r == 0:
                fill = 'header'
            if last_row and r == 3:
                fill = 'last_row'
            if first_row and first_col and r == 0 and c == 0:
                fill = 'corner'
            if (r, c) == own_fill_at:
                fill = 'own'
            lines.append(f'{name}{r}{c}\t{FILLS[fill]}')
    return lines


def main():
    gap = '<w:p><w:r><w:t>Between</w:t></w:r></w:p>'
    package(os.path.join(HERE, 'style_look.docx'),
            styled_table('04E0', 'T', (2, 2)) + gap + styled_table(None, 'D'))
    with open(os.path.join(HERE, 'style_look.tsv'), 'w') as f:
        f.write('\n'.join(expected((True, True, True, True), 'T', (2, 2)) +
                          expected((True, False, True, True), 'D', None)) + '\n')
    grid = ('<w:tbl><w:tblPr><w:tblW w:w="6000" w:type="dxa"/><w:tblBorders>'
            + ''.join(f'<w:{s} w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
                      for s in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
            + '</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/>'
            '<w:gridCol w:w="2000"/></w:tblGrid>'
            + row([cell('Alpha'), cell('Bravo'), cell('Charlie')])
            + row([cell('Delta'), cell('Echo')], '<w:gridBefore w:val="1"/><w:wBefore w:w="2000" w:type="dxa"/>')
            + row([cell('Foxtrot'), cell('Golf')], '<w:gridAfter w:val="1"/><w:wAfter w:w="2000" w:type="dxa"/>')
            + '</w:tbl><w:p/>')
    package(os.path.join(HERE, 'grid_before.docx'), grid)


if __name__ == '__main__':
    main()
