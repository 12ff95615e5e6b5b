#!/usr/bin/env python3
"""Makes the fixtures of Tests/vcl/test_MarginIndents.cpp (run from this folder).

indents.rtf: Letter pages with 1 inch margins; paragraphs whose negative left or right indent sets
them out into the margins, one (Delta) further out than the margin is wide, and one (Echo) with a
hanging first line that would reach past the page's edge.
fallback.rtf: Japanese text in a Latin font at 12 points, which is drawn from a fallback font:
enough lines to fill more than two pages.
own-indents.docx, own-indents.rtf: paragraphs of styles with indents (left out into the margin and
in, hanging, right) whose own indent of 0 replaces the style's, beside paragraphs that keep their
style's.
raised.docx, raised.rtf: a line at the top of the page whose words are raised and lowered as far as
each format's number reaches (w:position, \\up and \\dn of 2147483647 half points).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import OD, RELS, W, first_parts, write_package  # noqa: E402

FILLER = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
          "incididunt ut labore et dolore magna aliqua ") * 3

HEAD = (r"{\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}}"
        r"\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440" "\n")


def para(controls, marker):
    return r"\pard\plain\f0\fs24" + controls + " " + marker + " " + FILLER + r"\par" + "\n"


def indents():
    body = para("", "Plain")
    body += para(r"\li-720", "Alpha")
    body += para(r"\ri-620", "Bravo")
    body += para(r"\li-720\ri-720", "Charlie")
    body += para(r"\li-2880", "Delta")
    body += para(r"\li-720\fi-1440", "Echo")
    return HEAD + body + "}"


def fallback():
    # Hiragana and kanji, escaped: the file stays ASCII.
    text = "".join(r"\u%d?" % ord(c) for c in "これは日本語の文章です。行の高さを確かめます。" * 4)
    body = ""
    for i in range(60):
        body += r"\pard\plain\f0\fs24 Line%02d " % i + text + r"\par" + "\n"
    return HEAD + body + "}"


def own_indents_rtf():
    head = (r"{\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}}"
            r"{\stylesheet{\s0\f0\fs24 Normal;}{\s1\li2160\f0\fs24 Inward;}{\s2\li-1080\f0\fs24 Outward;}"
            r"{\s3\li1440\fi-720\f0\fs24 Hanging;}}"
            r"\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440" "\n")
    body = ""
    for controls, marker in ((r"\s1\li0", "Alpha"), (r"\s1\li2160", "Bravo"), (r"\s2\li0", "Charlie"),
                             (r"\s2\li-1080", "Delta"), (r"\s3\li1440\fi0", "Echo")):
        body += r"\pard\plain" + controls + r"\f0\fs24 " + marker + " " + FILLER + r"\par" + "\n"
    return head + body + "}"


# Each style's indent, and the paragraphs: their style, their own indent (None: none) and marker.
DOCX_STYLES = (("Inward", '<w:ind w:left="1080"/>'), ("Outward", '<w:ind w:left="-1080"/>'),
               ("Hanging", '<w:ind w:left="1440" w:hanging="720"/>'), ("Narrow", '<w:ind w:right="2880"/>'))
DOCX_PARAS = (("Inward", '<w:ind w:left="0"/>', "Alpha"), ("Inward", None, "Bravo"),
              ("Outward", '<w:ind w:left="0"/>', "Charlie"), ("Outward", None, "Delta"),
              ("Hanging", '<w:ind w:firstLine="0"/>', "Echo"), ("Hanging", None, "Foxtrot"),
              ("Narrow", '<w:ind w:right="0"/>', "Golf"), ("Narrow", None, "Hotel"))


def own_indents_docx(path):
    styles = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
              '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" '
              'w:hAnsi="Liberation Serif"/><w:sz w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>'
              '<w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
              '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>')
    for name, ind in DOCX_STYLES:
        styles += (f'<w:style w:type="paragraph" w:styleId="{name}"><w:name w:val="{name}"/>'
                   f'<w:basedOn w:val="Normal"/><w:pPr>{ind}</w:pPr></w:style>')
    styles += '</w:styles>'
    body = ""
    for style, own, marker in DOCX_PARAS:
        body += (f'<w:p><w:pPr><w:pStyle w:val="{style}"/>{own or ""}</w:pPr><w:r><w:t>{marker} {FILLER}</w:t>'
                 '</w:r></w:p>')
    parts = first_parts()
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.wordprocessingml.styles+xml"/></Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}styles" Target="styles.xml"/></Relationships>')
    parts['word/styles.xml'] = styles
    parts['word/document.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}'
        '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')
    write_package(path, parts)


def raised_rtf():
    return (HEAD + r"\pard\plain\f0\fs24 Alpha {\up2147483647 Up} Beta {\dn2147483647 Down} Gamma\par" + "\n" +
            r"\pard\plain\f0\fs24 " + FILLER + r"\par}")


def raised_docx(path):
    def run(text, position=None):
        props = f'<w:rPr><w:position w:val="{position}"/></w:rPr>' if position is not None else ''
        return f'<w:r>{props}<w:t xml:space="preserve">{text}</w:t></w:r>'

    body = ('<w:p>' + run('Alpha ') + run('Up', 2147483647) + run(' Beta ') + run('Down', -2147483648) +
            run(' Gamma') + '</w:p>' + '<w:p>' + run(FILLER) + '</w:p>')
    parts = first_parts()
    parts['word/document.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}'
        '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')
    write_package(path, parts)


for name, text in (("indents.rtf", indents()), ("fallback.rtf", fallback()), ("own-indents.rtf", own_indents_rtf()),
                   ("raised.rtf", raised_rtf())):
    with open(name, "w", encoding="ascii") as f:
        f.write(text)
own_indents_docx("own-indents.docx")
raised_docx("raised.docx")
