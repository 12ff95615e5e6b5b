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
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import document, first_parts, write_package  # noqa: E402
from office_fixture import LibreOffice  # noqa: E402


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
    parts['word/document.xml'] = document(body)
    with LibreOffice() as lo:
        source = lo.path('tracked-marks.docx')
        write_package(source, parts)
        lo.convert(source, 'doc', HERE)


if __name__ == '__main__':
    main()
