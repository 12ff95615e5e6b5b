#!/usr/bin/env python3
"""Re-makes the DOCX fixtures of fields nested in another field's instruction, which an RTF save
writes as field groups inside the outer instruction (Tests/KDN/formats/test_KDNReadRTFKept.cpp).
Run from this folder: /usr/bin/python3 make_nested.py

nested_if.docx       IF { MERGEFIELD Gender } = "F" "Dear Madam" "Dear Sir", result "Dear Madam"
                     (the quotes written as character references).
nested_formula.docx  "Page " = { PAGE } + 1, result "2", " follows".
"""
import zipfile

TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
         'wordprocessingml.document.main+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="word/document.xml"/></Relationships>')


def fld(kind):
    return '<w:r><w:fldChar w:fldCharType="%s"/></w:r>' % kind


def instr(text):
    return '<w:r><w:instrText xml:space="preserve">%s</w:instrText></w:r>' % text


def text(t):
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % t


def write(name, para):
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
           '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
           '<w:body><w:p>' + para + '</w:p><w:sectPr><w:pgSz w:w="12240" w:h="15840"/>'
           '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" '
           'w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for part, data in (("[Content_Types].xml", TYPES), ("_rels/.rels", RELS), ("word/document.xml", doc)):
            info = zipfile.ZipInfo(part, date_time=(2024, 1, 1, 0, 0, 0))
            z.writestr(info, data, zipfile.ZIP_DEFLATED)


def main():
    write("nested_if.docx",
          fld("begin") + instr(" IF ") + fld("begin") + instr(" MERGEFIELD Gender ") + fld("separate") +
          text("F") + fld("end") + instr(' = &quot;F&quot; &quot;Dear Madam&quot; &quot;Dear Sir&quot; ') +
          fld("separate") + text("Dear Madam") + fld("end"))
    write("nested_formula.docx",
          text("Page ") + fld("begin") + instr(" = ") + fld("begin") + instr(" PAGE ") + fld("separate") +
          text("1") + fld("end") + instr(" + 1 ") + fld("separate") + text("2") + fld("end") + text(" follows"))


if __name__ == "__main__":
    main()
