#!/usr/bin/python3
"""Re-makes the hand-written HTML pages of the reader's tests of what a page holds beyond its text:
its subject (under "subject", or only under "classification") and category as meta data, tables
of fixed layout (by a style sheet rule or the table's own style) beside ones laid out by their
contents, rows kept on one page, and cells whose text runs from the top down or the bottom up,
under the current and the older names of writing-mode. Beside each page, the values the script
put in (NAME.expected.txt), listed as Tests/data/html-writer/make_held.py lists its DOCX files.

held-page-one.html  a style sheet's rules; "subject" and a different "classification" (the
                    subject wins)
held-page-two.html  the elements' own styles; only "classification"

NAME.expected.txt lines:
  title|subject|category: TEXT
  table FIRSTCELL fixed|auto         each table by its first cell's text, its layout
  row FIRSTCELL kept|free            each row by its first cell's text, kept on one page or not
  cell TEXT btLr|tbRl|lrTb           each cell by its text, its text direction

Usage: make_held_pages.py   (writes beside itself)
"""
import html
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# writing-mode values by the direction the model keeps.
DIRECTIONS = {'vertical-rl': 'tbRl', 'tb-rl': 'tbRl', 'sideways-lr': 'btLr', 'horizontal-tb': 'lrTb', None: 'lrTb'}

# Per page: its head's meta data, whether its styles are rules of a style sheet, and its tables:
# (fixed layout, rows: (kept, cells: (text, writing-mode)))
PAGES = {
    'held-page-one': {
        'title': 'Harbour Tides',
        'meta': [('subject', 'Moorings at dawn'), ('classification', 'Another subject'), ('category', 'Surveys')],
        'sheet': True,
        'tables': [(True, [(True, [('KeptDown', 'vertical-rl'), ('OldDown', 'tb-rl'), ('Plain', None)]),
                           (False, [('FreeRow', 'sideways-lr'), ('Across', 'horizontal-tb')])]),
                   (False, [(True, [('AutoKept', None), ('AutoUp', 'sideways-lr')])])],
    },
    'held-page-two': {
        'title': 'Orchard Book',
        'meta': [('classification', 'Pears and plums'), ('category', 'Ledgers')],
        'sheet': False,
        'tables': [(False, [(False, [('LooseFirst', None), ('LooseUp', 'sideways-lr')]),
                            (True, [('HeldSecond', 'tb-rl'), ('HeldFlat', None)])]),
                   (True, [(True, [('FixedKept', 'vertical-rl'), ('FixedUp', 'sideways-lr')]),
                           (False, [('FixedFree', None), ('FixedDown', 'vertical-rl')])])],
    },
}

# The rules of a page with a style sheet: one class per value.
SHEET = """<style type="text/css">
table.fixed { table-layout: fixed }
table.auto { table-layout: auto }
tr.kept { page-break-inside: avoid }
.down { writing-mode: vertical-rl }
.olddown { writing-mode: tb-rl }
.up { writing-mode: sideways-lr }
.across { writing-mode: horizontal-tb }
</style>"""
CLASSES = {'vertical-rl': 'down', 'tb-rl': 'olddown', 'sideways-lr': 'up', 'horizontal-tb': 'across'}


def page(spec):
    sheet = spec['sheet']
    out = ['<!DOCTYPE html>', '<html><head><meta charset="utf-8">',
           f'<title>{html.escape(spec["title"])}</title>']
    out += [f'<meta name="{n}" content="{html.escape(v)}">' for n, v in spec['meta']]
    if sheet:
        out.append(SHEET)
    out.append('</head><body><p>Opening words</p>')
    for fixed, rows in spec['tables']:
        layout = 'fixed' if fixed else 'auto'
        out.append(f'<table class="{layout}" border="1">' if sheet
                   else f'<table border="1" style="border-collapse: collapse; table-layout: {layout}">')
        for kept, cells in rows:
            tr = ('<tr class="kept">' if sheet else '<tr style="page-break-inside: avoid">') if kept else '<tr>'
            tds = ''
            for text, mode in cells:
                if mode is None:
                    tds += f'<td>{text}</td>'
                elif sheet:
                    tds += f'<td class="{CLASSES[mode]}">{text}</td>'
                else:
                    tds += f'<td style="width: 90pt; writing-mode: {mode}">{text}</td>'
            out.append(tr + tds + '</tr>')
        out.append('</table><p>Between</p>')
    out.append('</body></html>')
    return '\n'.join(out) + '\n'


def expected(spec):
    meta = dict(spec['meta'])
    lines = [f'title: {spec["title"]}', f'subject: {meta.get("subject", meta.get("classification"))}',
             f'category: {meta["category"]}']
    for fixed, rows in spec['tables']:
        lines.append(f'table {rows[0][1][0][0]} {"fixed" if fixed else "auto"}')
        lines += [f'row {cells[0][0]} {"kept" if kept else "free"}' for kept, cells in rows]
    for _, rows in spec['tables']:
        for _, cells in rows:
            lines += [f'cell {t} {DIRECTIONS[m]}' for t, m in cells]
    return lines


def main():
    for name, spec in PAGES.items():
        with open(os.path.join(HERE, name + '.html'), 'w', encoding='utf-8') as f:
            f.write(page(spec))
        with open(os.path.join(HERE, name + '.expected.txt'), 'w', encoding='utf-8') as f:
            f.write('\n'.join(expected(spec)) + '\n')


if __name__ == '__main__':
    main()
