#!/usr/bin/env python3
"""Re-makes fixtures of Tests/KDN/layout/test_KDNPagesAsLibreOffice.cpp and Tests/vcl/test_FloatingObjects.cpp
(run from any folder).

pagenums.docx and pagenums.rtf: Letter pages (1 in margins, Liberation Serif 12 pt), a footer
"Page N" of a PAGE field (Word's field characters in the DOCX file), and three sections that start
on new pages, each of 60 paragraphs "SnPm" (a page and a bit): the first numbered in lower-case
roman from 3 (iii, iv), the second in decimals from 1 again (1, 2), the third going on with the
count in upper-case letters (C, D). The DOCX file declares w:pgNumType w:fmt w:start, the RTF file
\\pgnlcrm, \\pgndec, \\pgnucltr with \\pgnrestart\\pgnstarts and \\pgncont; its first section
starts at 1 (i, ii): LibreOffice takes no start from an RTF file's first section.

row_jc.docx: "Before", a table of one row of two 100 pt cells ("RowA", "RowB") with no alignment of
its own whose row is centred (w:trPr/w:jc), then one whose row is set at the right ("EndA", "EndB"),
then "After".

leaders_past.docx: a table of four rows of two 150 pt cells, each first cell holding "Fee", a tab to
a stop at 200 pt (past the cell) with a dot leader and "5" (the outside fee lists' kind): a right
stop in the first two rows, a left one in the last two; the first and third rows of the text's own
height ("Other", "Lefty" in their second cells), the second and fourth exactly 14.2 pt high
("Exact", "Lexact"); then "Closing".

heading_exact.docx: 45 paragraphs "FootN" of exactly 14 pt (630 pt of the body's 648), then a heading
"Heading" of 20 pt bold letters on a line of exactly 18 pt (its letters some 22 pt high), then
"AfterN": LibreOffice sets the heading at the foot of page 1, its line's 18 pt fitting.

With --doc also LibreOffice's Word 97-2003 file of pagenums.docx (pagenums.doc), which numbers its sections
by the section properties of that format.

With --reference also the words of LibreOffice's PDF of each (NAME.words, NAME-rtf.words for the RTF
file: "page N" lines, then "X0 Y0 X1 Y1 WORD").
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import OD, PAGE  # noqa: E402
from letter_fixture import NS, as_doc, package, write_pdf_words  # noqa: E402

SECTIONS = [('lowerRoman', 3), ('decimal', 1), ('upperLetter', None)]


def para(text, ppr=''):
    return f'<w:p>{f"<w:pPr>{ppr}</w:pPr>" if ppr else ""}<w:r><w:t>{text}</w:t></w:r></w:p>'


def docx():
    footer = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr {NS}><w:p><w:pPr><w:jc w:val="center"/>'
              '</w:pPr><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>'
              '<w:r><w:instrText xml:space="preserve"> PAGE   \\* MERGEFORMAT </w:instrText></w:r>'
              '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r>'
              '<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p></w:ftr>')
    body = ''
    for s, (fmt, start) in enumerate(SECTIONS, 1):
        numbers = f'<w:pgNumType w:fmt="{fmt}"' + (f' w:start="{start}"' if start else '') + '/>'
        sect = f'<w:sectPr><w:footerReference w:type="default" r:id="rId2"/>{PAGE}{numbers}</w:sectPr>'
        paras = [para(f'S{s}P{m}') for m in range(1, 61)]
        if s < len(SECTIONS):
            paras[-1] = para(f'S{s}P60', sect)
            body += ''.join(paras)
        else:
            body += ''.join(paras) + sect
    rels = f'<Relationship Id="rId2" Type="{OD}footer" Target="footer1.xml"/>'
    package(os.path.join(HERE, 'pagenums.docx'), body, {'word/footer1.xml': footer}, rels)


def rtf():
    kinds = {'lowerRoman': '\\pgnlcrm', 'decimal': '\\pgndec', 'upperLetter': '\\pgnucltr'}
    text = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\paperw12240\\paperh15840'
            '\\margl1440\\margr1440\\margt1440\\margb1440\n')
    for s, (fmt, start) in enumerate(SECTIONS, 1):
        restart = f'\\pgnrestart\\pgnstarts{start}' if start and s > 1 else '\\pgncont'
        text += (('\\sect' if s > 1 else '') + '\\sectd\\sbkpage\\footery720' + kinds[fmt] + restart +
                 '\n{\\footer\\pard\\plain\\qc\\f0\\fs24 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\n')
        text += ''.join(f'\\pard\\plain\\f0\\fs24 S{s}P{m}\\par\n' for m in range(1, 61))
    with open(os.path.join(HERE, 'pagenums.rtf'), 'w', newline='') as f:
        f.write(text + '}\n')


def cell(text, width=2000, inner=None):
    return (f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/></w:tcPr>'
            + (inner if inner is not None else para(text)) + '</w:tc>')


def grid_table(rows, widths, rows_ppr=None):
    edge = ''.join(f'<w:{e} w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
                   for e in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
    grid = ''.join(f'<w:gridCol w:w="{w}"/>' for w in widths)
    return (f'<w:tbl><w:tblPr><w:tblW w:w="{sum(widths)}" w:type="dxa"/><w:tblBorders>{edge}</w:tblBorders>'
            f'<w:tblLayout w:type="fixed"/><w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" '
            f'w:lastColumn="0" w:noHBand="0" w:noVBand="1"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>'
            + ''.join(rows) + '</w:tbl>')


def row_jc():
    def row(jc, a, b):
        return (f'<w:tr><w:trPr><w:jc w:val="{jc}"/></w:trPr>' + cell(a) + cell(b) + '</w:tr>')
    body = (para('Before') + grid_table([row('center', 'RowA', 'RowB')], [2000, 2000]) + para('Between') +
            grid_table([row('right', 'EndA', 'EndB')], [2000, 2000]) + para('After') + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'row_jc.docx'), body)


def leaders_past():
    def fee(kind):
        tabs = f'<w:tabs><w:tab w:val="{kind}" w:leader="dot" w:pos="4000"/></w:tabs>'
        return ('<w:p><w:pPr>' + tabs + '</w:pPr><w:r><w:t>Fee</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>5</w:t></w:r>'
                '</w:p>')

    def row(height, kind, other):
        pr = '<w:trPr><w:trHeight w:val="284" w:hRule="exact"/></w:trPr>' if height else ''
        return f'<w:tr>{pr}' + cell('', 3000, fee(kind)) + cell(other, 3000) + '</w:tr>'
    rows = [row(False, 'right', 'Other'), row(True, 'right', 'Exact'), row(False, 'left', 'Lefty'),
            row(True, 'left', 'Lexact')]
    body = (grid_table(rows, [3000, 3000]) + para('Closing') +
            f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'leaders_past.docx'), body)


def heading_exact():
    exact = '<w:spacing w:line="280" w:lineRule="exact"/>'
    body = (''.join(para(f'Foot{n}', exact) for n in range(1, 46)) +
            '<w:p><w:pPr><w:spacing w:before="0" w:after="0" w:line="360" w:lineRule="exact"/></w:pPr><w:r><w:rPr>'
            '<w:b/><w:sz w:val="40"/></w:rPr><w:t>Heading</w:t></w:r></w:p>' +
            ''.join(para(f'After{n}') for n in range(1, 4)) + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'heading_exact.docx'), body)


def main():
    docx()
    heading_exact()
    rtf()
    row_jc()
    leaders_past()
    if '--doc' in sys.argv:
        as_doc(os.path.join(HERE, 'pagenums.docx'), os.path.join(HERE, 'pagenums.doc'))
    if '--reference' in sys.argv:
        for name in ('pagenums.docx', 'pagenums.rtf', 'pagenums.doc', 'row_jc.docx', 'leaders_past.docx',
                     'heading_exact.docx'):
            stem, ext = os.path.splitext(name)
            words = stem + ('' if ext == '.docx' else '-' + ext[1:]) + '.words'
            write_pdf_words(os.path.join(HERE, name), os.path.join(HERE, words))


if __name__ == '__main__':
    main()
