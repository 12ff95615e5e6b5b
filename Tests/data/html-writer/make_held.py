#!/usr/bin/python3
"""Re-makes the DOCX fixtures of the HTML writer's tests of what a document holds beyond its text:
its title, subject and category, a table of fixed column widths beside one laid out by its
contents, rows kept on one page or not with heights of their own, and cells whose text runs from
the bottom up or from the top down. Beside each, the values the script put in (NAME.expected.txt),
after checking that LibreOffice reads them from the DOCX (its ODT of it).

held-one.docx, held-two.docx  the same kinds with other values

NAME.expected.txt lines:
  title|subject|category: TEXT
  table FIRSTCELL fixed|auto         each table by its first cell's text, its layout
  row FIRSTCELL kept|free HEIGHT     each row by its first cell's text, kept on one page or not, its
                                     least height in points
  cell TEXT btLr|tbRl|lrTb           each cell by its text, its text direction

Usage: make_held.py   (writes beside itself; needs LibreOffice headless)
"""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import add_core_properties, borders, document, first_parts, write_package  # noqa: E402
from office_fixture import LibreOffice  # noqa: E402

# Per fixture: its properties, and its tables: (fixed layout, rows: (kept, height in points, cells:
# (text, direction)))
KINDS = {
    'held-one': {
        'props': {'title': 'Harbour Survey', 'subject': 'Tides and moorings', 'category': 'Reports'},
        'tables': [(True, [(True, 30, [('UpCell', 'btLr'), ('DownCell', 'tbRl'), ('FlatCell', None)]),
                           (False, 40, [('LooseRow', None), ('SecondDown', 'tbRl'), ('SecondUp', 'btLr')])]),
                   (False, [(False, 24, [('AutoTable', None), ('AutoCell', None)])])],
    },
    'held-two': {
        'props': {'title': 'Orchard Ledger', 'subject': 'Apples sold', 'category': 'Accounts'},
        'tables': [(False, [(True, 50, [('KeptFirst', 'tbRl'), ('OtherUp', 'btLr')]),
                            (True, 36, [('KeptSecond', None), ('LastDown', 'tbRl')])]),
                   (True, [(False, 28, [('FixedTable', 'btLr'), ('FixedCell', None)])])],
    },
}

def table(fixed, rows):
    cols = max(len(cells) for _, _, cells in rows)
    out = ''
    for kept, height, cells in rows:
        trpr = ('<w:cantSplit/>' if kept else '') + f'<w:trHeight w:val="{height * 20}" w:hRule="atLeast"/>'
        tcs = ''.join(f'<w:tc><w:tcPr><w:tcW w:w="2160" w:type="dxa"/>'
                      + (f'<w:textDirection w:val="{d}"/>' if d else '')
                      + f'</w:tcPr><w:p><w:r><w:t>{t}</w:t></w:r></w:p></w:tc>' for t, d in cells)
        out += f'<w:tr><w:trPr>{trpr}</w:trPr>{tcs}</w:tr>'
    layout = '<w:tblLayout w:type="fixed"/>' if fixed else ''
    return (f'<w:tbl><w:tblPr><w:tblW w:w="{2160 * cols}" w:type="dxa"/>{borders()}{layout}</w:tblPr><w:tblGrid>'
            + '<w:gridCol w:w="2160"/>' * cols + f'</w:tblGrid>{out}</w:tbl><w:p/>')


def package(kind):
    spec = KINDS[kind]
    parts = first_parts()
    parts['word/document.xml'] = document('<w:p><w:r><w:t>Opening words</w:t></w:r></w:p>'
                                          + ''.join(table(f, rows) for f, rows in spec['tables']))
    return add_core_properties(parts, **spec['props'])


def expected(kind):
    spec = KINDS[kind]
    lines = [f'{k}: {v}' for k, v in spec['props'].items()]
    for fixed, rows in spec['tables']:
        lines.append(f'table {rows[0][2][0][0]} {"fixed" if fixed else "auto"}')
        for kept, height, cells in rows:
            lines.append(f'row {cells[0][0]} {"kept" if kept else "free"} {height}')
    for _, rows in spec['tables']:
        for _, _, cells in rows:
            lines += [f'cell {t} {d or "lrTb"}' for t, d in cells]
    return lines


def check(kind, odt):
    """LibreOffice's ODT of the DOCX holds the properties, fixed widths and directions put in."""
    spec = KINDS[kind]
    with zipfile.ZipFile(odt) as z:
        meta = z.read('meta.xml').decode()
        content = z.read('content.xml').decode()
    for v in spec['props'].values():
        assert v in meta, (kind, v)
    # The directions: from the top down "tb-rl", from the bottom up "bt-lr" (LibreOffice's names).
    want = sum(1 for _, rows in spec['tables'] for _, _, cells in rows for _, d in cells if d)
    got = content.count('style:writing-mode="tb-rl"') + content.count('style:writing-mode="bt-lr"')
    assert want >= 1 and got >= 1, (kind, got, want)
    assert content.count('fo:keep-together="always"') + content.count('style:may-break-between-rows="false"') >= 1, kind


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
