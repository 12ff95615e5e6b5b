#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of run, table and document
properties: small DOCX documents, each converted to a .doc by LibreOffice (its default Word 97-2003
filter), and beside each .doc LibreOffice's reading of it (NAME.lo.txt, from LibreOffice's DOCX of
the .doc, listed as below).

scripts.doc    "cm" with "-1" raised, "D" "2" "O" with the 2 lowered, "13" raised before "C-NMR"
forms.doc      a fill-in form: editing restricted to form fields, enforced
readonly.doc   editing restricted to reading, enforced
comments.doc   editing restricted to comments, enforced
tracked.doc    changes tracked as they are made (and nothing protected)
rows.doc       a table of fixed layout whose first row may not break across pages

NAME.lo.txt lines:
  vertAlign TEXT: superscript|subscript   each raised or lowered run, in order
  protection: EDIT                        the document's protection, when enforced
  trackRevisions                          changes are tracked
  tblLayout: fixed                        a table's fixed layout
  cantSplit ROW                           a row (from 1) kept on one page

Usage: make_props.py   (writes beside itself; needs LibreOffice headless)
"""
import os
import re
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import W, add_parts, borders, document, first_parts  # noqa: E402
from office_fixture import LibreOffice  # noqa: E402


def run(text, rpr=''):
    return f'<w:r><w:rPr>{rpr}</w:rPr><w:t xml:space="preserve">{text}</w:t></w:r>'


def para(text):
    return f'<w:p>{run(text)}</w:p>'


def scripts():
    sup, sub = '<w:vertAlign w:val="superscript"/>', '<w:vertAlign w:val="subscript"/>'
    return ('<w:p>' + run('Wave number 100 cm') + run('-1', sup) + run(' in ') + run('D') + run('2', sub)
            + run('O by ') + run('13', sup) + run('C-NMR') + '</w:p>')


def rows():
    grid = [2880, 2880]
    cells = lambda r: ''.join(f'<w:tc><w:tcPr><w:tcW w:w="{g}" w:type="dxa"/></w:tcPr>{para(f"R{r}C{c}")}</w:tc>'
                              for c, g in enumerate(grid))
    return (para('Before the table') + f'<w:tbl><w:tblPr><w:tblW w:w="5760" w:type="dxa"/>{borders()}'
            '<w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid>' + ''.join(f'<w:gridCol w:w="{g}"/>' for g in grid)
            + '</w:tblGrid>' + f'<w:tr><w:trPr><w:cantSplit/></w:trPr>{cells(1)}</w:tr><w:tr>{cells(2)}</w:tr></w:tbl>'
            + para('After the table'))


# Each kind: its body and the settings part's elements.
KINDS = {
    'scripts': (scripts(), ''),
    'forms': (para('Name of the applicant'), '<w:documentProtection w:edit="forms" w:enforcement="1"/>'),
    'readonly': (para('Read but do not change'), '<w:documentProtection w:edit="readOnly" w:enforcement="1"/>'),
    'comments': (para('Comment but do not change'), '<w:documentProtection w:edit="comments" w:enforcement="1"/>'),
    'tracked': (para('Every change is tracked'), '<w:trackRevisions/>'),
    'rows': (rows(), ''),
}


def package(kind):
    body, settings = KINDS[kind]
    parts = first_parts()
    parts['word/document.xml'] = document(body)
    return add_parts(parts, [('rIdSet', 'settings', 'settings.xml', 'settings',
                              f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:settings xmlns:w="{W}">'
                              f'{settings}</w:settings>')])


def listing(path):
    with zipfile.ZipFile(path) as z:
        doc = z.read('word/document.xml').decode('utf-8')
        settings = z.read('word/settings.xml').decode('utf-8') if 'word/settings.xml' in z.namelist() else ''
    lines = []
    for r in re.findall(r'<w:r>.*?</w:r>|<w:r .*?</w:r>', doc, flags=re.S):
        v = re.search(r'<w:vertAlign w:val="(superscript|subscript)"', r)
        if v:
            lines.append(f'vertAlign {"".join(re.findall(r"<w:t(?: [^>]*)?>([^<]*)</w:t>", r))}: {v.group(1)}')
    p = re.search(r'<w:documentProtection [^>]*', settings)
    if p and re.search(r'w:enforcement="(1|true|on)"', p.group(0)):
        lines.append('protection: ' + re.search(r'w:edit="(\w+)"', p.group(0)).group(1))
    if re.search(r'<w:trackRevisions(/>| w:val="(1|true|on)")', settings):
        lines.append('trackRevisions')
    for t in re.findall(r'<w:tblLayout w:type="(\w+)"', doc):
        lines.append(f'tblLayout: {t}')
    for n, tr in enumerate(re.findall(r'<w:tr[ >].*?</w:tr>', doc, flags=re.S), 1):
        if re.search(r'<w:cantSplit(/>| w:val="(1|true|on)")', tr):
            lines.append(f'cantSplit {n}')
    return '\n'.join(lines) + '\n'


def main():
    with LibreOffice() as lo:
        for kind in KINDS:
            doc = lo.convert_package(package(kind), kind, 'doc:MS Word 97', HERE)
            with open(os.path.join(HERE, kind + '.lo.txt'), 'w') as f:
                f.write(listing(lo.convert(doc, 'docx', lo.path('lo'))))


if __name__ == '__main__':
    main()
