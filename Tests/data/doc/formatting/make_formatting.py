#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixture of the DOC reader's tests of tracked formatting changes and
highlighting: a small DOCX converted to a .doc by LibreOffice (its default Word 97-2003 filter),
and beside it LibreOffice's reading of the .doc (NAME.lo.txt: each run whose formatting changed
with the change's author, then each highlighted run with its colour, from LibreOffice's DOCX of
the .doc).

formatting.doc  a run made bold and one made italic with tracked changes by "Ann Writer" and
                "Bob Editor"; runs highlighted yellow and green

Usage: make_formatting.py   (writes beside itself; needs LibreOffice headless)
"""
import os
import re
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import document, first_parts, write_package  # noqa: E402
from office_fixture import LibreOffice  # noqa: E402


def run(text, rpr=''):
    return f'<w:r><w:rPr>{rpr}</w:rPr><w:t xml:space="preserve">{text}</w:t></w:r>'


def change(n, author):
    return f'<w:rPrChange w:id="{n}" w:author="{author}" w:date="2024-05-06T07:08:00Z"><w:rPr/></w:rPrChange>'


def body():
    body = ('<w:p>' + run('Plain ') + run('BoldChanged', '<w:b/>' + change(1, 'Ann Writer')) + run(' and ')
            + run('ItalicChanged', '<w:i/>' + change(2, 'Bob Editor')) + '</w:p>')
    body += ('<w:p>' + run('Some ') + run('YellowMarked', '<w:highlight w:val="yellow"/>') + run(' and ')
             + run('GreenMarked', '<w:highlight w:val="green"/>') + '</w:p>')
    return body


def listing(path):
    with zipfile.ZipFile(path) as z:
        xml = z.read('word/document.xml').decode('utf-8')
    formats, marks = [], []
    for r in re.findall(r'<w:r>.*?</w:r>', xml, flags=re.S):
        text = ''.join(re.findall(r'<w:t(?: [^>]*)?>([^<]*)</w:t>', r))
        c = re.search(r'<w:rPrChange [^>]*w:author="([^"]+)"', r)
        if c:
            formats.append(f'format {text} by {c.group(1)}')
        h = re.search(r'<w:highlight w:val="([^"]+)"', r)
        if h and h.group(1) != 'none':
            marks.append(f'highlight {text}: {h.group(1)}')
    return '\n'.join(formats + marks) + '\n'


def main():
    with LibreOffice() as lo:
        src = lo.path('formatting.docx')
        parts = first_parts()
        parts['word/document.xml'] = document(body(), '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr>')
        write_package(src, parts)
        doc = lo.convert(src, 'doc:MS Word 97', HERE)
        with open(os.path.join(HERE, 'formatting.lo.txt'), 'w') as f:
            f.write(listing(lo.convert(doc, 'docx', lo.path('lo'))))


if __name__ == '__main__':
    main()
