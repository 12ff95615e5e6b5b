#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of what a file holds beyond its
text: two small DOCX documents, each converted to a .doc by LibreOffice (its default Word 97-2003
filter), and beside each .doc the values the script put in (NAME.expected.txt), after checking that
LibreOffice reads them back from the .doc (its DOCX of the .doc).

Each holds: a title, subject, author and keywords; two sections, each with its own page-number
format, restarting its numbers or going on; column breaks, one inside a paragraph and one at the
beginning of a paragraph; and mirror margins or not
(LibreOffice's filter does not write them: the script sets the bit of the .doc's document
properties itself, and LibreOffice's reading of the .doc shows mirrored pages).

NAME.expected.txt lines:
  property title|subject|author|keywords: TEXT
  section N format FMT restart yes|no start N      (FMT as w:pgNumType's w:fmt)
  paragraph: TEXT   the body's paragraphs in order, "[col]" where a column break stands, as
                    LibreOffice reads them from the .doc (a column break the filter writes ends
                    its paragraph there: the paragraph before a break is one of its own)
  mirror yes|no

Usage: make_held.py   (writes beside itself; needs LibreOffice headless and python3-olefile)
"""
import os
import re
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import W, add_core_properties, add_parts, document, first_parts  # noqa: E402
from office_fixture import LibreOffice, WordFile  # noqa: E402

PAGE = ('<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1800" '
        'w:header="720" w:footer="720" w:gutter="0"/><w:cols w:num="2" w:space="720"/>')

KINDS = {
    'one': {
        'props': {'title': 'Harbour Survey', 'subject': 'Tides and moorings', 'author': 'Ada Quill',
                  'keywords': 'harbour, tide'},
        # per section: format, restart start (None: goes on), paragraphs ("|" a column break)
        'sections': [('lowerRoman', 1, ['First words|Second column words', '|BreakFirst', 'AfterBreak']),
                     ('upperLetter', 7, ['SecondBefore|SecondAfter', 'Closing words'])],
        'mirror': True,
    },
    'two': {
        'props': {'title': 'Orchard Ledger', 'subject': 'Apples sold', 'author': 'Ben Rowan',
                  'keywords': 'orchard, ledger'},
        'sections': [('upperRoman', 3, ['Opening words', '|LeadingBreak', 'Next paragraph']),
                     ('decimal', None, ['Left side|Right side', '|OpensColumn'])],
        'mirror': False,
    },
}


def runs(text):
    out = []
    for i, piece in enumerate(text.split('|')):
        if i:
            out.append('<w:r><w:br w:type="column"/></w:r>')
        if piece:
            out.append(f'<w:r><w:t xml:space="preserve">{piece}</w:t></w:r>')
    return ''.join(out)


def package(kind):
    spec = KINDS[kind]
    parts = first_parts()
    body = ''
    for i, (fmt, start, paras) in enumerate(spec['sections']):
        pg = f'<w:pgNumType w:fmt="{fmt}"' + (f' w:start="{start}"' if start is not None else '') + '/>'
        sect = f'<w:sectPr><w:type w:val="nextPage"/>{PAGE}{pg}</w:sectPr>'
        for j, text in enumerate(paras):
            last = j + 1 == len(paras)
            ppr = f'<w:pPr>{sect}</w:pPr>' if last and i + 1 < len(spec['sections']) else ''
            body += f'<w:p>{ppr}{runs(text)}</w:p>'
        if i + 1 == len(spec['sections']):
            body += sect
    parts['word/document.xml'] = document(body, '')
    mirror = '<w:mirrorMargins/>' if spec['mirror'] else ''
    p = spec['props']
    add_core_properties(parts, title=p['title'], subject=p['subject'], creator=p['author'],
                        keywords=p['keywords'])
    return add_parts(parts, [('rId2', 'settings', 'settings.xml', 'settings',
                              f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                              f'<w:settings xmlns:w="{W}">{mirror}</w:settings>')])


def read_paragraphs(docx_path):
    """The body's paragraphs of LibreOffice's package: their words, "[col]" for a column break."""
    with zipfile.ZipFile(docx_path) as z:
        doc = z.read('word/document.xml').decode()
    out = []
    for p in re.findall(r'<w:p[ >].*?</w:p>', doc[doc.index('<w:body>'):], re.S):
        words = ''.join(t if t else '[col]' for t in
                        (m.group(1) if m.group(1) is not None else '' for m in
                         re.finditer(r'<w:t(?: [^>]*)?>([^<]*)</w:t>|<w:br w:type="column" ?/>', p)))
        if words:
            out.append(words)
    return out


def expected(kind, paras):
    spec = KINDS[kind]
    lines = [f'property {k}: {v}' for k, v in spec['props'].items()]
    for n, (fmt, start, texts) in enumerate(spec['sections'], 1):
        lines.append(f'section {n} format {fmt} restart {"no" if start is None else "yes"} '
                     f'start {1 if start is None else start}')
    lines += [f'paragraph: {t}' for t in paras]
    lines.append(f'mirror {"yes" if spec["mirror"] else "no"}')
    return lines


def check(kind, docx_path):
    """LibreOffice's reading of the .doc holds what the script put in."""
    spec = KINDS[kind]
    with zipfile.ZipFile(docx_path) as z:
        core = z.read('docProps/core.xml').decode()
        doc = z.read('word/document.xml').decode()
    for k, v in spec['props'].items():
        # LibreOffice keeps keywords as a list: its package joins them by blanks.
        assert (v.replace(',', '') if k == 'keywords' else v) in core, (kind, v, core)
    fmts = re.findall(r'<w:pgNumType[^>]*/>', doc)
    assert len(fmts) == len(spec['sections']), (kind, fmts)
    for (fmt, start, _), got in zip(spec['sections'], fmts):
        assert f'w:fmt="{fmt}"' in got, (kind, got)
        assert (start is None) == ('w:start' not in got) and (start is None or f'w:start="{start}"' in got), \
            (kind, got)
    assert doc.count('w:type="column"') == sum(t.count('|') for s in spec['sections'] for t in s[2]), kind


def set_mirror(path):
    """Sets fMirrorMargins (byte 6, bit 0x20) of the document properties in the table stream."""
    with WordFile(path) as f:
        f.table[f.fib(31)[0] + 6] |= 0x20


def main():
    with LibreOffice() as lo:
        for kind in KINDS:
            doc = lo.convert_package(package(kind), kind, 'doc:MS Word 97', HERE)
            if KINDS[kind]['mirror']:
                set_mirror(doc)
            with zipfile.ZipFile(lo.convert(doc, 'odt', lo.path('odt'))) as z:
                mirrored = 'style:page-usage="mirrored"' in z.read('styles.xml').decode()
            assert mirrored == KINDS[kind]['mirror'], kind
            back = lo.convert(doc, 'docx:MS Word 2007 XML', lo.path('back'))
            check(kind, back)
            paras = read_paragraphs(back)
            # The words the script put in, in order, whatever paragraphs LibreOffice makes of them.
            assert ''.join(paras) == ''.join(t.replace('|', '[col]') for s in KINDS[kind]['sections'] for t in s[2]), \
                (kind, paras)
            with open(os.path.join(HERE, kind + '.expected.txt'), 'w', encoding='utf-8') as f:
                f.write('\n'.join(expected(kind, paras)) + '\n')


if __name__ == '__main__':
    main()
