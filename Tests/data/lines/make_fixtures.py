#!/usr/bin/env python3
"""Re-makes the documents of the line-direction tests (Tests/vcl/test_LineDirections.cpp) and the
ends LibreOffice draws their lines at.

Each file is a Letter page per line, every line 1 pt wide and black, placed from the page's top left
corner, with nothing else on its page:

vml.docx
    VML lines (v:line from= to=): going down to the right, going up to the right, and one written
    from its right end to its left going down (so drawn up to the right).
dml.docx
    DrawingML shapes of preset geometry "line" and "straightConnector1" in a box 200 x 100 pt at
    (100, 150) pt: plain (down to the right), flipped vertically (up to the right), flipped
    horizontally (up to the right), flipped both ways (down to the right), and one 150 x 60 pt
    at (200, 300) pt flipped vertically.

ends.txt
    one line per page, "FILE PAGE X1 Y1 X2 Y2" in points from the page's top left, the left end
    first: where LibreOffice's PDF of the file draws the line (its ink's box, the ends on the
    diagonal the ink runs along). The script stops when LibreOffice's ends are more than 1.5 pt off
    the ends the file asks for.

Usage: make_fixtures.py   (writes beside itself; needs soffice and pdftoppm)
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import EMU, PAGE, document, first_parts, write_package  # noqa: E402
from office_fixture import LibreOffice  # noqa: E402

V = ' xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"'
DML = (' xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"'
       ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
       ' xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"'
       ' xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"')
BREAK = '<w:p><w:r><w:br w:type="page"/></w:r></w:p>'

# (from, to) in points from the page's top left.
VML_LINES = [((100, 150), (300, 250)), ((100, 250), (300, 150)), ((300, 150), (100, 250))]
# (left, top, width, height, flipH, flipV, preset)
DML_LINES = [(100, 150, 200, 100, False, False, 'line'), (100, 150, 200, 100, False, True, 'line'),
             (100, 150, 200, 100, True, False, 'straightConnector1'), (100, 150, 200, 100, True, True, 'line'),
             (200, 300, 150, 60, False, True, 'line')]


def vml_line(n, start, end):
    style = 'position:absolute;mso-position-horizontal-relative:page;mso-position-vertical-relative:page;z-index:1'
    return (f'<w:p><w:r><w:pict><v:line id="line{n}" style="{style}" from="{start[0]}pt,{start[1]}pt" '
            f'to="{end[0]}pt,{end[1]}pt" strokecolor="black" strokeweight="1pt"/></w:pict></w:r></w:p>')


def dml_line(n, left, top, width, height, flip_h, flip_v, preset):
    flips = (' flipH="1"' if flip_h else '') + (' flipV="1"' if flip_v else '')
    return (f'<w:p><w:r><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" '
            f'relativeHeight="{n + 2}" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
            '<wp:simplePos x="0" y="0"/>'
            f'<wp:positionH relativeFrom="page"><wp:posOffset>{left * EMU}</wp:posOffset></wp:positionH>'
            f'<wp:positionV relativeFrom="page"><wp:posOffset>{top * EMU}</wp:posOffset></wp:positionV>'
            f'<wp:extent cx="{width * EMU}" cy="{height * EMU}"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
            f'<wp:wrapNone/><wp:docPr id="{n + 1}" name="Line {n + 1}"/><wp:cNvGraphicFramePr/>'
            '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
            f'<wps:wsp><wps:cNvCnPr/><wps:spPr><a:xfrm{flips}><a:off x="0" y="0"/>'
            f'<a:ext cx="{width * EMU}" cy="{height * EMU}"/></a:xfrm><a:prstGeom prst="{preset}"><a:avLst/>'
            '</a:prstGeom><a:ln w="12700"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr>'
            '<wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>')


def dml_ends(left, top, width, height, flip_h, flip_v, _):
    down = flip_h == flip_v
    return (left, top if down else top + height), (left + width, top + height if down else top)


def package(body, xmlns):
    parts = first_parts()
    parts['word/document.xml'] = document(body, f'<w:sectPr>{PAGE}</w:sectPr>', xmlns)
    return parts


def ink_ends(pgm):
    """The ends of the one line a page (a binary PGM at 72 dpi) shows, in points, left end first."""
    with open(pgm, 'rb') as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    dark = [(i % width, i // width) for i, v in enumerate(pixels[:width * height]) if v < 128]
    x0, x1 = min(p[0] for p in dark), max(p[0] for p in dark) + 1
    y0, y1 = min(p[1] for p in dark), max(p[1] for p in dark) + 1
    # Ink near the box's top left corner: the line runs down to the right.
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    top_left = sum(1 for x, y in dark if x < cx and y < cy)
    top_right = sum(1 for x, y in dark if x >= cx and y < cy)
    return ((x0, y0), (x1, y1)) if top_left >= top_right else ((x0, y1), (x1, y0))


def left_first(ends):
    a, b = ends
    return (a, b) if (a[0], a[1]) <= (b[0], b[1]) else (b, a)


def main():
    vml = package(BREAK.join(vml_line(n, s, e) for n, (s, e) in enumerate(VML_LINES)), V)
    dml = package(BREAK.join(dml_line(n, *line) for n, line in enumerate(DML_LINES)), DML)
    asked = {'vml.docx': [left_first(line) for line in VML_LINES],
             'dml.docx': [left_first(dml_ends(*line)) for line in DML_LINES]}
    for name, parts in (('vml.docx', vml), ('dml.docx', dml)):
        write_package(os.path.join(HERE, name), parts)
    rows = []
    with LibreOffice('pdftoppm') as lo:
        for name in ('vml.docx', 'dml.docx'):
            pdf = lo.convert(os.path.join(HERE, name), 'pdf')
            stem = lo.path(name.replace('.', '-'))
            subprocess.run(['pdftoppm', '-gray', '-r', '72', pdf, stem], check=True)
            pages = sorted(f for f in os.listdir(lo.tmp) if f.startswith(os.path.basename(stem)) and f.endswith('.pgm'))
            if len(pages) != len(asked[name]):
                sys.exit(f'{name}: LibreOffice made {len(pages)} pages')
            for page, (pgm, want) in enumerate(zip(pages, asked[name]), 1):
                got = left_first(ink_ends(lo.path(pgm)))
                off = max(abs(g - w) for gp, wp in zip(got, want) for g, w in zip(gp, wp))
                if off > 1.5:
                    sys.exit(f'{name} page {page}: LibreOffice draws {got}, the file asks for {want}')
                rows.append(f'{name} {page} {got[0][0]} {got[0][1]} {got[1][0]} {got[1][1]}')
    with open(os.path.join(HERE, 'ends.txt'), 'w') as f:
        f.write('# FILE PAGE X1 Y1 X2 Y2: the ends of the line of each page in LibreOffice\'s PDF, in points from\n'
                '# the top left, the left end first (made by make_fixtures.py)\n')
        f.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
