#!/usr/bin/env python3
"""Makes the fixtures of Tests/KDN/component/test_PageRoom.cpp (run from this folder), and
expected.txt: for each fixture, the sections whose page leaves no room for text, with their values
in points to the hundredth as a load's warning says them (a line "FILE<TAB>SECTION<TAB>FAULT",
FAULT one of the phrases below), computed here from the twips the files hold.

wide-margins.docx, wide-margins.rtf: one section whose left and right margins together pass the
page's width (a Letter page), its top and bottom margins fine.
second-section.docx, second-section.rtf: two sections, the first fine, the second whose top and
bottom margins meet the page's height exactly and whose left and right margins pass its width.
fine.docx, fine.rtf: two sections with ordinary margins: no warning.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import W, first_parts, write_package  # noqa: E402

# Each section: page width, page height, left, right, top, bottom (twips).
LETTER = (12240, 15840, 1440, 1440, 1440, 1440)
FIXTURES = {
    'wide-margins': [(12240, 15840, 7205, 5035, 1440, 1440)],
    'second-section': [LETTER, (12240, 15841, 6121, 6127, 7920, 7921)],
    'fine': [LETTER, (16838, 11906, 1134, 1134, 851, 851)],
}


def points(twips):
    """Points to the hundredth, written as the library writes a number: no trailing zeros."""
    text = f'{round(twips / 20.0, 2):.2f}'.rstrip('0').rstrip('.')
    return text + ' pt'


def faults(section):
    w, h, left, right, top, bottom = section
    said = []
    if left + right >= w:
        said.append(f'left and right margins of {points(left)} and {points(right)} on a page {points(w)} wide')
    if top + bottom >= h:
        said.append(f'top and bottom margins of {points(top)} and {points(bottom)} on a page {points(h)} high')
    return said


def sect_pr(section):
    w, h, left, right, top, bottom = section
    return (f'<w:sectPr><w:pgSz w:w="{w}" w:h="{h}"/><w:pgMar w:top="{top}" w:right="{right}" '
            f'w:bottom="{bottom}" w:left="{left}" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')


def docx(path, sections):
    body = ''
    for i, s in enumerate(sections[:-1]):
        body += f'<w:p><w:pPr>{sect_pr(s)}</w:pPr><w:r><w:t>Section {i + 1}</w:t></w:r></w:p>'
    body += f'<w:p><w:r><w:t>Section {len(sections)}</w:t></w:r></w:p>' + sect_pr(sections[-1])
    parts = first_parts()
    parts['word/document.xml'] = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                                  f'<w:document xmlns:w="{W}"><w:body>{body}</w:body></w:document>')
    write_package(path, parts)


def rtf(path, sections):
    out = r'{\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}}' + '\n'
    for i, (w, h, left, right, top, bottom) in enumerate(sections):
        if i > 0:
            out += r'\sect' + '\n'
        out += (rf'\sectd\pgwsxn{w}\pghsxn{h}\marglsxn{left}\margrsxn{right}\margtsxn{top}\margbsxn{bottom}'
                rf'\pard\plain\f0\fs24 Section {i + 1}\par' + '\n')
    out += '}\n'
    with open(path, 'w', newline='\n') as f:
        f.write(out)


def main():
    expected = []
    for name, sections in FIXTURES.items():
        docx(name + '.docx', sections)
        rtf(name + '.rtf', sections)
        for ext in ('docx', 'rtf'):
            for i, s in enumerate(sections):
                for fault in faults(s):
                    expected.append(f'{name}.{ext}\t{i + 1}\t{fault}')
    with open('expected.txt', 'w', newline='\n') as f:
        f.write('\n'.join(expected) + '\n')


if __name__ == '__main__':
    main()
