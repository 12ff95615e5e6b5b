#!/usr/bin/env python3
"""Re-makes the fixtures of Tests/KDN/formats/test_KDNRtfFidelity.cpp (standard library only): what
an RTF file or a package says that goes through RTF. Run from this folder:
/usr/bin/python3 make_fidelity.py

table_plain.rtf      a table of two rows whose cells name no borders (\\clbrdrX), then a paragraph;
table_ruled.rtf      the same table with single borders on every side of each cell.
two_tables.docx      a paragraph, a table of two cells, right after it a table of three cells, a
                     paragraph: two tables with nothing between them.
protect_format.docx  formatting restricted to the allowed styles (w:formatting="1", enforced) and no
                     editing restricted (no w:edit).
protect_ranges.docx  read-only protection, enforced, with two ranges anyone may edit: "Editable"
                     inside a paragraph (w:permStart w:edGrp="everyone"), and a paragraph a user
                     may edit (w:ed="DOMAIN\\jo").
protect_ranges.rtf   the same as word processors write it in RTF: \\readprot, a user table
                     (\\protusertbl) and \\protstartN ... \\protendN.
protect_bookmarks.rtf  the same ranges as bookmarks named "permission-for-group:1:everyone" and
                     "permission-for-user:2:DOMAIN\\jo", as another word processor writes them.
settings.rtf         a yellow page (\\viewbksp1 {\\*\\background} shape filled FFFF99), automatic
                     hyphenation (\\hyphauto1), footnotes numbered again on each page (\\ftnrstpg),
                     endnotes at each section (\\aftnrestart), a footnote, a link with a tooltip
                     (HYPERLINK \\o) and words with emphasis marks (\\accdot, \\acccomma).
frame_group.rtf      a framed paragraph (\\posx, \\posy, \\absw) whose \\pard and frame words stand
                     in a group that closes after its \\par, then two paragraphs without \\pard.
pages_sect_end.rtf   three paragraphs on three pages (\\page), the last in a group, then a \\sect
                     after the group and the end of the file: three pages.
pages_frames.rtf     a frame placed from the margin, a \\page, another frame placed from the
                     margin: two pages, a frame on each.
pages_columns.rtf    a section of two columns whose words a \\column divides, then more words: one
                     page.
sbknone_header.rtf   a section with a header of its own ("HeadOne"), then a section that starts on the
                     same page (\\sbknone) with a header of its own ("HeadTwo") and goes on to a
                     second page (\\page): its header heads the page it begins, page 2.
checkbox_large.rtf   a check box form field whose code is in 20-point letters (\\fs40 in the
                     instruction's group, as word processors write it) in a paragraph of 12 points,
                     its field saying 10 points (\\ffhps20), then its label in 20 points.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from docx_fixture import W, XML, add_parts, borders, document, first_parts, write_package  # noqa: E402

HEAD = (r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman Times New Roman;}}"
        r"{\colortbl;\red0\green0\blue0;}" "\n"
        r"\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440")


def write(name, body, head=HEAD):
    with open(name, "w", newline="\n", encoding="latin-1") as f:
        f.write(head + "\n" + body + "\n}\n")


def rtf_table(cell_borders):
    row = r"\trowd\trgaph108\trleft-108"
    for x in (3000, 6000):
        row += cell_borders + r"\cellx" + str(x)
    return (row + "\n" + r"\pard\intbl One\cell Two\cell\row" "\n" + row + "\n" +
            r"\pard\intbl Three\cell Four\cell\row" "\n" r"\pard After the table\par")


def docx_table(words, width):
    cells = ''.join(f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>{t}</w:t></w:r>'
                    '</w:p></w:tc>' for t in words)
    grid = ''.join(f'<w:gridCol w:w="{width}"/>' for _ in words)
    return (f'<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/>{borders()}<w:tblLook w:val="04A0"/></w:tblPr>'
            f'<w:tblGrid>{grid}</w:tblGrid><w:tr>{cells}</w:tr></w:tbl>')


def para(text):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def package(name, body, protection):
    parts = first_parts()
    parts['word/document.xml'] = document(body)
    settings = f'{XML}<w:settings xmlns:w="{W}"><w:zoom w:percent="100"/>{protection}<w:defaultTabStop w:val="720"/>' \
               '<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word"' \
               ' w:val="15"/></w:compat></w:settings>'
    add_parts(parts, [('rId1', 'settings', 'settings.xml', 'settings', settings)])
    write_package(name, parts)


def main():
    write("table_plain.rtf", rtf_table(""))
    ruled = "".join(rf"\clbrdr{s}\brdrs\brdrw10 " for s in "tlbr")
    write("table_ruled.rtf", rtf_table(ruled))
    package("two_tables.docx",
            para("Before") + docx_table(["A1", "A2"], 3000) + docx_table(["B1", "B2", "B3"], 2000) + para("After"),
            "")
    package("protect_format.docx", para("Formatting only"),
            '<w:documentProtection w:formatting="1" w:enforcement="1"/>')
    package("protect_ranges.docx",
            para("Locked words") +
            '<w:p><w:r><w:t xml:space="preserve">Before </w:t></w:r><w:permStart w:id="1" w:edGrp="everyone"/>'
            '<w:r><w:t>Editable</w:t></w:r><w:permEnd w:id="1"/><w:r><w:t xml:space="preserve"> after</w:t></w:r></w:p>'
            '<w:p><w:permStart w:id="2" w:ed="DOMAIN\\jo"/><w:r><w:t>Jo may edit</w:t></w:r><w:permEnd w:id="2"/></w:p>'
            + para("Locked again"),
            '<w:documentProtection w:edit="readOnly" w:enforcement="1"/>')
    ranges = (r"\pard Locked words\par" "\n"
              r"\pard Before {\*\protstart0}Editable{\*\protend0} after\par" "\n"
              r"\pard\protstart1 Jo may edit\protend1\par" "\n"
              r"\pard Locked again\par")
    write("protect_ranges.rtf", r"\readprot{\*\protusertbl {Everyone;}{DOMAIN\\jo;}}" "\n" + ranges)
    write("protect_bookmarks.rtf", r"\readprot" "\n" + ranges
          .replace(r"{\*\protstart0}", r"{\*\bkmkstart permission-for-group:1:everyone}")
          .replace(r"{\*\protend0}", r"{\*\bkmkend permission-for-group:1:everyone}")
          .replace(r"\protstart1 ", r"{\*\bkmkstart permission-for-user:2:DOMAIN\\jo}")
          .replace(r"\protend1", r"{\*\bkmkend permission-for-user:2:DOMAIN\\jo}"))
    write("settings.rtf",
          r"\hyphauto1\ftnrstpg\aftnrestart" "\n"
          r"\viewbksp1{\*\background{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 1}}{\sp{\sn fillColor}{\sv 10092543}}}}}"
          "\n"
          r"\pard Coloured page{\super\chftn{\footnote\pard\plain{\super\chftn} The note}}\par" "\n"
          r'\pard See {\field{\*\fldinst HYPERLINK "http://example.com/" \\o "Go to the example"}'
          r"{\fldrslt Example}} here\par" "\n"
          r"\pard {\accdot Dotted} and {\acccomma Commas} marks\par")
    write("frame_group.rtf",
          r"\pard Body before\par" "\n"
          r"{\pard\phmrg\pvmrg\posx5040\posy2880\absw2880 Framed words\par}" "\n"
          r"Body after one\par" "\n" r"Body after two\par")
    write("pages_sect_end.rtf",
          r"\pard Page one\par" "\n" r"\pard\page Page two\par" "\n" r"{\pard\page Page three\par}\sect ")
    write("pages_frames.rtf",
          r"\pard\phmrg\pvmrg\posx0\posy0\absw4320 First frame\par" "\n"
          r"\pard Body one\par" "\n" r"\pard\page Body two\par" "\n"
          r"\pard\phmrg\pvmrg\posx0\posy0\absw4320 Second frame\par" "\n"
          r"\pard Body three\par")
    write("pages_columns.rtf",
          r"\sectd\cols2\colsx720\pard Left column words\column Right column words\par" "\n"
          r"\pard More words\par")
    write("sbknone_header.rtf",
          r"{\header \pard HeadOne\par}\pard Section one words\par" "\n"
          r"\sect\sectd\sbknone{\header \pard HeadTwo\par}\pard Section two words\par" "\n"
          r"\pard\page More words\par")
    write("checkbox_large.rtf",
          r"\pard\plain\fs24 {\field\flddirty{\*\fldinst {\fs40 FORMCHECKBOX }{\fs40 {\*\formfield{\fftype1\ffres25"
          r"\fftypetxt0\ffhps20{\*\ffname Check1}\ffdefres0}}}}{\fldrslt }}{\fs40 Label}\par")

if __name__ == "__main__":
    main()
