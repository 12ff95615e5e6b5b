#!/usr/bin/python3
"""Documents whose pages are no A4 portrait sheet, for the print tests: each page's lines run from
margin to margin, so a page cut at a sheet's edge loses words. Beside each DOCX, its words (one a
line) as written here.

  landscape_letter.docx  one landscape Letter section
  a3_after_letter.docx   a portrait Letter section, then an A3 section

Run from this folder: /usr/bin/python3 make_sheets.py (python3-docx)"""
from docx import Document
from docx.enum.section import WD_ORIENT, WD_SECTION
from docx.shared import Inches, Mm, Pt


def fill(doc, prefix, paragraphs, per):
    words = []
    for p in range(paragraphs):
        line = [f"{prefix}{p:02d}w{i:02d}" for i in range(per)]
        words += line
        para = doc.add_paragraph(" ".join(line))
        para.runs[0].font.size = Pt(11)
    return words


def margins(section):
    section.left_margin = section.right_margin = Inches(0.75)
    section.top_margin = section.bottom_margin = Inches(0.75)


def save(doc, name, words):
    doc.save(name + ".docx")
    with open(name + ".words", "w") as f:
        f.write("\n".join(words) + "\n")


doc = Document()
s = doc.sections[0]
s.orientation = WD_ORIENT.LANDSCAPE
s.page_width, s.page_height = Inches(11), Inches(8.5)
margins(s)
save(doc, "landscape_letter", fill(doc, "L", 6, 40))

doc = Document()
s = doc.sections[0]
s.page_width, s.page_height = Inches(8.5), Inches(11)
margins(s)
words = fill(doc, "P", 3, 8)
s = doc.add_section(WD_SECTION.NEW_PAGE)
s.page_width, s.page_height = Mm(297), Mm(420)
margins(s)
words += fill(doc, "A", 24, 40)
save(doc, "a3_after_letter", words)
