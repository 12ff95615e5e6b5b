#!/usr/bin/python3
"""Writes a DOCX file of N one-page sections, for measuring how the cost of laying out and printing
grows with the number of sections: usage make_many_sections.py N OUT.docx [--breaks].

Each section holds one paragraph "Section K" and starts a new page; the first names a default header
("Head") and footer ("Foot"), the others name none and so go on with the first's, so each page's
header and footer are found through every section before it unless they are found once. With
--breaks the same pages are made by page breaks in one section instead (the cost to compare with)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_fixtures import NS, OD, PAGE, package, para  # noqa: E402


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    count, out = int(sys.argv[1]), sys.argv[2]
    parts = {'word/header1.xml': f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>'
                                 f'{para("Head")}</w:hdr>',
             'word/footer1.xml': f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr {NS}>'
                                 f'{para("Foot")}</w:ftr>'}
    rels = (f'<Relationship Id="rId2" Type="{OD}header" Target="header1.xml"/>'
            f'<Relationship Id="rId3" Type="{OD}footer" Target="footer1.xml"/>')
    refs = '<w:headerReference w:type="default" r:id="rId2"/><w:footerReference w:type="default" r:id="rId3"/>'
    body = []
    for k in range(1, count + 1):
        if '--breaks' in sys.argv:
            brk = '<w:r><w:br w:type="page"/></w:r>' if k < count else ''
            body.append(f'<w:p><w:r><w:t>Section {k}</w:t></w:r>{brk}</w:p>')
        elif k < count:
            body.append(para(f'Section {k}', f'<w:sectPr>{refs if k == 1 else ""}<w:type w:val="nextPage"/>'
                                              f'{PAGE}</w:sectPr>'))
        else:
            body.append(para(f'Section {k}'))
    last = refs if count == 1 or '--breaks' in sys.argv else ''
    package(out, ''.join(body) + f'<w:sectPr>{last}<w:type w:val="nextPage"/>{PAGE}</w:sectPr>', parts, rels)


if __name__ == '__main__':
    main()
