#!/usr/bin/env python3
"""Re-makes tracked-changes.doc: a small DOCX with three deletions and two insertions by two
authors, written here, and LibreOffice's Word 97-2003 file of it.

Live text:    "Opening words stay. Middle words stay. Closing words stay."
Deleted runs: "removedAlpha" (Ann Writer), "removedBravo" (Bob Editor), "removedCharlie" (Ann Writer)
Inserted:     "insertedDelta" (Bob Editor), "insertedEcho" (Ann Writer)

Usage: make_tracked_changes.py   (writes beside this script; needs soffice)
"""
import os
import shutil
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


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
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s'
                '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" '
                'w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>'
                '</w:body></w:document>') % (W, "".join("<w:p>%s</w:p>" % p for p in paras))
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, "tracked-changes.docx")
        with zipfile.ZipFile(source, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("[Content_Types].xml", types)
            z.writestr("_rels/.rels", rels)
            z.writestr("word/document.xml", document)
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                        "--norestore", "--convert-to", "doc", "--outdir", work, source],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copy(os.path.join(work, "tracked-changes.doc"), os.path.join(HERE, "tracked-changes.doc"))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
