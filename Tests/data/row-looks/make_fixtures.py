#!/usr/bin/python3
"""Makes the fixtures of Tests/KDN/layout/test_KDNTrackedRowLooks.cpp (run from any folder): tables
whose rows are inserted or deleted whole as tracked changes, with their changes shown, Liberation
Serif 12 pt on letter pages. With --reference also <name>.looks, how LibreOffice's PDF of each
draws its words (below). "make_fixtures.py --looks FILE.pdf" prints the looks of any PDF.

The looks of a PDF: each word of pdftotext -bbox, and the page as pdftoppm draws it at 144 ppi; a
pixel row of the word's box that is dark (luminance under 170) over nine tenths of the word's width
is a line: in the middle of the box the word is "struck", in its lowest fifth or just below
"underlined", else "plain"; "coloured" when its dark pixels are mostly of a colour (not grey). One
line a word: "WORD LOOK COLOUR".

rows.docx: a table of a kept row ("KeptA", "KeptB"); a row inserted whole whose text is not marked
("AddedA", "AddedB"), one deleted whole whose text is not marked ("GoneA", "GoneB", by another
author); then the rows a word processor writes, their text marked with the row: inserted ("NewA",
"NewB") and deleted ("OldA", "OldB").
nested_rows.docx: a row deleted whole whose first cell holds a table of one kept row ("InnerGone"),
and "OuterGone" beside it; a row inserted whole holding "RowNew" and a word deleted on its own
("OwnStruck"); a kept row "StaysA", "StaysB"; then a row inserted whole with its text marked
("MarkedNew") and one deleted ("MarkedOld").

LibreOffice draws the changes of the rows whose text is marked (underlined or struck, in the author's
colour) and neither of the rows whose text is not: it drops those rows' changes on reading (its DOCX
save of them has none), where accepting the changes takes the deleted rows away and rejecting them
the inserted ones. Their words are meant to look as the marked rows' of their kind do.
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import add_parts, document, first_parts, write_package  # noqa: E402

DATE = '2021-03-04T05:06:00Z'
ids = iter(range(1, 1000))
STYLES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles '
          'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:docDefaults><w:rPrDefault>'
          '<w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/><w:sz w:val="24"/></w:rPr>'
          '</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
          '</w:pPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal">'
          '<w:name w:val="Normal"/></w:style></w:styles>')


def run(text, kind=None, author='Ann'):
    if kind == 'del':
        return (f'<w:del w:id="{next(ids)}" w:author="{author}" w:date="{DATE}"><w:r><w:delText>{text}'
                '</w:delText></w:r></w:del>')
    r = f'<w:r><w:t>{text}</w:t></w:r>'
    return f'<w:ins w:id="{next(ids)}" w:author="{author}" w:date="{DATE}">{r}</w:ins>' if kind == 'ins' else r


def para(*runs):
    return f'<w:p>{"".join(runs)}</w:p>'


def cell(content):
    return f'<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr>{content}</w:tc>'


def row(cells, kind=None, author='Ann'):
    pr = f'<w:trPr><w:{kind} w:id="{next(ids)}" w:author="{author}" w:date="{DATE}"/></w:trPr>' if kind else ''
    return f'<w:tr>{pr}{"".join(cells)}</w:tr>'


def table(rows, cols=2):
    grid = ''.join('<w:gridCol w:w="3000"/>' for _ in range(cols))
    return (f'<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>'
            f'{"".join(rows)}</w:tbl>')


def save(name, body):
    parts = first_parts()
    parts['word/document.xml'] = document(body)
    add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES)])
    write_package(os.path.join(HERE, name), parts)


def texts(a, b, kind=None, author='Ann'):
    return [cell(para(run(a, kind, author))), cell(para(run(b, kind, author)))]


def rows():
    body = (para(run('Before')) +
            table([row(texts('KeptA', 'KeptB')),
                   row(texts('AddedA', 'AddedB'), 'ins'),
                   row(texts('GoneA', 'GoneB'), 'del', 'Ben'),
                   row(texts('NewA', 'NewB', 'ins'), 'ins'),
                   row(texts('OldA', 'OldB', 'del'), 'del')]) +
            para(run('After')))
    save('rows.docx', body)


def nested_rows():
    inner = table([row([cell(para(run('InnerGone')))])], cols=1)
    body = (para(run('Before')) +
            table([row([cell(inner + para()), cell(para(run('OuterGone')))], 'del'),
                   row([cell(para(run('RowNew'))), cell(para(run('OwnStruck', 'del')))], 'ins'),
                   row([cell(para(run('StaysA'))), cell(para(run('StaysB')))]),
                   row([cell(para(run('MarkedNew', 'ins'))), cell(para())], 'ins'),
                   row([cell(para(run('MarkedOld', 'del'))), cell(para())], 'del')]) +
            para(run('After')))
    save('nested_rows.docx', body)


def looks(pdf):
    """The looks of the words of a PDF (see above), one line each."""
    words = subprocess.run(['pdftotext', '-bbox', pdf, '-'], check=True, capture_output=True, text=True).stdout
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        page, image = 0, None
        for line in words.splitlines():
            line = line.strip()
            if line.startswith('<page '):
                page += 1
                subprocess.run(['pdftoppm', '-r', '144', '-f', str(page), '-l', str(page), '-singlefile', pdf,
                                os.path.join(tmp, 'p')], check=True)
                image = read_ppm(os.path.join(tmp, 'p.ppm'))
            elif line.startswith('<word ') and image:
                attrs = dict(re.findall(r'(\w+)="([^"]*)"', line[:line.index('>')]))
                word = line[line.index('>') + 1:line.rindex('</word>')]
                box = [float(attrs[k]) * 2 for k in ('xMin', 'yMin', 'xMax', 'yMax')]
                out.append(f'{word} {look(image, box)}')
    return out


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = data.split(maxsplit=4)  # P6 width height maxval pixels
    width, height = int(fields[1]), int(fields[2])
    pixels = data[len(data) - width * height * 3:]
    return width, height, pixels


def look(image, box):
    width, height, pixels = image
    x0, y0, x1, y1 = (int(round(v)) for v in box)
    x1, y1 = min(x1, width), min(y1, height)
    h = y1 - y0

    def rgb(x, y):
        i = (y * width + x) * 3
        return pixels[i], pixels[i + 1], pixels[i + 2]

    def dark(p):
        return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2] < 170

    def is_line(y):
        if y < 0 or y >= height or x1 <= x0:
            return False
        return sum(dark(rgb(x, y)) for x in range(x0, x1)) >= 0.9 * (x1 - x0)

    kind = 'plain'
    if any(is_line(y) for y in range(y0 + int(0.3 * h), y0 + int(0.7 * h))):
        kind = 'struck'
    elif any(is_line(y) for y in range(y0 + int(0.8 * h), y1 + int(0.2 * h))):
        kind = 'underlined'
    darks = [rgb(x, y) for y in range(y0, y1) for x in range(x0, x1) if dark(rgb(x, y))]
    coloured = sum(max(p) - min(p) > 60 for p in darks) > len(darks) / 2 if darks else False
    return kind + (' coloured' if coloured else ' black')


def reference(name):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(['soffice', f'-env:UserInstallation=file://{tmp}/lo', '--headless', '--norestore',
                        '--convert-to', 'pdf', '--outdir', tmp, os.path.join(HERE, name)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        lines = looks(os.path.join(tmp, os.path.splitext(name)[0] + '.pdf'))
    with open(os.path.join(HERE, os.path.splitext(name)[0] + '.looks'), 'w') as f:
        f.write(''.join(line + '\n' for line in lines))


def main():
    if '--looks' in sys.argv:
        print('\n'.join(looks(sys.argv[sys.argv.index('--looks') + 1])))
        return
    rows()
    nested_rows()
    if '--reference' in sys.argv:
        for name in ('rows.docx', 'nested_rows.docx'):
            reference(name)


if __name__ == '__main__':
    main()
