#!/usr/bin/env python3
"""Prints the tables of a DOCX as python-docx reads them (the body's, then the first section's
default header's), in make_fixtures.py's form, each row followed by its own tracked change
(" +ins Author" or " +del Author"): read_rows.py FILE."""
import sys

import docx
from docx.oxml.ns import qn


def cell_text(tc):
    paras = []
    for p in tc.findall(qn('w:p')):
        text = ''.join(t.text or '' for t in p.iter(qn('w:t'), qn('w:delText')))
        if text:
            paras.append(text)
    merge = tc.find(qn('w:tcPr') + '/' + qn('w:vMerge'))
    lead = '' if merge is None else ('[' if merge.get(qn('w:val')) == 'restart' else '^')
    return lead + '/'.join(paras)


def show(table, out):
    out.append('table')
    for tr in table._tbl.findall(qn('w:tr')):
        line = '|'.join(cell_text(tc) for tc in tr.findall(qn('w:tc')))
        for kind in ('ins', 'del'):
            for change in tr.findall(qn('w:trPr') + '/' + qn('w:' + kind)):
                line += f' +{kind} {change.get(qn("w:author"))}'
        out.append(line)
    for tr in table.rows:
        for c in tr.cells:
            for inner in c.tables:
                show(inner, out)


lines = []
document = docx.Document(sys.argv[1])
for t in document.tables:
    show(t, lines)
lines.append('header')
for t in document.sections[0].header.tables:
    show(t, lines)
print('\n'.join(lines))
