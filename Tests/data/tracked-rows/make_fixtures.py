#!/usr/bin/env python3
"""Makes the fixtures of the tracked table rows in Tests/KDN/docx/test_DocxTrackedRows.cpp (run from
this folder), and what accepting and rejecting every change leaves of their tables, as the author
meant it (<name>.accept.txt, <name>.reject.txt; read_rows.py's form: a line "table" before each
table's rows, nested tables after the table they stand in, a cell's paragraphs joined by "/", a
cell that starts a vertical merge marked "[", one that continues it "^"; then a line "header" and
the tables of the default header, a story of its own).

inserted_deleted.docx: a row inserted (its text too, as word processors mark it), a row deleted
with its text, a row deleted whose text is not marked, and a nested table with an inserted row.
merged_deleted.docx: a deleted first row whose cell starts a vertical merge over the two rows
below, the last of which is deleted too; and a table of one inserted row only.
Each has a table in its header with a tracked row: inserted in the first, deleted in the second.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import PAGE, R, W, XML, add_parts, document, first_parts, write_package  # noqa: E402

DATE = "2021-03-04T05:06:00Z"
ids = iter(range(1, 1000))


def mark(kind, author="Ann"):
    return f'<w:{kind} w:id="{next(ids)}" w:author="{author}" w:date="{DATE}"/>'


def run(text, kind=None):
    if kind == 'del':
        return f'<w:del w:id="{next(ids)}" w:author="Ann" w:date="{DATE}"><w:r><w:delText>{text}</w:delText></w:r></w:del>'
    r = f'<w:r><w:t>{text}</w:t></w:r>'
    return f'<w:ins w:id="{next(ids)}" w:author="Ann" w:date="{DATE}">{r}</w:ins>' if kind == 'ins' else r


def cell(content, merge=None):
    vmerge = {None: '', 'restart': '<w:vMerge w:val="restart"/>', 'continue': '<w:vMerge/>'}[merge]
    return f'<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/>{vmerge}</w:tcPr>{content}</w:tc>'


def para(text, kind=None):
    return f'<w:p>{run(text, kind) if text else ""}</w:p>'


def row(cells, kind=None, author="Ann"):
    pr = f'<w:trPr>{mark(kind, author)}</w:trPr>' if kind else ''
    return f'<w:tr>{pr}{"".join(cells)}</w:tr>'


def table(rows, cols=2):
    grid = ''.join('<w:gridCol w:w="3000"/>' for _ in range(cols))
    return (f'<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>'
            f'{"".join(rows)}</w:tbl>')


def texts(kind):
    return [cell(para(t, kind)) for t in ('A', 'B')]


def save(name, body, header):
    parts = first_parts()
    sect = f'<w:sectPr><w:headerReference w:type="default" r:id="rId1"/>{PAGE}</w:sectPr>'
    parts['word/document.xml'] = document(body, sect, f' xmlns:r="{R}"')
    add_parts(parts, [('rId1', 'header', 'header1.xml', 'header',
                       f'{XML}<w:hdr xmlns:w="{W}">{header}{para("HeaderAfter")}</w:hdr>')])
    write_package(name, parts)


def expect(name, accept, reject):
    for suffix, lines in (('accept', accept), ('reject', reject)):
        with open(f'{name}.{suffix}.txt', 'w', encoding='utf-8') as f:
            f.write(''.join(line + '\n' for line in lines))


def inserted_deleted():
    nested = table([row([cell(para('InnerKept'))]), row([cell(para('InnerNew', 'ins'))], 'ins', 'Ben')], cols=1)
    body = (para('Before') +
            table([row([cell(para('HeadA')), cell(para('HeadB'))]),
                   row([cell(para('NewA', 'ins')), cell(para('NewB', 'ins'))], 'ins'),
                   row([cell(para('OldA', 'del')), cell(para('OldB', 'del'))], 'del'),
                   row([cell(para('PlainA')), cell(para('PlainB'))], 'del', 'Ben'),
                   row([cell(para('TailA') + nested + para('')), cell(para('TailB'))])]) +
            para('After'))
    header = table([row([cell(para('HdrKept'))]), row([cell(para('HdrNew', 'ins'))], 'ins')], cols=1)
    save('inserted_deleted.docx', body, header)
    expect('inserted_deleted',
           ['table', 'HeadA|HeadB', 'NewA|NewB', 'TailA|TailB', 'table', 'InnerKept', 'InnerNew',
            'header', 'table', 'HdrKept', 'HdrNew'],
           ['table', 'HeadA|HeadB', 'OldA|OldB', 'PlainA|PlainB', 'TailA|TailB', 'table', 'InnerKept',
            'header', 'table', 'HdrKept'])


def merged_deleted():
    body = (para('Before') +
            table([row([cell(para('Merged'), 'restart'), cell(para('Gone', 'del'))], 'del'),
                   row([cell(para(''), 'continue'), cell(para('Second'))]),
                   row([cell(para(''), 'continue'), cell(para('Third'))], 'del'),
                   row([cell(para('LastA')), cell(para('LastB'))])]) +
            para('Between') +
            table([row([cell(para('WholeNewA', 'ins')), cell(para('WholeNewB', 'ins'))], 'ins')]) +
            para('After'))
    header = table([row([cell(para('HdrOld'))], 'del', 'Ben'), row([cell(para('HdrKept'))])], cols=1)
    save('merged_deleted.docx', body, header)
    expect('merged_deleted',
           ['table', '|Second', 'LastA|LastB', 'table', 'WholeNewA|WholeNewB', 'header', 'table', 'HdrKept'],
           ['table', '[Merged|Gone', '^|Second', '^|Third', 'LastA|LastB', 'header', 'table', 'HdrOld', 'HdrKept'])


inserted_deleted()
merged_deleted()
