#!/usr/bin/env python3
"""Re-makes tracked-marks.doc: a small DOCX whose paragraph marks carry tracked changes, written
here, and LibreOffice's Word 97-2003 file of it (its default filter).

Paragraphs (their text is live, only the marks are changed):
  "Mark one stays."          its mark live
  "Mark two deleted."        its mark deleted by Ann Writer, 2024-04-01 09:15
  "Mark three stays."        its mark live
  "Mark four inserted."      its mark inserted by Bob Editor, 2024-04-02 10:25
  "Mark five stays."         its mark live (the last paragraph)

Usage: make_tracked_marks.py   (writes beside this script; needs soffice)
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import W, first_parts, write_package  # noqa: E402


def para(text, mark=''):
    ppr = f'<w:pPr><w:rPr>{mark}</w:rPr></w:pPr>' if mark else ''
    return f'<w:p>{ppr}<w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def change(kind, rid, author, date):
    return f'<w:{kind} w:id="{rid}" w:author="{author}" w:date="{date}"/>'


def main():
    body = (para('Mark one stays.')
            + para('Mark two deleted.', change('del', 1, 'Ann Writer', '2024-04-01T09:15:00Z'))
            + para('Mark three stays.')
            + para('Mark four inserted.', change('ins', 2, 'Bob Editor', '2024-04-02T10:25:00Z'))
            + para('Mark five stays.'))
    parts = first_parts()
    parts['word/document.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}'
        '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, 'tracked-marks.docx')
        write_package(source, parts)
        subprocess.run(['soffice', f'-env:UserInstallation=file://{work}/profile', '--headless', '--norestore',
                        '--convert-to', 'doc', '--outdir', work, source], check=True, capture_output=True, timeout=300)
        shutil.copy(os.path.join(work, 'tracked-marks.doc'), os.path.join(HERE, 'tracked-marks.doc'))


if __name__ == '__main__':
    main()
