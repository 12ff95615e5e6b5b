#!/usr/bin/python3
"""Re-makes the fixtures of Tests/KDN/layout/test_KDNPagesAsLibreOffice.cpp and of the fixture words
test of Tests/vcl/test_PageFidelity.cpp (run from any folder).
Letter pages with 1 in margins (a body 648 pt high), header and footer 0.5 in from the edges,
Liberation Serif 12 pt, no space after paragraphs; with --reference also the words of LibreOffice's
PDF of each (pdftotext -bbox), one "page N" line per page and "X0 Y0 X1 Y1 WORD" lines, as
<name>.words (<name>-<extension>.words for a file that is not DOCX).

exact_rows.docx: "Opening", then a table of two columns and 60 rows "RowN ValueN", every row exactly
14.2 pt high (hRule exact, 284 twips) with single borders; every fifth row's second cell holds a
second paragraph "CutN" that does not fit in the row and is cut. The rows stand 14.2 pt apart, 44 on
page 1 below the opening paragraph (a row moves whole to the next page), the rest on page 2.

title_sections.docx: three sections that start on new pages, each of 60 paragraphs "SnPm" (a page
and a bit). The first names a default header and footer ("DefaultHead", "DefaultFoot") and first-page
ones ("FirstHead", "FirstFoot") and has a title page; the second names none and has none; the
third names the first's first-page ones again and has a title page. The second and third go on
with the first's default header and footer: FirstHead on pages 1 and 5, DefaultHead on the others,
as the footers.

bare_first_section.docx: two sections that start on new pages, of 60 paragraphs "SnPm" each; the
first names no header, the second (the last) a default one, "LaterHead": the first section's pages
show no header, the second's show LaterHead.

cover_section.docx: two sections that start on new pages, of 60 paragraphs "SnPm" each; the first
names a default header "RunHead" and a first-page one "CoverHead" and has a title page, the second
(the last) names none and has none: CoverHead on page 1, RunHead on every other page.

kept_table.docx: 40 paragraphs "FillN", then a caption "Caption" kept with the next paragraph, then
a table whose first row holds five paragraphs "CellN" in its first cell: the caption and the row
do not fit below the fillers; the row may go on over the page, so the caption stays on page 1 with the
row's first line.

kept_rows.docx: 42 paragraphs "FillN", then a caption "Caption" whose style keeps it with the next
paragraph, then a table whose first two rows (two lines each, "TopNa", "TopNb", "SideN") have all
their paragraphs kept with the next and so go with the row after them ("Low3"): the caption, the two
rows and that row's first line do not fit below the fillers, so they all go to page 2.

aligned_tables.docx and aligned_tables.rtf: "Before", then three tables of one row of two 100 pt
cells (108 twips of cell margin at each side): the first centred ("CentreA", "CentreB"), the second
at the right ("RightA", "RightB"), the third at the left with an indent of 36 pt ("LeftA",
"LeftB"), each followed by a paragraph ("Between", "After", "Closing"). The DOCX file also has a
floating table at the right of the margins (tblpXSpec="right"; "FloatA", "FloatB") after "Closing".
The DOCX file aligns by w:tblPr/w:jc, the RTF file by \\trqc and \\trqr. With --doc LibreOffice saves
each as a Word 97-2003 file (aligned_tables.doc of the DOCX file, aligned_tables_rtf.doc of the RTF
file), which aligns its rows by the table justification codes.

notes.docx and notes.rtf: 12 paragraphs "BodyN" each with a footnote "NoteN" (numbers 1 to 12),
then 3 paragraphs "EndsN" each with an endnote "EndnoteN" numbered in lower-case roman (i, ii, iii):
the marks of two and more characters in the body and in the notes area.

section_end_full.docx: a first section of 46 paragraphs "FullN" of exactly 14 pt (644 pt of the
648), closed by an empty paragraph of its own, and a second section starting a new page ("NextN").
trailing_empty.docx: 46 paragraphs "FullN" of exactly 14 pt, then three empty ones.
heading_foot.docx: 45 paragraphs "FootN" of exactly 14 pt, then a heading "Heading" of exactly 18 pt
(down to 648 pt, the body's foot), then "AfterN".

leaders.docx and leaders.rtf: "Chapter" then a tab to a right stop at 450 pt with a dot leader,
ending the paragraph; "Name" then a tab to a left stop at 300 pt with an underline leader, then
"Date"; a table of one row of two 150 pt cells whose first holds "Item", a tab to a right stop at
200 pt with a dot leader (past the cell) and "5".

formfields.rtf: a table of one row of three 100 pt cells: "Pick" and a drop-down form field showing
"textfield" in the first, "Next" in the second; then "Tick", a check box form field of 20 pt
(\\ffhps40) and "Label" in a paragraph of 12 pt text; then a check box of the text's size
(\\ffsize0 and no \\ffhps) and "Plain".

frames.docx and frames.rtf: "Opening", then a paragraph "Boxed text" in a frame 144 pt wide placed
216 pt from the page's left edge and 144 pt from its top, then "Body", then two paragraphs "Righted"
and "Under" in one frame 100 pt wide at 288 pt from the page's top, at the right of the margins (the
RTF file: 150 pt from the left margin), then "Closing".

float_tables.docx: "Opening", then a floating table of two rows of two 75 pt bordered cells ("RowAn",
"RowBn") at the right of the margins, 10 pt below the top of the paragraph after it (w:tblpPr
vertAnchor text, tblpXSpec right, tblpY 200, 9 pt from the text at each side), then four paragraphs
"SideN" of eleven words that go around it, 13 "FillN", then a table of three rows ("PageAn",
"PageBn") placed from the page's top left (tblpX 1548, tblpY 7200: 360 pt down), then four paragraphs
"LowN" of eleven words, those beside it going around it, and "Closing".
long_float.docx: "Opening", then the first of these tables with 70 rows ("LongAn", "LongBn"), higher than a
page, then two paragraphs "SideN" and "Closing": the table goes on over the pages (LibreOffice sets it whole
on one page from the paper's top edge and cuts the rows below the page, so no reference is kept).

nested_frames.docx and nested_frames.rtf: a header of a capital "H" dropped through three lines
(exact lines of 41.4 pt, the letter 59.5 pt) into "Headed" and thirty words, a paragraph "Tagged" in
a frame 72 pt wide at the right of the margins and "Tail"; the body "Opening", a table of one row of
two 216 pt cells, the first holding a capital "C" dropped into "Celled" and 21 words, the second a
framed paragraph "Framed" (72 pt wide, at the right of its column) and "Beside" and 21 words; then
"Closing", a capital "S" dropped into a paragraph of one line, "Short", and "Unmoved" after it, which
LibreOffice sets at the margin. LibreOffice's PDF of the DOCX file is the reference of both (it sets the RTF file's
dropped capitals without the text around them)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import OD, PAGE  # noqa: E402
import letter_fixture  # noqa: E402
from letter_fixture import NS, as_doc, styles, write_pdf_words  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
STYLES = styles('<w:style w:type="paragraph" w:styleId="Kept"><w:name w:val="Kept"/><w:basedOn w:val="Normal"/>'
                '<w:pPr><w:keepNext/></w:pPr></w:style>')


def package(path, body, extra_parts=None, rels=''):
    letter_fixture.package(path, body, extra_parts, rels, STYLES)


def para(text, ppr=''):
    return f'<w:p>{f"<w:pPr>{ppr}</w:pPr>" if ppr else ""}<w:r><w:t>{text}</w:t></w:r></w:p>'


def cell(paras, width=3000):
    return f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/></w:tcPr>{"".join(paras)}</w:tc>'


def table(rows, borders=True):
    edge = ''.join(f'<w:{e} w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
                   for e in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
    return ('<w:tbl><w:tblPr><w:tblW w:w="6000" w:type="dxa"/>' +
            (f'<w:tblBorders>{edge}</w:tblBorders>' if borders else '') +
            '</w:tblPr><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>' + ''.join(rows) +
            '</w:tbl>')


def exact_rows():
    rows = []
    for n in range(1, 61):
        second = [para(f'Value{n}')] + ([para(f'Cut{n}')] if n % 5 == 0 else [])
        rows.append('<w:tr><w:trPr><w:trHeight w:val="284" w:hRule="exact"/></w:trPr>' +
                    cell([para(f'Row{n}')]) + cell(second) + '</w:tr>')
    body = para('Opening') + table(rows) + para('Closing') + f'<w:sectPr>{PAGE}</w:sectPr>'
    package(os.path.join(HERE, 'exact_rows.docx'), body)


def title_sections():
    def hdrftr(kind, text):
        tag = 'hdr' if kind == 'header' else 'ftr'
        return f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:{tag} {NS}>{para(text)}</w:{tag}>'

    parts = {'word/header1.xml': hdrftr('header', 'DefaultHead'), 'word/header2.xml': hdrftr('header', 'FirstHead'),
             'word/footer1.xml': hdrftr('footer', 'DefaultFoot'), 'word/footer2.xml': hdrftr('footer', 'FirstFoot')}
    rels = ''.join(f'<Relationship Id="rId{i + 2}" Type="{OD}{name.split("/")[1][:6]}" '
                   f'Target="{name.split("/")[1]}"/>' for i, name in enumerate(parts))
    refs = ('<w:headerReference w:type="default" r:id="rId2"/><w:headerReference w:type="first" r:id="rId3"/>'
            '<w:footerReference w:type="default" r:id="rId4"/><w:footerReference w:type="first" r:id="rId5"/>')
    body = ''
    # The third names the first-page ones again: LibreOffice does not carry a first-page header over
    # to a later section that leaves it out (the formats' rule would).
    again = '<w:headerReference w:type="first" r:id="rId3"/><w:footerReference w:type="first" r:id="rId5"/>'
    sections = [(refs, True), ('', False), (again, True)]
    for s, (ref, title) in enumerate(sections, 1):
        paras = [para(f'S{s}P{m}') for m in range(1, 61)]
        sect = f'<w:sectPr>{ref}<w:type w:val="nextPage"/>{PAGE}{"<w:titlePg/>" if title else ""}</w:sectPr>'
        if s < len(sections):
            paras[-1] = para(f'S{s}P60', sect)
            body += ''.join(paras)
        else:
            body += ''.join(paras) + sect
    package(os.path.join(HERE, 'title_sections.docx'), body, parts, rels)


def bare_first_section():
    parts = {'word/header1.xml': f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>'
                                 f'{para("LaterHead")}</w:hdr>'}
    rels = f'<Relationship Id="rId2" Type="{OD}header" Target="header1.xml"/>'
    paras = [para(f'S1P{m}') for m in range(1, 61)]
    paras[-1] = para('S1P60', f'<w:sectPr><w:type w:val="nextPage"/>{PAGE}</w:sectPr>')
    body = (''.join(paras) + ''.join(para(f'S2P{m}') for m in range(1, 61)) +
            f'<w:sectPr><w:headerReference w:type="default" r:id="rId2"/><w:type w:val="nextPage"/>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'bare_first_section.docx'), body, parts, rels)


def cover_section():
    parts = {'word/header1.xml': f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>'
                                 f'{para("RunHead")}</w:hdr>',
             'word/header2.xml': f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>'
                                 f'{para("CoverHead")}</w:hdr>'}
    rels = (f'<Relationship Id="rId2" Type="{OD}header" Target="header1.xml"/>'
            f'<Relationship Id="rId3" Type="{OD}header" Target="header2.xml"/>')
    refs = '<w:headerReference w:type="default" r:id="rId2"/><w:headerReference w:type="first" r:id="rId3"/>'
    paras = [para(f'S1P{m}') for m in range(1, 61)]
    paras[-1] = para('S1P60', f'<w:sectPr>{refs}<w:type w:val="nextPage"/>{PAGE}<w:titlePg/></w:sectPr>')
    body = (''.join(paras) + ''.join(para(f'S2P{m}') for m in range(1, 61)) +
            f'<w:sectPr><w:type w:val="nextPage"/>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'cover_section.docx'), body, parts, rels)


def kept_table():
    first = cell([para(f'Cell{n}') for n in range(1, 6)])
    rows = ['<w:tr>' + first + cell([para('Side')]) + '</w:tr>',
            '<w:tr>' + cell([para('Next')]) + cell([para('Row')]) + '</w:tr>']
    body = (''.join(para(f'Fill{n}') for n in range(1, 41)) + para('Caption', '<w:keepNext/>') + table(rows) +
            para('Closing') + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'kept_table.docx'), body)


def kept_rows():
    kept = '<w:keepNext/>'
    rows = ['<w:tr>' + cell([para(f'Top{n}a', kept), para(f'Top{n}b', kept)]) + cell([para(f'Side{n}', kept)]) +
            '</w:tr>' for n in (1, 2)]
    rows += ['<w:tr>' + cell([para(f'Low{n}')]) + cell([para(f'Right{n}')]) + '</w:tr>' for n in (3, 4, 5)]
    body = (''.join(para(f'Fill{n}') for n in range(1, 43)) + para('Caption', '<w:pStyle w:val="Kept"/>') +
            table(rows, borders=False) + para('Closing') + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'kept_rows.docx'), body)


def aligned_tables():
    mar = '<w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar>'

    def tbl(names, ppr):
        return (f'<w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/>{ppr}{mar}</w:tblPr><w:tblGrid>'
                '<w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid><w:tr>' +
                ''.join(cell([para(n)], 2000) for n in names) + '</w:tr></w:tbl>')

    body = (para('Before') + tbl(('CentreA', 'CentreB'), '<w:jc w:val="center"/>') + para('Between') +
            tbl(('RightA', 'RightB'), '<w:jc w:val="right"/>') + para('After') +
            tbl(('LeftA', 'LeftB'), '<w:tblInd w:w="720" w:type="dxa"/>') + para('Closing') +
            tbl(('FloatA', 'FloatB'), '<w:tblpPr w:leftFromText="180" w:rightFromText="180" w:vertAnchor="text" '
                'w:horzAnchor="margin" w:tblpXSpec="right" w:tblpY="200"/>') + para('') + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'aligned_tables.docx'), body)

    def row(names, how):
        return (f'\\trowd{how}\\trgaph108\\cellx2000\\cellx4000\\pard\\plain\\intbl\\f0\\fs24 ' +
                ''.join(f'{n}\\cell ' for n in names) + '\\row\n')

    rtf = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\paperw12240\\paperh15840'
           '\\margl1440\\margr1440\\margt1440\\margb1440\n'
           '\\pard\\plain\\f0\\fs24 Before\\par\n' + row(('CentreA', 'CentreB'), '\\trqc') +
           '\\pard\\plain\\f0\\fs24 Between\\par\n' + row(('RightA', 'RightB'), '\\trqr') +
           '\\pard\\plain\\f0\\fs24 After\\par\n' + row(('LeftA', 'LeftB'), '\\trleft612') +
           '\\pard\\plain\\f0\\fs24 Closing\\par\n}\n')
    with open(os.path.join(HERE, 'aligned_tables.rtf'), 'w', newline='') as f:
        f.write(rtf)


def notes():
    sup = '<w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'

    def note_part(tag, texts):
        sep = (f'<w:{tag} w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:{tag}>'
               f'<w:{tag} w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r>'
               f'</w:p></w:{tag}>')
        return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:{tag}s {NS}>{sep}' +
                ''.join(f'<w:{tag} w:id="{i}"><w:p><w:r>{sup}<w:{tag}Ref/></w:r><w:r><w:t xml:space="preserve"> {t}'
                        f'</w:t></w:r></w:p></w:{tag}>' for i, t in enumerate(texts, 1)) + f'</w:{tag}s>')

    parts = {'word/footnotes.xml': note_part('footnote', [f'Note{n}' for n in range(1, 13)]),
             'word/endnotes.xml': note_part('endnote', [f'Endnote{n}' for n in range(1, 4)])}
    rels = (f'<Relationship Id="rId2" Type="{OD}footnotes" Target="footnotes.xml"/>'
            f'<Relationship Id="rId3" Type="{OD}endnotes" Target="endnotes.xml"/>')
    body = ''.join(f'<w:p><w:r><w:t>Body{n}</w:t></w:r><w:r>{sup}<w:footnoteReference w:id="{n}"/></w:r></w:p>'
                   for n in range(1, 13))
    body += ''.join(f'<w:p><w:r><w:t>Ends{n}</w:t></w:r><w:r>{sup}<w:endnoteReference w:id="{n}"/></w:r></w:p>'
                    for n in range(1, 4))
    body += f'<w:sectPr><w:endnotePr><w:numFmt w:val="lowerRoman"/></w:endnotePr>{PAGE}</w:sectPr>'
    package(os.path.join(HERE, 'notes.docx'), body, parts, rels)

    def mark(kind, n, text):
        alt = '\\ftnalt' if kind == 'end' else ''
        return (f'\\pard\\plain\\f0\\fs24 {text}{{\\super\\chftn}}{{\\footnote{alt}\\pard\\plain\\f0\\fs20 '
                f'{{\\super\\chftn}} {"Endnote" if kind == "end" else "Note"}{n}}}\\par\n')

    rtf = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\paperw12240\\paperh15840'
           '\\margl1440\\margr1440\\margt1440\\margb1440\\fet2\\ftnbj\\aenddoc\\ftnnar\\aftnnrlc\n' +
           ''.join(mark('foot', n, f'Body{n}') for n in range(1, 13)) +
           ''.join(mark('end', n, f'Ends{n}') for n in range(1, 4)) + '}\n')
    with open(os.path.join(HERE, 'notes.rtf'), 'w', newline='') as f:
        f.write(rtf)


def page_ends():
    exact = '<w:spacing w:line="280" w:lineRule="exact"/>'
    full = ''.join(para(f'Full{n}', exact) for n in range(1, 47))
    body = (full + f'<w:p><w:pPr>{exact}<w:sectPr>{PAGE}</w:sectPr></w:pPr></w:p>' +
            ''.join(para(f'Next{n}') for n in range(1, 4)) + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'section_end_full.docx'), body)
    body = full + ''.join(para('', exact) for _ in range(3)) + f'<w:sectPr>{PAGE}</w:sectPr>'
    package(os.path.join(HERE, 'trailing_empty.docx'), body)
    body = (''.join(para(f'Foot{n}', exact) for n in range(1, 46)) +
            para('Heading', '<w:spacing w:line="360" w:lineRule="exact"/>') +
            ''.join(para(f'After{n}') for n in range(1, 4)) + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'heading_foot.docx'), body)


def leaders():
    def tabs(kind, leader, pos):
        return f'<w:tabs><w:tab w:val="{kind}" w:leader="{leader}" w:pos="{pos}"/></w:tabs>'

    def tabbed(before, after, ppr):
        tail = f'<w:r><w:t>{after}</w:t></w:r>' if after else ''
        return f'<w:p><w:pPr>{ppr}</w:pPr><w:r><w:t>{before}</w:t></w:r><w:r><w:tab/></w:r>{tail}</w:p>'

    row = ('<w:tbl><w:tblPr><w:tblW w:w="6000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/>'
           '<w:gridCol w:w="3000"/></w:tblGrid><w:tr>' +
           cell([tabbed('Item', '5', tabs('right', 'dot', 4000))]) + cell([para('Other')]) + '</w:tr></w:tbl>')
    body = (tabbed('Chapter', '', tabs('right', 'dot', 9000)) + tabbed('Name', 'Date', tabs('left', 'underscore', 6000)) +
            row + para('Closing') + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'leaders.docx'), body)
    rtf = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\paperw12240\\paperh15840'
           '\\margl1440\\margr1440\\margt1440\\margb1440\n'
           '\\pard\\plain\\tqr\\tldot\\tx9000\\f0\\fs24 Chapter\\tab\\par\n'
           '\\pard\\plain\\tlul\\tx6000\\f0\\fs24 Name\\tab Date\\par\n'
           '\\trowd\\trgaph108\\trleft-108\\cellx2892\\cellx5892\\pard\\plain\\intbl\\tqr\\tldot\\tx4000\\f0\\fs24 '
           'Item\\tab 5\\cell\\pard\\plain\\intbl\\f0\\fs24 Other\\cell\\row\n'
           '\\pard\\plain\\f0\\fs24 Closing\\par\n}\n')
    with open(os.path.join(HERE, 'leaders.rtf'), 'w', newline='') as f:
        f.write(rtf)


def formfields():
    drop = ('{\\field{\\*\\fldinst{ FORMDROPDOWN {\\*\\formfield{\\fftype2\\ffres0\\ffhaslistbox\\ffdefres0'
            '{\\*\\ffname Drop1}{\\*\\ffl textfield}{\\*\\ffl other}}}}}{\\fldrslt textfield}}')

    def check(size):
        return ('{\\field{\\*\\fldinst{ FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres25\\fftypetxt0'
                f'{size}\\ffdefres0{{\\*\\ffname Check{len(size)}}}}}}}}}}}{{\\fldrslt }}}}')

    big, plain = '\\ffsize1\\ffhps40', '\\ffsize0'
    rtf = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\paperw12240\\paperh15840'
           '\\margl1440\\margr1440\\margt1440\\margb1440\n'
           '\\trowd\\trgaph108\\trleft-108\\cellx1892\\cellx3892\\cellx5892\\pard\\plain\\intbl\\f0\\fs24 '
           f'Pick {drop}\\cell\\pard\\plain\\intbl\\f0\\fs24 Next\\cell\\pard\\plain\\intbl\\f0\\fs24 '
           'Last\\cell\\row\n'
           '\\pard\\plain\\f0\\fs24 Tick ' + check(big) + ' Label\\par\n'
           '\\pard\\plain\\f0\\fs24 Box ' + check(plain) + ' Plain\\par\n'
           '\\pard\\plain\\f0\\fs24 Closing\\par\n}\n')
    with open(os.path.join(HERE, 'formfields.rtf'), 'w', newline='') as f:
        f.write(rtf)


def frames():
    def framed(text, pr):
        return f'<w:p><w:pPr><w:framePr {pr}/></w:pPr><w:r><w:t>{text}</w:t></w:r></w:p>'

    boxed = 'w:w="2880" w:wrap="around" w:hAnchor="page" w:vAnchor="page" w:x="4320" w:y="2880"'
    right = 'w:w="2000" w:wrap="around" w:hAnchor="margin" w:vAnchor="page" w:xAlign="right" w:y="5760"'
    body = (para('Opening') + framed('Boxed text', boxed) + para('Body') + framed('Righted', right) +
            framed('Under', right) + para('Closing') + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'frames.docx'), body)
    rtf = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\paperw12240\\paperh15840'
           '\\margl1440\\margr1440\\margt1440\\margb1440\n'
           '\\pard\\plain\\f0\\fs24 Opening\\par\n'
           '\\pard\\plain\\phpg\\posx4320\\pvpg\\posy2880\\absw2880\\f0\\fs24 Boxed text\\par\n'
           '\\pard\\plain\\f0\\fs24 Body\\par\n'
           '\\pard\\plain\\phmrg\\posx3000\\pvpg\\posy5760\\absw2000\\f0\\fs24 Righted\\par\n'
           '\\pard\\plain\\phmrg\\posx3000\\pvpg\\posy5760\\absw2000\\f0\\fs24 Under\\par\n'
           '\\pard\\plain\\f0\\fs24 Closing\\par\n}\n')
    with open(os.path.join(HERE, 'frames.rtf'), 'w', newline='') as f:
        f.write(rtf)


def float_tables():
    mar = '<w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar>'
    edge = ''.join(f'<w:{e} w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
                   for e in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))

    def tbl(rows, place):
        return (f'<w:tbl><w:tblPr><w:tblpPr {place}/><w:tblW w:w="3000" w:type="dxa"/>'
                f'<w:tblBorders>{edge}</w:tblBorders>{mar}</w:tblPr><w:tblGrid><w:gridCol w:w="1500"/>'
                '<w:gridCol w:w="1500"/></w:tblGrid>' +
                ''.join('<w:tr>' + ''.join(cell([para(n)], 1500) for n in r) + '</w:tr>' for r in rows) + '</w:tbl>')

    words = 'alpha beta gamma delta epsilon zeta theta iota kappa lambda'
    beside = ''.join(para(f'Side{n} {words}') for n in range(1, 5))
    under = ''.join(para(f'Low{n} {words}') for n in range(1, 5))
    right = ('w:leftFromText="180" w:rightFromText="180" w:vertAnchor="text" w:horzAnchor="margin" '
             'w:tblpXSpec="right" w:tblpY="200"')
    paged = ('w:leftFromText="180" w:rightFromText="180" w:vertAnchor="page" w:horzAnchor="page" '
             'w:tblpX="1548" w:tblpY="7200"')
    body = (para('Opening') + tbl([('RowA1', 'RowB1'), ('RowA2', 'RowB2')], right) + beside +
            ''.join(para(f'Fill{n}') for n in range(1, 14)) +
            tbl([('PageA1', 'PageB1'), ('PageA2', 'PageB2'), ('PageA3', 'PageB3')], paged) + under +
            para('Closing') + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'float_tables.docx'), body)
    rows = [(f'LongA{n}', f'LongB{n}') for n in range(1, 71)]
    body = (para('Opening') + tbl(rows, right) + ''.join(para(f'Side{n} {words}') for n in range(1, 3)) +
            para('Closing') + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'long_float.docx'), body)


def nested_frames():
    words = 'alpha beta gamma delta epsilon zeta theta iota kappa lambda'
    short = 'alpha beta gamma delta epsilon zeta theta'

    def drop(letter):
        # Three lines of 13.8 pt: the letter as large as a word processor makes it for them.
        return ('<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="3" w:wrap="around" w:vAnchor="text" '
                'w:hAnchor="text"/><w:spacing w:line="828" w:lineRule="exact"/></w:pPr><w:r><w:rPr>'
                f'<w:position w:val="-6"/><w:sz w:val="119"/></w:rPr><w:t>{letter}</w:t></w:r></w:p>')

    def framed(text, pr):
        return f'<w:p><w:pPr><w:framePr {pr}/></w:pPr><w:r><w:t>{text}</w:t></w:r></w:p>'

    hdr = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>' + drop('H') +
           para(f'Headed {words} {words} {words}') +
           framed('Tagged', 'w:w="1440" w:wrap="around" w:vAnchor="text" w:hAnchor="margin" w:xAlign="right"') +
           para('Tail') + '</w:hdr>')
    rels = f'<Relationship Id="rId2" Type="{OD}header" Target="header1.xml"/>'
    row = ('<w:tbl><w:tblPr><w:tblW w:w="8640" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="4320"/>'
           '<w:gridCol w:w="4320"/></w:tblGrid><w:tr>' +
           cell([drop('C'), para(f'Celled {short} {short} {short}')], 4320) +
           cell([framed('Framed', 'w:w="1440" w:wrap="around" w:vAnchor="text" w:hAnchor="text" w:xAlign="right"'),
                 para(f'Beside {short} {short} {short}')], 4320) + '</w:tr></w:tbl>')
    body = (para('Opening') + row + para('Closing') + drop('S') + para('Short') + para('Unmoved') +
            f'<w:sectPr><w:headerReference w:type="default" r:id="rId2"/>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'nested_frames.docx'), body, {'word/header1.xml': hdr}, rels)
    dropped = '\\pvpara\\phcol\\dropcapli3\\dropcapt1\\sl-828\\slmult0'
    rtf = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\paperw12240\\paperh15840'
           '\\margl1440\\margr1440\\margt1440\\margb1440\\headery720\n'
           '{\\header\\pard\\plain' + dropped + '\\f0\\fs119\\dn6 H\\par\n'
           f'\\pard\\plain\\f0\\fs24 Headed {words} {words} {words}\\par\n'
           '\\pard\\plain\\phmrg\\posxr\\absw1440\\f0\\fs24 Tagged\\par\n'
           '\\pard\\plain\\f0\\fs24 Tail\\par}\n'
           '\\pard\\plain\\f0\\fs24 Opening\\par\n'
           '\\trowd\\trgaph108\\trleft-108\\cellx4212\\cellx8532\n'
           '\\pard\\plain\\intbl' + dropped + '\\f0\\fs119\\dn6 C\\par\n'
           f'\\pard\\plain\\intbl\\f0\\fs24 Celled {short} {short} {short}\\cell\n'
           '\\pard\\plain\\intbl\\phcol\\posxr\\absw1440\\f0\\fs24 Framed\\par\n'
           f'\\pard\\plain\\intbl\\f0\\fs24 Beside {short} {short} {short}\\cell\\row\n'
           '\\pard\\plain\\f0\\fs24 Closing\\par\n'
           '\\pard\\plain' + dropped + '\\f0\\fs119\\dn6 S\\par\n'
           '\\pard\\plain\\f0\\fs24 Short\\par\n\\pard\\plain\\f0\\fs24 Unmoved\\par\n}\n')
    with open(os.path.join(HERE, 'nested_frames.rtf'), 'w', newline='') as f:
        f.write(rtf)


def main():
    exact_rows()
    title_sections()
    kept_table()
    kept_rows()
    bare_first_section()
    cover_section()
    aligned_tables()
    notes()
    page_ends()
    leaders()
    formfields()
    frames()
    float_tables()
    nested_frames()
    if '--doc' in sys.argv:
        as_doc(os.path.join(HERE, 'aligned_tables.docx'), os.path.join(HERE, 'aligned_tables.doc'))
        as_doc(os.path.join(HERE, 'aligned_tables.rtf'), os.path.join(HERE, 'aligned_tables_rtf.doc'))
    if '--reference' in sys.argv:
        for name in ('exact_rows.docx', 'title_sections.docx', 'kept_table.docx', 'kept_rows.docx',
                     'bare_first_section.docx', 'cover_section.docx', 'aligned_tables.docx', 'aligned_tables.rtf',
                     'notes.docx', 'notes.rtf', 'section_end_full.docx', 'trailing_empty.docx', 'heading_foot.docx',
                     'leaders.docx', 'leaders.rtf', 'formfields.rtf',
                     'frames.docx', 'frames.rtf', 'aligned_tables.doc', 'aligned_tables_rtf.doc',
                     'float_tables.docx', 'nested_frames.docx'):
            words = name.replace('.docx', '.words') if name.endswith('.docx') else name.replace('.', '-') + '.words'
            write_pdf_words(os.path.join(HERE, name), os.path.join(HERE, words))


if __name__ == '__main__':
    main()
