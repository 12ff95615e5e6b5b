#!/usr/bin/env python3
"""Re-makes row-heights.doc: a small DOCX table whose rows have an exact height, a least height and
none, written here, and LibreOffice's Word 97-2003 file of it (its default filter).

Row 0: "Exact" cells, exactly 284 twips (14.2 points) high
Row 1: "Least" cells, at least 400 twips (20 points) high
Row 2: "Auto" cells, no height given

Usage: make_row_heights.py   (writes beside this script; needs soffice)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import document, first_parts, write_package  # noqa: E402
from office_fixture import LibreOffice  # noqa: E402


def row(name, height):
    trpr = f'<w:trPr>{height}</w:trPr>' if height else ''
    cells = ''.join(f'<w:tc><w:tcPr><w:tcW w:w="2880" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>{name}{c}</w:t></w:r>'
                    '</w:p></w:tc>' for c in range(2))
    return f'<w:tr>{trpr}{cells}</w:tr>'


def main():
    rows = (row('Exact', '<w:trHeight w:val="284" w:hRule="exact"/>')
            + row('Least', '<w:trHeight w:val="400" w:hRule="atLeast"/>') + row('Auto', ''))
    table = ('<w:tbl><w:tblPr><w:tblW w:w="5760" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="2880"/>'
             f'<w:gridCol w:w="2880"/></w:tblGrid>{rows}</w:tbl>')
    body = '<w:p><w:r><w:t>Before</w:t></w:r></w:p>' + table + '<w:p><w:r><w:t>After</w:t></w:r></w:p>'
    parts = first_parts()
    parts['word/document.xml'] = document(body)
    with LibreOffice() as lo:
        source = lo.path('row-heights.docx')
        write_package(source, parts)
        lo.convert(source, 'doc', HERE)


if __name__ == '__main__':
    main()
