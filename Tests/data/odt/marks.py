#!/usr/bin/env python3
"""Lists the comments and bookmarks of an ODT package's body text, one a line, in document order.

    comment <author> | <its paragraphs, joined by " / "> | <the text it covers>
    bookmark <name> | <the text it covers>
    reference <format> <bookmark name> | <the text it shows>

Empty paragraphs of a comment are left out (a DOCX save may hold the comment's mark in a paragraph
of its own). A comment or bookmark at a point covers no text. The text a range covers is the body's text between
its start and end marks (paragraphs joined by a blank). Bookmarks a word processor adds for its own
use (names beginning with "_") are left out.

Usage: marks.py FILE.odt   (the tests give it LibreOffice's ODT of a DOCX file, and an ODT fixture)
"""
import sys
import zipfile
import xml.etree.ElementTree as ET

OFFICE = '{urn:oasis:names:tc:opendocument:xmlns:office:1.0}'
TEXT = '{urn:oasis:names:tc:opendocument:xmlns:text:1.0}'
DC = '{http://purl.org/dc/elements/1.1/}'


def plain(elem):
    """The text of an element as a reader sees it: blanks collapsed, text:s as spaces."""
    out = [elem.text or '']
    for child in elem:
        if child.tag == TEXT + 's':
            out.append(' ' * int(child.get(TEXT + 'c', '1')))
        elif child.tag == TEXT + 'tab':
            out.append('\t')
        elif child.tag != OFFICE + 'annotation':
            out.append(plain(child))
        out.append(child.tail or '')
    return ' '.join(''.join(out).split())


def main(path):
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read('content.xml'))
    body = root.find(f'{OFFICE}body/{OFFICE}text')
    marks = []   # [kind, name or author, comment text, covered text]
    open_ = {}   # name -> index in marks, for ranges still open

    def add_text(s):
        for i in open_.values():
            marks[i][3] += s

    def walk(elem):
        for child in elem:
            tag = child.tag
            if tag == OFFICE + 'annotation':
                author = ''.join(child.find(DC + 'creator').itertext()) if child.find(DC + 'creator') is not None else ''
                paras = [t for t in (plain(p) for p in child.iter(TEXT + 'p')) if t]
                marks.append(['comment', author, ' / '.join(paras), ''])
                if child.get(OFFICE + 'name'):
                    open_['c:' + child.get(OFFICE + 'name')] = len(marks) - 1
            elif tag == OFFICE + 'annotation-end':
                open_.pop('c:' + child.get(OFFICE + 'name', ''), None)
            elif tag in (TEXT + 'bookmark', TEXT + 'bookmark-start'):
                name = child.get(TEXT + 'name', '')
                if not name.startswith('_'):
                    marks.append(['bookmark', name, '', ''])
                    if tag == TEXT + 'bookmark-start':
                        open_['b:' + name] = len(marks) - 1
            elif tag == TEXT + 'bookmark-end':
                open_.pop('b:' + child.get(TEXT + 'name', ''), None)
            elif tag == TEXT + 'bookmark-ref':
                marks.append(['reference', child.get(TEXT + 'reference-format', '') + ' ' + child.get(TEXT + 'ref-name', ''),
                              '', plain(child)])
                add_text(plain(child))
            elif tag == TEXT + 's':
                add_text(' ' * int(child.get(TEXT + 'c', '1')))
            else:
                add_text(child.text or '')
                walk(child)
                if tag in (TEXT + 'p', TEXT + 'h'):
                    add_text(' ')
            add_text(child.tail or '')

    walk(body)
    for kind, name, text, covered in marks:
        covered = ' '.join(covered.split())
        if kind == 'comment':
            print(f'comment {name} | {text} | {covered}')
        else:
            print(f'{kind} {name} | {covered}')


if __name__ == '__main__':
    main(sys.argv[1])
