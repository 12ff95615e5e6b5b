#!/usr/bin/python3
"""Re-makes the DOCX fixtures of the HTML writer's tests of where tables stand: floating tables
placed from the margin, from the page's edge or on the right, with the room the text keeps from
them, and tables whose rows stand otherwise across the text than their table. Beside each, what a
page can say of them (NAME.expected.txt), after checking that LibreOffice reads the floating tables
from the DOCX (its ODT of it holds each in a frame of its own).

placed-one.docx, placed-two.docx  the same kinds with other values

NAME.expected.txt lines:
  float FIRSTCELL left|right X Y SIDE BELOW   each floating table by its first cell's text: the side
                                              it floats to, its left edge from the left margin (0
                                              on the right), how far below the text before it, the
                                              room the text beside it keeps (on the text's side)
                                              and below it, all in points
  row FIRSTCELL left|center|right             each row of the other tables by its first cell's
                                              text: where it stands across the text

A page cannot say the room on a floating table's own side, nor a place below the page's or the
margin's top: the fixtures' tables stand below the text before them, and their room on their own
side is not listed.

Usage: make_placed.py   (writes beside itself; needs LibreOffice headless)
"""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import borders, document, first_parts, write_package  # noqa: E402
from office_fixture import LibreOffice  # noqa: E402

LEFT_MARGIN = 72  # points, the fixtures' page (docx_fixture.PAGE)

# Per fixture, its tables in order. A floating table: ('float', first cell, anchor (margin or page),
# x or 'right' (points), y (points, below the text before), room left, room right, room below
# (points)). A table of rows: ('rows', the table's alignment, rows: (first cell, own alignment or
# None)).
KINDS = {
    'placed-one': [
        ('float', 'FloatMargin', 'margin', 72, 36, 9, 9, 7.2),
        ('rows', 'left', [('LeftFirst', None), ('CentredOwn', 'center'), ('LeftAgain', None)]),
    ],
    'placed-two': [
        ('float', 'FloatRight', 'margin', 'right', 18, 14.4, 0, 0),
        ('float', 'FloatPage', 'page', 144, 12, 0, 18, 3.6),
        ('rows', 'center', [('CentredFirst', None), ('RightOwn', 'right'), ('LeftOwn', 'left'),
                            ('CentredLast', None)]),
    ],
}


def tc(text):
    return f'<w:tc><w:tcPr><w:tcW w:w="2160" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>{text}</w:t></w:r></w:p></w:tc>'


def para(text):
    return f'<w:p><w:r><w:t>{text}</w:t></w:r></w:p>'


def tw(points):
    return round(points * 20)


def table(spec):
    grid = '<w:tblGrid><w:gridCol w:w="2160"/><w:gridCol w:w="2160"/></w:tblGrid>'
    if spec[0] == 'float':
        _, first, anchor, x, y, left, right, below = spec
        place = 'w:tblpXSpec="right"' if x == 'right' else f'w:tblpX="{tw(x)}"'
        ppr = (f'<w:tblpPr w:leftFromText="{tw(left)}" w:rightFromText="{tw(right)}" w:bottomFromText="{tw(below)}" '
               f'w:vertAnchor="text" w:horzAnchor="{anchor}" {place} w:tblpY="{tw(y)}"/>')
        return (para('Before' + first) + f'<w:tbl><w:tblPr>{ppr}<w:tblW w:w="4320" w:type="dxa"/>{borders()}'
                f'</w:tblPr>{grid}<w:tr>{tc(first)}{tc(first + "Next")}</w:tr></w:tbl>'
                + para('After' + first + ' ' + ' '.join(['words beside the table'] * 12)))
    _, align, rows = spec
    trs = ''.join('<w:tr>' + (f'<w:trPr><w:jc w:val="{own}"/></w:trPr>' if own else '') + tc(first)
                  + tc(first + 'Next') + '</w:tr>' for first, own in rows)
    return (para('Rows') + f'<w:tbl><w:tblPr><w:tblW w:w="4320" w:type="dxa"/><w:jc w:val="{align}"/>{borders()}'
            f'</w:tblPr>{grid}{trs}</w:tbl>' + para('AfterRows'))


def package(kind):
    parts = first_parts()
    parts['word/document.xml'] = document(''.join(table(t) for t in KINDS[kind]))
    return parts


def fmt(points):
    return f'{points:g}'


def expected(kind):
    lines = []
    for spec in KINDS[kind]:
        if spec[0] == 'float':
            _, first, anchor, x, y, left, right, below = spec
            if x == 'right':
                lines.append(f'float {first} right 0 {fmt(y)} {fmt(left)} {fmt(below)}')
            else:
                x = x - LEFT_MARGIN if anchor == 'page' else x
                lines.append(f'float {first} left {fmt(x)} {fmt(y)} {fmt(right)} {fmt(below)}')
        else:
            _, align, rows = spec
            lines += [f'row {first} {own or align}' for first, own in rows]
    return lines


def check(kind, odt):
    """LibreOffice's ODT of the DOCX holds each floating table in a frame of its own."""
    with zipfile.ZipFile(odt) as z:
        content = z.read('content.xml').decode()
    floats = [spec[1] for spec in KINDS[kind] if spec[0] == 'float']
    for first in floats:
        at = content.find('>' + first + '<')
        frame = content.rfind('<draw:frame', 0, at)
        assert at > 0 and frame > 0 and content.find('</draw:frame>', frame) > at, (kind, first)


def main():
    with LibreOffice() as lo:
        for kind in KINDS:
            path = os.path.join(HERE, kind + '.docx')
            write_package(path, package(kind))
            check(kind, lo.convert(path, 'odt'))
            with open(os.path.join(HERE, kind + '.expected.txt'), 'w', encoding='utf-8') as f:
                f.write('\n'.join(expected(kind)) + '\n')


if __name__ == '__main__':
    main()
