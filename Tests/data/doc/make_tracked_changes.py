#!/usr/bin/env python3
"""Re-makes tracked-changes.doc: a small DOCX with three deletions and two insertions by two
authors, written here, and LibreOffice's Word 97-2003 file of it.

Live text:    "Opening words stay. Middle words stay. Closing words stay."
Deleted runs: "removedAlpha" (Ann Writer), "removedBravo" (Bob Editor), "removedCharlie" (Ann Writer)
Inserted:     "insertedDelta" (Bob Editor), "insertedEcho" (Ann Writer)

Usage: make_tracked_changes.py   (writes beside this script; needs soffice)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import document, first_parts, write_package  # noqa: E402
from office_fixture import LibreOffice  # noqa: E402


def run(text):
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % text


def deleted(rid, author, date, text):
    return ('<w:del w:id="%d" w:author="%s" w:date="%s"><w:r><w:delText xml:space="preserve">%s'
            '</w:delText></w:r></w:del>' % (rid, author, date, text))


def inserted(rid, author, date, text):
    return '<w:ins w:id="%d" w:author="%s" w:date="%s">%s</w:ins>' % (rid, author, date, run(text))


def main():
    ann, bob = "Ann Writer", "Bob Editor"
    paras = [
        run("Opening words ") + deleted(1, ann, "2024-03-05T10:20:00Z", "removedAlpha ") + run("stay. ")
        + inserted(2, bob, "2024-03-06T11:30:00Z", "insertedDelta "),
        run("Middle ") + deleted(3, bob, "2024-03-07T12:40:00Z", "removedBravo ") + run("words stay."),
        run("Closing ") + inserted(4, ann, "2024-03-08T13:50:00Z", "insertedEcho ") + run("words ")
        + deleted(5, ann, "2024-03-09T14:00:00Z", "removedCharlie ") + run("stay."),
    ]
    parts = first_parts()
    parts['word/document.xml'] = document(''.join(f'<w:p>{p}</w:p>' for p in paras))
    with LibreOffice() as lo:
        source = lo.path('tracked-changes.docx')
        write_package(source, parts)
        lo.convert(source, 'doc', HERE)


if __name__ == "__main__":
    main()
