#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of notes with their own marks: two
small DOCX documents, each converted to a .doc by LibreOffice (its default Word 97-2003 filter),
and beside each .doc its note references as the script put them in (NAME.notes.txt), checked
against LibreOffice's reading of the .doc (its ODT of it: each note's citation or label).

LibreOffice's filter numbers every note. The script then makes the notes with their own marks as
a word processor stores them: the reference character in the text is the mark itself instead of
the auto-number character 0x02, and the reference's number in the references' table is 0.

one.doc  a footnote whose mark is "*", then a numbered one, then one whose mark is "#"
two.doc  a numbered footnote, then one whose mark is the dagger

NAME.notes.txt lines, in the order of the references:
  note own MARK: TEXT      a note whose mark is its own text
  note numbered: TEXT      a numbered note

Usage: make_notes.py   (writes beside itself; needs LibreOffice headless)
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

# Per document: its notes in order, (own mark or None, text).
KINDS = {
    'one': [('*', 'Starred note'), (None, 'First numbered note'), ('#', 'Hashed note')],
    'two': [(None, 'Only numbered note'), ('\u2020', 'Dagger note')],
}

REF = '<w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'


def package(kind):
    parts = first_parts()
    body, notes = '', ''
    for i, (mark, text) in enumerate(KINDS[kind]):
        nid = i + 2
        ref = f'<w:r>{REF}<w:footnoteReference w:id="{nid}"/></w:r>'
        own = f'<w:r>{REF}<w:footnoteRef/></w:r>'
        body += f'<w:p><w:r><w:t xml:space="preserve">Words before note {i + 1}</w:t></w:r>{ref}</w:p>'
        notes += (f'<w:footnote w:id="{nid}"><w:p>{own}<w:r><w:t xml:space="preserve"> {text}</w:t></w:r></w:p>'
                  '</w:footnote>')
    parts['word/document.xml'] = document(body)
    footnotes = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:footnotes xmlns:w="{W}">'
        '<w:footnote w:type="separator" w:id="0"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
        '<w:footnote w:type="continuationSeparator" w:id="1"><w:p><w:r><w:continuationSeparator/></w:r></w:p>'
        f'</w:footnote>{notes}</w:footnotes>')
    return add_parts(parts, [('rId1', 'footnotes', 'footnotes.xml', 'footnotes', footnotes)])


def own_marks(path, kind):
    """Turns the references of the notes with their own marks into such references."""
    with WordFile(path) as f:
        fc, lcb = f.fib(2)  # the footnote references
        count = (lcb - 4) // 6
        for i, (mark, text) in enumerate(KINDS[kind]):
            if not mark:
                continue
            # The reference in the text, and the mark that begins the note's own text.
            for before in (f'Words before note {i + 1}\x02', f'\x02 {text}'):
                at = f.word.find(before.encode('utf-16-le'))
                assert at >= 0 and i < count, (kind, i, before)
                at += before.index('\x02') * 2
                f.word[at:at + 2] = mark.encode('utf-16-le')
            struct.pack_into('<h', f.table, fc + 4 * (count + 1) + 2 * i, 0)


def read_notes(odt_path):
    """LibreOffice's notes in order: the own mark (label) or numbered, and the note's words."""
    with zipfile.ZipFile(odt_path) as z:
        content = z.read('content.xml').decode()
    out = []
    for attrs, body in re.findall(r'<text:note-citation([^>]*)>[^<]*</text:note-citation><text:note-body>(.*?)'
                                  r'</text:note-body>', content, re.S):
        text = re.sub(r'<[^>]+>', '', body).strip()
        label = re.search(r'text:label="([^"]*)"', attrs)
        if label:
            out.append(f'note own {label.group(1)}: {text.removeprefix(label.group(1)).strip()}')
        else:
            out.append(f'note numbered: {text}')
    return out


def main():
    with LibreOffice() as lo:
        for kind in KINDS:
            doc = lo.convert_package(package(kind), kind, 'doc:MS Word 97', HERE)
            own_marks(doc, kind)
            notes = read_notes(lo.convert(doc, 'odt', lo.path('odt')))
            want = [f'note own {m}: {t}' if m else f'note numbered: {t}' for m, t in KINDS[kind]]
            assert notes == want, (kind, notes, want)
            with open(os.path.join(HERE, kind + '.notes.txt'), 'w', encoding='utf-8') as f:
                f.write('\n'.join(notes) + '\n')


if __name__ == '__main__':
    main()
