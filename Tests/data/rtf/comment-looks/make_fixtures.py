#!/usr/bin/env python3
"""Re-makes the fixtures of the RTF writer's test of a comment's coloured words
(Tests/KDN/formats/test_KDNWriteRTFCommentLooks.cpp): packages whose one comment holds a line break
and, after it, words in colours that the document shows nowhere else.
Run from this folder: /usr/bin/python3 make_fixtures.py

break_then_colour.docx  a comment "Before", a line break, then "Tinted" in 00A050.
two_breaks.docx         a comment of two paragraphs: "One", a break inside the run, "Two"; then "Rose"
                        in C01040, a break, and "Sky" in 3366CC.
"""
import zipfile

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'


def run(text, colour=None):
    props = '<w:rPr><w:color w:val="%s"/></w:rPr>' % colour if colour else ""
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (props, text)


BREAK = "<w:r><w:br/></w:r>"


def package(name, paras):
    types = (HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/>'
             '<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-'
             'officedocument.wordprocessingml.comments+xml"/></Types>')
    rels = (HEAD + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/officeDocument" Target="word/document.xml"/></Relationships>' % REL)
    doc_rels = (HEAD + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rId9" Type="%s/comments" Target="comments.xml"/></Relationships>' % REL)
    body = ('<w:p>%s<w:commentRangeStart w:id="0"/>%s<w:commentRangeEnd w:id="0"/>'
            '<w:r><w:commentReference w:id="0"/></w:r></w:p>' % (run("Plain "), run("Commented")))
    comments = ('<w:comment w:id="0" w:author="Ann" w:date="2026-01-02T03:04:00Z" w:initials="A">%s</w:comment>'
                % "".join("<w:p>%s</w:p>" % p for p in paras))
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/_rels/document.xml.rels", doc_rels)
        z.writestr("word/document.xml", HEAD + "<w:document %s><w:body>%s</w:body></w:document>" % (NS, body))
        z.writestr("word/comments.xml", HEAD + "<w:comments %s>%s</w:comments>" % (NS, comments))


def main():
    package("break_then_colour.docx", [run("Before") + BREAK + run("Tinted", "00A050")])
    package("two_breaks.docx",
            ['<w:r><w:t>One</w:t><w:br/><w:t>Two</w:t></w:r>',
             run("Rose", "C01040") + BREAK + run("Sky", "3366CC")])


if __name__ == "__main__":
    main()
