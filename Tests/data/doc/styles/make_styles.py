#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of built-in styles: small DOCX
documents converted to .doc by LibreOffice (its default Word 97-2003 filter), whose built-in
styles' names are then given another language's names in the file's style sheet, in place (of the
same length), as a word processor of that language stores them: the styles keep their built-in
identifiers. Beside each .doc, LibreOffice's reading of it (NAME.styles.txt: each paragraph's text
and the name of its style, from LibreOffice's DOCX of the .doc).

headings.doc  paragraphs of "heading 1" and "heading 7" (named "Otsikko 1", "Otsikko 7") and
              "Normal" (named "Normaali")
captions.doc  paragraphs of "heading 2" and "heading 9" (named "Otsikko 2", "Otsikko 9"), "Normal"
              (named "Normál") and the custom style "Quote Block" (kept as it is)

Usage: make_styles.py   (writes beside itself; needs LibreOffice headless and python3-olefile)
"""
import os
import re
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import W, add_parts, document, first_parts  # noqa: E402
from office_fixture import LibreOffice, WordFile  # noqa: E402


def para(text, style):
    return f'<w:p><w:pPr><w:pStyle w:val="{style}"/></w:pPr><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def style(sid, name, extra=''):
    return (f'<w:style w:type="paragraph" w:styleId="{sid}"><w:name w:val="{name}"/><w:basedOn w:val="Normal"/>'
            f'<w:next w:val="Normal"/>{extra}</w:style>')


def heading(n):
    return style(f'Heading{n}', f'heading {n}', f'<w:pPr><w:keepNext/><w:outlineLvl w:val="{n - 1}"/></w:pPr>'
                 '<w:rPr><w:b/></w:rPr>')


# Each kind: its paragraphs (text, style id), its styles, and the names given in the .doc (the
# name LibreOffice writes -> the name the file gets, of the same length).
KINDS = {
    'headings': ([('First heading words', 'Heading1'), ('Seventh heading words', 'Heading7'),
                  ('Plain words', 'Normal')], heading(1) + heading(7),
                 {'heading 1': 'Otsikko 1', 'heading 7': 'Otsikko 7', 'Normal': 'Normál'}),
    'captions': ([('Second heading words', 'Heading2'), ('Ninth heading words', 'Heading9'),
                  ('Quoted words', 'QuoteBlock'), ('Plain words', 'Normal')],
                 heading(2) + heading(9)
                 + '<w:style w:type="paragraph" w:customStyle="1" w:styleId="QuoteBlock"><w:name w:val="Quote Block"/>'
                 '<w:basedOn w:val="Normal"/><w:pPr><w:ind w:left="720"/></w:pPr></w:style>',
                 {'heading 2': 'Otsikko 2', 'heading 9': 'Otsikko 9', 'Normal': 'Normál'}),
}


def package(kind):
    paras, styles, _ = KINDS[kind]
    parts = first_parts()
    parts['word/document.xml'] = document(''.join(para(t, s) for t, s in paras),
                                          '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr>')
    return add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
        '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
        f'{styles}</w:styles>'))])


def rename(path, names):
    """Gives the styles of the style sheet their names of another language, in place."""
    with WordFile(path) as f:
        table = f.table
        for was, now in names.items():
            assert len(was) == len(now), (was, now)
            old = struct.pack('<H', len(was)) + was.encode('utf-16-le') + b'\0\0'
            # Names are matched whole; LibreOffice writes built-in names in either case.
            at = -1
            for cand in (was, was[0].upper() + was[1:], was[0].lower() + was[1:]):
                old = struct.pack('<H', len(cand)) + cand.encode('utf-16-le') + b'\0\0'
                at = table.find(old)
                if at >= 0:
                    break
            if at < 0:
                sys.exit(f'{path}: no style named {was}')
            table[at + 2:at + 2 + 2 * len(now)] = now.encode('utf-16-le')


def listing(path):
    """Each paragraph's text and its style's name, from a DOCX."""
    with zipfile.ZipFile(path) as z:
        doc = z.read('word/document.xml').decode('utf-8')
        styles = z.read('word/styles.xml').decode('utf-8')
    names = dict(re.findall(r'<w:style [^>]*w:styleId="([^"]+)"[^>]*>\s*<w:name w:val="([^"]+)"', styles))
    default = re.search(r'<w:style [^>]*w:default="1"[^>]*w:styleId="([^"]+)"', styles)
    out = []
    for p in re.findall(r'<w:p[ >].*?</w:p>', doc, flags=re.S):
        text = ''.join(re.findall(r'<w:t(?: [^>]*)?>([^<]*)</w:t>', p))
        if not text:
            continue
        sid = re.search(r'<w:pStyle w:val="([^"]+)"', p)
        sid = sid.group(1) if sid else (default.group(1) if default else '')
        out.append(f'{text}: {names.get(sid, sid)}')
    return '\n'.join(out) + '\n'


def main():
    with LibreOffice() as lo:
        for name, (_, _, names) in KINDS.items():
            doc = lo.convert_package(package(name), name, 'doc:MS Word 97', HERE)
            rename(doc, names)
            with open(os.path.join(HERE, name + '.styles.txt'), 'w') as f:
                f.write(listing(lo.convert(doc, 'docx', lo.path('lo'))))


if __name__ == '__main__':
    main()
