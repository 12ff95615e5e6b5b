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
import subprocess
import sys
import tempfile

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import OD, RELS, W, first_parts, write_package  # noqa: E402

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
    parts['word/document.xml'] = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}">'
                                  f'<w:body>{body}<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:body>'
                                  '</w:document>')
    parts['word/styles.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
        '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
        '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>'
        '<w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:b/><w:sz w:val="36"/></w:rPr></w:style></w:styles>')
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.wordprocessingml.styles+xml"/></Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}styles" Target="styles.xml"/></Relationships>')
    return parts


def cut(path, tables):
    """Moves the tables past the end of the table stream, in the file information block."""
    with olefile.OleFileIO(path, write_mode=True) as ole:
        word = bytearray(ole.openstream('WordDocument').read())
        name = '1Table' if word[11] & 0x02 else '0Table'
        size = len(ole.openstream(name).read())
        for table in tables:
            at = 154 + 8 * TABLES[table]
            assert struct.unpack('<I', word[at + 4:at + 8])[0] > 0, table
            word[at:at + 4] = struct.pack('<I', size + 512)
        ole.write_stream('WordDocument', bytes(word))


def main():
    soffice = shutil.which('soffice')
    if not soffice:
        sys.exit('needs soffice')
    with tempfile.TemporaryDirectory() as tmp:
        profile = f'-env:UserInstallation=file://{tmp}/profile'
        src = os.path.join(tmp, 'whole.docx')
        write_package(src, package())
        subprocess.run([soffice, profile, '--headless', '--norestore', '--convert-to', 'doc:MS Word 97', '--outdir',
                        tmp, src], check=True, capture_output=True, timeout=300)
        for name, tables in KINDS.items():
            shutil.copy(os.path.join(tmp, 'whole.doc'), os.path.join(HERE, name + '.doc'))
            cut(os.path.join(HERE, name + '.doc'), tables)
            with open(os.path.join(HERE, name + '.cut.txt'), 'w') as f:
                f.write('\n'.join(tables) + '\n')


if __name__ == '__main__':
    main()
