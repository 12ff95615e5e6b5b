#!/usr/bin/env python3
"""Re-makes the numbering-override fixtures and their expected text.

Writes overrides-*.docx here (hand-made WordprocessingML, standard library only) and, when
LibreOffice and pdftotext are installed, overrides-expected.txt: for each fixture a line with its
name, then the list labels LibreOffice's PDF of it shows, in order, one line each.
Run from this folder: /usr/bin/python3 make_overrides.py
"""
import os
import shutil
import subprocess
import tempfile
import zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" ' \
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'


def lvl(ilvl, fmt, text, extra=''):
    return (f'<w:lvl w:ilvl="{ilvl}"><w:start w:val="1"/><w:numFmt w:val="{fmt}"/>'
            f'<w:lvlText w:val="{text}"/><w:lvlJc w:val="left"/>{extra}'
            f'<w:pPr><w:ind w:left="{720 * (ilvl + 1)}" w:hanging="360"/></w:pPr></w:lvl>')


def abstract(aid, levels):
    return f'<w:abstractNum w:abstractNumId="{aid}"><w:multiLevelType w:val="hybridMultilevel"/>{levels}</w:abstractNum>'


def num(nid, aid, overrides=''):
    return f'<w:num w:numId="{nid}"><w:abstractNumId w:val="{aid}"/>{overrides}</w:num>'


def override(ilvl, start=None, level=''):
    s = f'<w:startOverride w:val="{start}"/>' if start is not None else ''
    return f'<w:lvlOverride w:ilvl="{ilvl}">{s}{level}</w:lvlOverride>'


def item(text, nid, ilvl=0):
    return (f'<w:p><w:pPr><w:numPr><w:ilvl w:val="{ilvl}"/><w:numId w:val="{nid}"/></w:numPr></w:pPr>'
            f'<w:r><w:t>{text}</w:t></w:r></w:p>')


def para(text):
    return f'<w:p><w:r><w:t>{text}</w:t></w:r></w:p>'


# name: (numbering part body, document body)
CASES = {
    # An instance that only redefines the level's look counts on with the plain instance; one with
    # a new start counts on its own; the plain instance then goes on where it was.
    'overrides-shared': (
        abstract(1, lvl(0, 'decimal', '%1.')) + num(1, 1) +
        num(2, 1, override(0, level=lvl(0, 'upperLetter', '%1.'))) +
        num(3, 1, override(0, start=1, level=lvl(0, 'upperLetter', '%1.'))),
        item('one', 1) + item('two', 2) + item('three', 2) + item('four', 3) + item('five', 3) + item('six', 1)),
    # A new start on the second level only: the first level counts on, the second restarts.
    'overrides-level2': (
        abstract(1, lvl(0, 'decimal', '%1.') + lvl(1, 'lowerLetter', '%2)')) + num(1, 1) +
        num(2, 1, override(1, start=5)),
        item('one', 1) + item('two', 1, 1) + item('three', 1, 1) + item('four', 1) + item('five', 2, 1) +
        item('six', 2, 1) + item('seven', 1)),
    # A level's own start inside the override, without a start override.
    'overrides-level-start': (
        abstract(1, lvl(0, 'decimal', '%1.')) + num(1, 1) +
        num(2, 1, override(0, level=lvl(0, 'upperRoman', '%1.', '').replace('<w:start w:val="1"/>', '<w:start w:val="3"/>'))),
        item('one', 1) + item('two', 1) + para('between') + item('three', 2) + item('four', 2) + item('five', 1)),
}


def package(numbering, body):
    files = {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
            '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>'
            '</Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
            '</Relationships>',
        'word/_rels/document.xml.rels':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>'
            '</Relationships>',
        'word/document.xml':
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}><w:body>{body}'
            '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>',
        'word/numbering.xml':
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:numbering {W}>{numbering}</w:numbering>',
    }
    return files


def write(name, files):
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        for part, text in files.items():
            info = zipfile.ZipInfo(part, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text)


def main():
    for name, (numbering, body) in CASES.items():
        write(name + '.docx', package(numbering, body))
    if not shutil.which('soffice') or not shutil.which('pdftotext'):
        print('LibreOffice or pdftotext missing: fixtures written, expected text left as it was')
        return
    work = tempfile.mkdtemp()
    try:
        lines = []
        for name in CASES:
            subprocess.run(['soffice', f'-env:UserInstallation=file://{work}/profile', '--headless',
                            '--convert-to', 'pdf', '--outdir', work, name + '.docx'],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
            text = subprocess.run(['pdftotext', '-layout', os.path.join(work, name + '.pdf'), '-'],
                                  check=True, capture_output=True, text=True).stdout
            lines.append(name)
            for line in text.splitlines():
                words = line.split()
                if len(words) == 2:
                    lines.append('  ' + ' '.join(words))
                elif len(words) == 1 and words[0] == 'between':
                    lines.append('  ' + words[0])
        with open('overrides-expected.txt', 'w') as out:
            out.write('\n'.join(lines) + '\n')
    finally:
        shutil.rmtree(work)


main()
