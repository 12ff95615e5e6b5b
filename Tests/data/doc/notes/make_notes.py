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
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import OD, RELS, W, first_parts, write_package  # noqa: E402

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
    parts['word/document.xml'] = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document '
                                  f'xmlns:w="{W}"><w:body>{body}<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>'
                                  '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
                                  'w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')
    parts['word/footnotes.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:footnotes xmlns:w="{W}">'
        '<w:footnote w:type="separator" w:id="0"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
        '<w:footnote w:type="continuationSeparator" w:id="1"><w:p><w:r><w:continuationSeparator/></w:r></w:p>'
        f'</w:footnote>{notes}</w:footnotes>')
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace('</Types>', (
        '<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.'
        'wordprocessingml.footnotes+xml"/></Types>'))
    parts['word/_rels/document.xml.rels'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}footnotes" Target="footnotes.xml"/></Relationships>')
    return parts


def own_marks(path, kind):
    """Turns the references of the notes with their own marks into such references."""
    ole = olefile.OleFileIO(path, write_mode=True)
    word = bytearray(ole.openstream('WordDocument').read())
    table_name = '1Table' if struct.unpack('<H', word[10:12])[0] & 0x200 else '0Table'
    table = bytearray(ole.openstream(table_name).read())
    fc, lcb = struct.unpack('<II', word[154 + 2 * 8:154 + 2 * 8 + 8])  # the footnote references
    count = (lcb - 4) // 6
    for i, (mark, text) in enumerate(KINDS[kind]):
        if not mark:
            continue
        # The reference in the text, and the mark that begins the note's own text.
        for before in (f'Words before note {i + 1}\x02', f'\x02 {text}'):
            at = word.find(before.encode('utf-16-le'))
            assert at >= 0 and i < count, (kind, i, before)
            at += before.index('\x02') * 2
            word[at:at + 2] = mark.encode('utf-16-le')
        struct.pack_into('<h', table, fc + 4 * (count + 1) + 2 * i, 0)
    ole.write_stream('WordDocument', bytes(word))
    ole.write_stream(table_name, bytes(table))
    ole.close()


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
    soffice = shutil.which('soffice')
    if not soffice:
        sys.exit('needs soffice')
    with tempfile.TemporaryDirectory() as tmp:
        profile = f'-env:UserInstallation=file://{tmp}/profile'
        for kind in KINDS:
            src = os.path.join(tmp, kind + '.docx')
            write_package(src, package(kind))
            subprocess.run([soffice, profile, '--headless', '--norestore', '--convert-to', 'doc:MS Word 97',
                            '--outdir', HERE, src], check=True, capture_output=True, timeout=300)
            doc = os.path.join(HERE, kind + '.doc')
            own_marks(doc, kind)
            odt = os.path.join(tmp, 'odt')
            subprocess.run([soffice, profile, '--headless', '--norestore', '--convert-to', 'odt', '--outdir', odt, doc],
                           check=True, capture_output=True, timeout=300)
            notes = read_notes(os.path.join(odt, kind + '.odt'))
            want = [f'note own {m}: {t}' if m else f'note numbered: {t}' for m, t in KINDS[kind]]
            assert notes == want, (kind, notes, want)
            with open(os.path.join(HERE, kind + '.notes.txt'), 'w', encoding='utf-8') as f:
                f.write('\n'.join(notes) + '\n')


if __name__ == '__main__':
    main()
