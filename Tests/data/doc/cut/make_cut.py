#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of files cut short: LibreOffice's
.doc of a small DOCX (a heading style, a font of its own, bold and italic words), whose file
information block then names tables past the end of the file, in place, as a file cut short
does (NAME.cut.txt: the tables moved there, one a line).

styles.doc  the style sheet and the font table lie past the end of the table stream
bins.doc    the tables of character and paragraph property pages lie past the end

Usage: make_cut.py   (writes beside itself; needs LibreOffice headless and python3-olefile)
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import W, add_parts, document, first_parts, write_package  # noqa: E402
from office_fixture import LibreOffice, WordFile  # noqa: E402

# Each table by its place among the offset and length pairs of the file information block.
TABLES = {'style sheet': 1, 'font table': 15, 'character property pages': 12, 'paragraph property pages': 13}
KINDS = {'styles': ['style sheet', 'font table'], 'bins': ['character property pages', 'paragraph property pages']}


def package():
    parts = first_parts()
    run = '<w:r><w:rPr>{}</w:rPr><w:t xml:space="preserve">{}</w:t></w:r>'
    serif = '<w:rFonts w:ascii="DejaVu Serif" w:hAnsi="DejaVu Serif"/>'
    body = ('<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr>' + run.format('', 'Heading words') + '</w:p>'
            '<w:p>' + run.format(serif, 'Serif words ') + run.format('<w:b/>', 'bold words ')
            + run.format('<w:i/>', 'italic words') + '</w:p>')
    parts['word/document.xml'] = document(body, '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr>')
    styles = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
              '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
              '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>'
              '<w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:b/><w:sz w:val="36"/></w:rPr></w:style></w:styles>')
    return add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', styles)])


def cut(path, tables):
    """Moves the tables past the end of the table stream, in the file information block."""
    with WordFile(path) as f:
        for table in tables:
            assert f.fib(TABLES[table])[1] > 0, table
            struct.pack_into('<I', f.word, 154 + 8 * TABLES[table], len(f.table) + 512)


def main():
    with LibreOffice() as lo:
        src = lo.path('whole.docx')
        write_package(src, package())
        whole = lo.convert(src, 'doc:MS Word 97')
        for name, tables in KINDS.items():
            shutil.copy(whole, os.path.join(HERE, name + '.doc'))
            cut(os.path.join(HERE, name + '.doc'), tables)
            with open(os.path.join(HERE, name + '.cut.txt'), 'w') as f:
                f.write('\n'.join(tables) + '\n')


if __name__ == '__main__':
    main()
