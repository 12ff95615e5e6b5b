#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of each section's own headers and
footers: small DOCX documents of several sections, each converted to a .doc by LibreOffice (its
default Word 97-2003 filter), and beside each .doc the headers and footers LibreOffice reads of it
(NAME.sections.txt: one line a section and kind, "section N header default: text", the text each
section shows, its own or the one it goes on with; first-page ones of sections with a title page), and the lines of each page of LibreOffice's PDF of
each .doc (NAME.pages.txt: "page N" and then the page's lines that hold text, by pdftotext).

two.doc    two sections, each with a header and a footer of its own
three.doc  three sections: the first with a header and a footer, the second a title page with a
           first-page footer and a footer of its own (its header goes on), the third a header of
           its own
marked.doc two sections, the second's header holding a bookmark over its words
title.doc  one section of three pages with a title page: its first page shows a header and a
           footer of its own ("(Rev. 09/04)"), the later pages the running ones ("(Rev. 05/01)")
titles.doc two sections with title pages, each of two pages; the first has first-page and running
           headers and footers, the second none of its own (it goes on with the first's)
form.doc   three sections with title pages over three pages, as a form's: the first has first-page
           and running headers and footers, the second and third none of their own, each starting
           on the page before without a break (a continuous section) and running into the next.
           LibreOffice leaves the title page out of the continuous sections' properties; the
           script puts it in (sprmSFTitlePage, in place of a repeated property of the same size),
           as a word processor that copies a section's setup into the next writes it

Usage: make_sections.py   (writes beside itself; needs LibreOffice headless, python3-docx and pdftotext)
"""
import os
import sys

import docx  # python-docx; before the fixtures' folder, which holds a folder of that name, is on the path

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import PAGE, W, add_parts, document, first_parts  # noqa: E402
from office_fixture import LibreOffice, pdftotext  # noqa: E402


def para(text, ppr=''):
    # A form feed in the words breaks the page there.
    run = '<w:r><w:br w:type="page"/></w:r>'.join(f'<w:r><w:t xml:space="preserve">{t}</w:t></w:r>'
                                                  for t in text.removeprefix("MARK:").split('\f'))
    if text.startswith('MARK:'):
        run = f'<w:bookmarkStart w:id="7" w:name="inheader"/>{run}<w:bookmarkEnd w:id="7"/>'
    return f'<w:p><w:pPr>{ppr}</w:pPr>{run}</w:p>'


# Each kind: per section, its words and its own stories (kind, type, text); titlePg where asked.
KINDS = {
    'two': [('Section one words', [('header', 'default', 'HeadOne'), ('footer', 'default', 'FootOne')], False),
            ('Section two words', [('header', 'default', 'HeadTwo'), ('footer', 'default', 'FootTwo')], False)],
    'three': [('Section one words', [('header', 'default', 'HeadOne'), ('footer', 'default', 'FootOne')], False),
              ('Section two words', [('footer', 'first', 'FirstFootTwo'), ('footer', 'default', 'FootTwo')], True),
              ('Section three words', [('header', 'default', 'HeadThree')], False)],
    'marked': [('Section one words', [('header', 'default', 'HeadOne')], False),
               ('Section two words', [('header', 'default', 'MARK:HeadMarked')], False)],
    'title': [('Page one words\fPage two words\fPage three words',
               [('header', 'first', 'Form 100 (Rev. 09/04)'), ('header', 'default', 'Form 100 (Rev. 05/01)'),
                ('footer', 'first', 'First page foot'), ('footer', 'default', 'Running foot')], True)],
    'titles': [('Section one first page\fSection one second page',
                [('header', 'first', 'Cover head (Rev. 09/04)'), ('header', 'default', 'Running head (Rev. 05/01)'),
                 ('footer', 'first', 'Cover foot'), ('footer', 'default', 'Running foot')], True),
               ('Section two first page\fSection two second page', [], True)],
    'form': [('Page one words\fPage two words', [('header', 'first', 'Form 100 (Rev. 09/04)'),
                                                ('header', 'default', 'Form 100 (Rev. 05/01)'),
                                                ('footer', 'first', 'First page foot'),
                                                ('footer', 'default', 'Running foot')], True),
             ('Part two words\fPage three words', [], 'continuous'),
             ('Part three words', [], 'continuous')],
}


def package(kind):
    parts = first_parts()
    added, body = [], ''
    n = 0
    sections = KINDS[kind]
    for i, (words, stories, title) in enumerate(sections):
        refs = ''
        for part, type_, text in stories:
            n += 1
            tag = 'hdr' if part == 'header' else 'ftr'
            added.append((f'rIdS{n}', part, f'{part}{n}.xml', part, f'<?xml version="1.0" encoding="UTF-8" '
                          f'standalone="yes"?><w:{tag} xmlns:w="{W}">{para(text)}</w:{tag}>'))
            refs += f'<w:{part}Reference w:type="{type_}" r:id="rIdS{n}"/>'
        # A section that starts without a break has a title page too, as a word processor copies
        # the section before's.
        kind = '<w:type w:val="continuous"/>' if title == 'continuous' else ''
        sect = f'<w:sectPr>{refs}{kind}{PAGE}{"<w:titlePg/>" if title else ""}</w:sectPr>'
        if i + 1 < len(sections):
            body += para(words, sect)
        else:
            body += para(words) + sect
    parts['word/document.xml'] = document(body, '', ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/'
                                          '2006/relationships"')
    return add_parts(parts, added)


def title_pages(path):
    """Gives every section after the first of the .doc at path the title page flag in place of
    the second of its two equal sprmSFBiDi codes (28 32 00 hex), so that no record moves."""
    import struct
    from office_fixture import WordFile
    with WordFile(path) as f:
        fc, lcb = f.fib(6)  # the section table
        n = (lcb - 4) // 16
        for i in range(1, n):
            sepx = struct.unpack_from('<I', f.table, fc + 4 * (n + 1) + 12 * i + 2)[0]
            cb = struct.unpack_from('<H', f.word, sepx)[0]
            body = bytes(f.word[sepx + 2:sepx + 2 + cb])
            twice = b'\x28\x32\x00\x28\x32\x00'
            at = body.find(twice)
            if at < 0:
                sys.exit('no room for the title page flag')
            f.word[sepx + 2 + at + 3:sepx + 2 + at + 6] = b'\x0a\x30\x01'


def listing(path):
    """The headers and footers each section of the DOCX at path shows, by python-docx."""
    lines = []
    for i, s in enumerate(docx.Document(path).sections, 1):
        stories = [('header default', s.header), ('footer default', s.footer)]
        if s.different_first_page_header_footer:
            stories += [('header first', s.first_page_header), ('footer first', s.first_page_footer)]
        for name, story in stories:
            text = ' '.join(p.text for p in story.paragraphs if p.text.strip())
            if text:
                lines.append(f'section {i} {name}: {text}')
    return '\n'.join(lines) + '\n'


def main():
    with LibreOffice('pdftotext') as lo:
        for name in KINDS:
            doc = lo.convert_package(package(name), name, 'doc:MS Word 97', HERE)
            if name == 'form':
                title_pages(doc)
            # LibreOffice's reading of the .doc itself: the file our reader reads.
            with open(os.path.join(HERE, name + '.sections.txt'), 'w') as f:
                f.write(listing(lo.convert(doc, 'docx', lo.path('lo'))))
            text = pdftotext(lo.convert(doc, 'pdf', lo.path('lo')))
            with open(os.path.join(HERE, name + '.pages.txt'), 'w') as f:
                for n, page in enumerate(text.split('\f')[:-1], 1):
                    f.write(f'page {n}\n' + ''.join(line.strip() + '\n' for line in page.splitlines() if line.strip()))


if __name__ == '__main__':
    main()
