#!/usr/bin/env python3
"""Makes the fixtures of Tests/KDN/layout/test_KDNParagraphsFromFiles.cpp (run from this folder).

Letter pages with 1 inch margins, one-line paragraphs of a style "Spaced" with 24 points before and
after them.
own-spacing.docx: the document begins with a paragraph of "Unspaced", a style based on "Spaced"
that sets both spaces back to 0; then paragraphs of "Spaced" that give their own space before,
after or both as 0, beside paragraphs that keep their style's.
inherited-spacing.docx: the document's defaults give 6 points before and 8 after; the document
begins with a paragraph of "Inheriting", a style based on "Spaced" that sets no spacing of its own
(so it has the 24 points of "Spaced"), then more of them and of "Spaced".
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import OD, RELS, W, first_parts, write_package  # noqa: E402

ZERO = '<w:spacing w:before="0" w:after="0"/>'
SPACED = ("Spaced", "Normal", '<w:spacing w:before="480" w:after="480"/>')


def spacing_docx(path, defaults, styles, paras):
    """defaults: the w:spacing of the document's defaults; styles: (id, based on, spacing) each;
    paras: (style, own spacing or None, word) each."""
    xml = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
           '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" '
           'w:hAnsi="Liberation Serif"/><w:sz w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>'
           f'{defaults}</w:pPr></w:pPrDefault></w:docDefaults>'
           '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>')
    for name, based, spacing in styles:
        xml += (f'<w:style w:type="paragraph" w:styleId="{name}"><w:name w:val="{name}"/>'
                f'<w:basedOn w:val="{based}"/><w:pPr>{spacing}</w:pPr></w:style>')
    xml += '</w:styles>'
    body = ""
    for style, own, word in paras:
        body += f'<w:p><w:pPr><w:pStyle w:val="{style}"/>{own or ""}</w:pPr><w:r><w:t>{word}</w:t></w:r></w:p>'
    parts = first_parts()
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.wordprocessingml.styles+xml"/></Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}styles" Target="styles.xml"/></Relationships>')
    parts['word/styles.xml'] = xml
    parts['word/document.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}'
        '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')
    write_package(path, parts)


spacing_docx("own-spacing.docx", '<w:spacing w:after="0" w:line="240" w:lineRule="auto"/>',
             (SPACED, ("Unspaced", "Spaced", ZERO)),
             (("Unspaced", None, "Alpha"), ("Spaced", ZERO, "Bravo"), ("Spaced", None, "Charlie"),
              ("Spaced", ZERO, "Delta"), ("Spaced", ZERO, "Echo"), ("Unspaced", None, "Foxtrot"),
              ("Spaced", '<w:spacing w:before="0"/>', "Golf"), ("Spaced", '<w:spacing w:after="0"/>', "Hotel"),
              ("Spaced", None, "India")))
spacing_docx("inherited-spacing.docx", '<w:spacing w:before="120" w:after="160" w:line="240" w:lineRule="auto"/>',
             (SPACED, ("Inheriting", "Spaced", "")),
             (("Inheriting", None, "Alpha"), ("Inheriting", None, "Bravo"), ("Spaced", ZERO, "Charlie"),
              ("Inheriting", None, "Delta"), ("Spaced", None, "Echo")))
