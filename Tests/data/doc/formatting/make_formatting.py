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
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import W, first_parts, write_package  # noqa: E402


def run(text, rpr=''):
    return f'<w:r><w:rPr>{rpr}</w:rPr><w:t xml:space="preserve">{text}</w:t></w:r>'


def change(n, author):
    return f'<w:rPrChange w:id="{n}" w:author="{author}" w:date="2024-05-06T07:08:00Z"><w:rPr/></w:rPrChange>'


def document():
    body = ('<w:p>' + run('Plain ') + run('BoldChanged', '<w:b/>' + change(1, 'Ann Writer')) + run(' and ')
            + run('ItalicChanged', '<w:i/>' + change(2, 'Bob Editor')) + '</w:p>')
    body += ('<w:p>' + run('Some ') + run('YellowMarked', '<w:highlight w:val="yellow"/>') + run(' and ')
             + run('GreenMarked', '<w:highlight w:val="green"/>') + '</w:p>')
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}'
            '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:body></w:document>')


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
    soffice = shutil.which('soffice')
    if not soffice:
        sys.exit('needs soffice')
    with tempfile.TemporaryDirectory() as tmp:
        profile = f'-env:UserInstallation=file://{tmp}/profile'
        src = os.path.join(tmp, 'formatting.docx')
        parts = first_parts()
        parts['word/document.xml'] = document()
        write_package(src, parts)
        subprocess.run([soffice, profile, '--headless', '--norestore', '--convert-to', 'doc:MS Word 97', '--outdir',
                        HERE, src], check=True, capture_output=True, timeout=300)
        out = os.path.join(tmp, 'lo')
        subprocess.run([soffice, profile, '--headless', '--norestore', '--convert-to', 'docx', '--outdir', out,
                        os.path.join(HERE, 'formatting.doc')], check=True, capture_output=True, timeout=300)
        with open(os.path.join(HERE, 'formatting.lo.txt'), 'w') as f:
            f.write(listing(os.path.join(out, 'formatting.docx')))


if __name__ == '__main__':
    main()
