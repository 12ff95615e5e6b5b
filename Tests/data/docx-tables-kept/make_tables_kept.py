#!/usr/bin/env python3
"""Re-makes tables-kept.docx and lo-tables-kept.docx (standard library only). Run from any folder.

tables-kept.docx: tables as Word 2016 writes them on a Letter page (one-inch margins), in table
styles of styles.xml: "TableGrid" (single black lines of half a point on every side and between
the cells), "IndentedGrid" (the grid, indented 1 inch) and "CentredGrid" (the grid, centred).
1. A table in "TableGrid" (tblW auto, tblLook 04A0 with its named attributes, three columns of
   3120 twips): its first row a header row kept on one page, at least 454 twips high, with its
   conditional format (cnfStyle) and Word's ids on the row (rsidR, rsidTr, w14:paraId); the first
   cell hides the table's top and left lines (nil), the third crosses itself with a diagonal line
   (tl2br); a bookmark "Columns" spans the second and third columns. The second row is exactly 397
   twips high and centred; its middle cell hides its bottom line and the line to its right (nil,
   none). The third row has an exception to the table's properties (tblPrEx: its own borders) and
   a cell whose own borders go between and across the cells it would span (insideH, insideV,
   tr2bl).
2. A table in "IndentedGrid" whose own indent is zero (tblInd 0): it starts at the margin.
3. A table in "CentredGrid" whose own alignment is left (jc left): it stands at the margin.
The header holds a one-row table in "IndentedGrid" with a zero indent and a cell hiding its left
line (nil).

shaded-cells.docx: a table in "TableGrid" whose cells Word has shaded (tcPr: tcW, then shd): a
fifth of black over yellow (pct20), red diagonal stripes over white (diagStripe), a quarter of black
over a tint of the theme's first accent (pct25, themeFill accent1, themeFillTint 33), plain yellow
(clear), solid blue over no fill (solid, fill auto), green horizontal stripes over white (horzStripe,
colour 00B050). Then a table in "BandedGrid" (the grid, its first and last rows red and blue, its
first and last columns green and magenta, its odd rows and columns yellow and cyan) whose look is
given by its value alone, as Word 2007 writes it: 0660, the first and last rows shaded, no column
and no banding.

lo-tables-kept.docx: a table as LibreOffice writes it: jc left, tblInd 0, tblBorders without a
style, tblLook with a lower-case value, an empty trPr, cells with their own four sides and insideH,
the last row's cells hiding the bottom line (nil), no table style.

LibreOffice shows each as said (`soffice --convert-to pdf`, `pdftoppm -png`)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import PAGE, WORD_NAMESPACES, XML, W, add_parts, first_parts, write_package  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
LINE = 'w:val="single" w:sz="4" w:space="0" w:color="auto"'


def grid_borders():
    return ('<w:tblBorders>' + ''.join(f'<w:{s} {LINE}/>' for s in ('top', 'left', 'bottom', 'right', 'insideH',
                                                                     'insideV')) + '</w:tblBorders>')


STYLES = (
    f'{XML}<w:styles{WORD_NAMESPACES.replace(" mc:Ignorable", " xmlns:w=" + chr(34) + W + chr(34) + " mc:Ignorable")}>'
    '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Sans" w:eastAsia="Liberation Sans" '
    'w:hAnsi="Liberation Sans" w:cs="Liberation Sans"/><w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="en-US" '
    'w:eastAsia="en-US" w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="160" '
    'w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
    '<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph '
    'Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>'
    '<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>'
    '<w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/>'
    '<w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/>'
    '<w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>'
    '<w:style w:type="numbering" w:default="1" w:styleId="NoList"><w:name w:val="No List"/><w:uiPriority w:val="99"/>'
    '<w:semiHidden/><w:unhideWhenUsed/></w:style>'
    '<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="TableNormal"/>'
    '<w:uiPriority w:val="39"/><w:rsid w:val="00A12B34"/><w:pPr><w:spacing w:after="0" w:line="240" '
    f'w:lineRule="auto"/></w:pPr><w:tblPr>{grid_borders()}</w:tblPr></w:style>'
    '<w:style w:type="table" w:customStyle="1" w:styleId="IndentedGrid"><w:name w:val="Indented Grid"/>'
    '<w:basedOn w:val="TableGrid"/><w:uiPriority w:val="99"/><w:rsid w:val="00A12B34"/><w:pPr><w:spacing '
    'w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:tblPr><w:tblInd w:w="1440" w:type="dxa"/>'
    f'{grid_borders()}</w:tblPr></w:style>'
    '<w:style w:type="table" w:customStyle="1" w:styleId="CentredGrid"><w:name w:val="Centred Grid"/>'
    '<w:basedOn w:val="TableGrid"/><w:uiPriority w:val="99"/><w:rsid w:val="00A12B34"/><w:pPr><w:spacing '
    'w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:tblPr><w:jc w:val="center"/>'
    f'{grid_borders()}</w:tblPr></w:style>'
    '</w:styles>')

ids = iter(range(0x1A2B0000, 0x7FFFFFFF, 0x00010203))


def para(text, extra=''):
    return (f'<w:p w14:paraId="{next(ids):08X}" w14:textId="77777777" w:rsidR="00A12B34" w:rsidRDefault="00A12B34" '
            f'w:rsidP="00A12B34">{extra}' + (f'<w:r><w:t>{text}</w:t></w:r>' if text else '') + '</w:p>')


def cell(text, borders='', width=3120, extra_pr='', marks=('', '')):
    tc_borders = f'<w:tcBorders>{borders}</w:tcBorders>' if borders else ''
    return (f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/>{extra_pr}{tc_borders}</w:tcPr>'
            + para(text, marks[0]).replace('</w:p>', marks[1] + '</w:p>') + '</w:tc>')


def row(cells, tr_pr='', tbl_pr_ex=''):
    tr_pr = f'<w:trPr>{tr_pr}</w:trPr>' if tr_pr else ''
    return (f'<w:tr w:rsidR="00A12B34" w:rsidTr="00C56D78" w14:paraId="{next(ids):08X}" w14:textId="77777777">'
            f'{tbl_pr_ex}{tr_pr}{"".join(cells)}</w:tr>')


def table(style, own, rows, columns=3, width=3120):
    return (f'<w:tbl><w:tblPr><w:tblStyle w:val="{style}"/><w:tblW w:w="0" w:type="auto"/>{own}'
            '<w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" '
            f'w:noVBand="1"/></w:tblPr><w:tblGrid>{"".join(f"<w:gridCol w:w={chr(34)}{width}{chr(34)}/>" for _ in range(columns))}'
            f'</w:tblGrid>{"".join(rows)}</w:tbl>')


first = table('TableGrid', '', [
    row([cell('North west', '<w:top w:val="nil"/><w:left w:val="nil"/>',
              extra_pr='<w:cnfStyle w:val="001000000100" w:firstRow="0" w:lastRow="0" w:firstColumn="1" '
                       'w:lastColumn="0" w:oddVBand="0" w:evenVBand="0" w:oddHBand="0" w:evenHBand="0" '
                       'w:firstRowFirstColumn="1" w:firstRowLastColumn="0" w:lastRowFirstColumn="0" '
                       'w:lastRowLastColumn="0"/>'),
         cell('North', marks=('<w:bookmarkStart w:id="0" w:name="Columns" w:colFirst="1" w:colLast="2"/>', '')),
         cell('North east', f'<w:tl2br {LINE}/>')],
        '<w:cnfStyle w:val="100000000000" w:firstRow="1" w:lastRow="0" w:firstColumn="0" w:lastColumn="0" '
        'w:oddVBand="0" w:evenVBand="0" w:oddHBand="0" w:evenHBand="0" w:firstRowFirstColumn="0" '
        'w:firstRowLastColumn="0" w:lastRowFirstColumn="0" w:lastRowLastColumn="0"/><w:cantSplit/>'
        '<w:trHeight w:val="454"/><w:tblHeader/>'),
    row([cell('West'), cell('Middle', '<w:bottom w:val="nil"/><w:right w:val="none" w:sz="0" w:space="0" '
                                      'w:color="auto"/>'), cell('East')],
        '<w:trHeight w:val="397" w:hRule="exact"/><w:jc w:val="center"/>'),
    row([cell('South west', f'<w:insideH {LINE}/><w:insideV {LINE}/><w:tr2bl {LINE}/>'), cell('South'),
         cell('South east', marks=('', '<w:bookmarkEnd w:id="0"/>'))],
        '', '<w:tblPrEx><w:tblBorders><w:top w:val="double" w:sz="4" w:space="0" w:color="auto"/>'
            '<w:bottom w:val="double" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPrEx>'),
])
indented = table('IndentedGrid', '<w:tblInd w:w="0" w:type="dxa"/>',
                 [row([cell('Indented style, no indent'), cell('Second')])], columns=2)
left = table('CentredGrid', '<w:jc w:val="left"/>',
             [row([cell('Centred style, left', width=2000), cell('Second', width=2000)])],
             columns=2, width=2000)

body = (para('Tables as Word writes them.') + first + para('') + indented + para('') + left + para(''))
sect = (f'<w:sectPr w:rsidR="00A12B34"><w:headerReference w:type="default" r:id="rId3"/>{PAGE}'
        '<w:cols w:space="720"/><w:docGrid w:linePitch="360"/></w:sectPr>')
document = f'{XML}<w:document{WORD_NAMESPACES.replace(" mc:Ignorable", " xmlns:w=" + chr(34) + W + chr(34) + " mc:Ignorable")}><w:body>{body}{sect}</w:body></w:document>'
header_table = table('IndentedGrid', '<w:tblInd w:w="0" w:type="dxa"/>',
                     [row([cell('Header', '<w:left w:val="nil"/>'), cell('Table')])], columns=2)
header = (f'{XML}<w:hdr{WORD_NAMESPACES.replace(" mc:Ignorable", " xmlns:w=" + chr(34) + W + chr(34) + " mc:Ignorable")}>'
          f'{header_table}{para("")}</w:hdr>')

parts = first_parts()
parts['word/document.xml'] = document
add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES),
                  ('rId3', 'header', 'header1.xml', 'header', header)])
write_package(os.path.join(HERE, 'tables-kept.docx'), parts)

# Cells as Word shades them: the pattern, its colour, the fill (a theme's where the fill is one).
SHADES = (
    ('Yellow, a fifth black', '<w:shd w:val="pct20" w:color="auto" w:fill="FFFF00"/>'),
    ('Red stripes', '<w:shd w:val="diagStripe" w:color="FF0000" w:fill="FFFFFF"/>'),
    ('Tinted accent', '<w:shd w:val="pct25" w:color="auto" w:fill="D9E2F3" w:themeFill="accent1" '
                      'w:themeFillTint="33"/>'),
    ('Plain yellow', '<w:shd w:val="clear" w:color="auto" w:fill="FFFF00"/>'),
    ('Solid blue', '<w:shd w:val="solid" w:color="0070C0" w:fill="auto"/>'),
    ('Green lines', '<w:shd w:val="horzStripe" w:color="00B050" w:fill="FFFFFF"/>'),
)
shaded = table('TableGrid', '', [row([cell(text, extra_pr=shd) for text, shd in SHADES[k:k + 3]],
                                     '<w:trHeight w:val="1134"/>') for k in (0, 3)])
CONDITIONS = (('firstRow', 'FF0000'), ('lastRow', '0000FF'), ('firstCol', '00FF00'), ('lastCol', 'FF00FF'),
              ('band1Vert', '00FFFF'), ('band1Horz', 'FFFF00'))
banded_style = (
    '<w:style w:type="table" w:customStyle="1" w:styleId="BandedGrid"><w:name w:val="Banded Grid"/>'
    '<w:basedOn w:val="TableGrid"/><w:uiPriority w:val="99"/><w:rsid w:val="00A12B34"/><w:pPr><w:spacing '
    'w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:tblPr><w:tblStyleRowBandSize w:val="1"/>'
    f'<w:tblStyleColBandSize w:val="1"/>{grid_borders()}</w:tblPr>'
    + ''.join(f'<w:tblStylePr w:type="{kind}"><w:rPr><w:b/><w:bCs/></w:rPr><w:tblPr/><w:tcPr><w:shd w:val="clear" '
              f'w:color="auto" w:fill="{fill}"/></w:tcPr></w:tblStylePr>' for kind, fill in CONDITIONS)
    + '</w:style>')
banded = table('BandedGrid', '', [row([cell(f'Row {r} cell {c}', width=2340) for c in range(1, 5)])
                                  for r in range(1, 6)], columns=4, width=2340).replace(
    '<w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" '
    'w:noVBand="1"/>', '<w:tblLook w:val="0660"/>')
assert '<w:tblLook w:val="0660"/>' in banded
sect = (f'<w:sectPr w:rsidR="00A12B34">{PAGE}<w:cols w:space="720"/><w:docGrid w:linePitch="360"/></w:sectPr>')
document = (f'{XML}<w:document{WORD_NAMESPACES.replace(" mc:Ignorable", " xmlns:w=" + chr(34) + W + chr(34) + " mc:Ignorable")}>'
            f'<w:body>{para("Cells as Word shades them.")}{shaded}{para("")}{banded}{para("")}{sect}</w:body>'
            '</w:document>')
parts = first_parts()
parts['word/document.xml'] = document
add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES.replace('</w:styles>', banded_style + '</w:styles>'))])
write_package(os.path.join(HERE, 'shaded-cells.docx'), parts)

# As LibreOffice writes a table: its own borders, every cell's sides, explicit defaults.
LO_LINE = 'w:val="single" w:sz="4" w:space="0" w:color="000000"'


def lo_cell(text, last):
    bottom = '<w:bottom w:val="nil"/>' if last else f'<w:bottom {LO_LINE}/>'
    return (f'<w:tc><w:tcPr><w:tcW w:w="4819" w:type="dxa"/><w:tcBorders><w:top {LO_LINE}/><w:left {LO_LINE}/>'
            f'{bottom}<w:right {LO_LINE}/><w:insideH {LO_LINE}/></w:tcBorders></w:tcPr><w:p><w:pPr>'
            '<w:pStyle w:val="TableContents"/><w:widowControl w:val="false"/><w:bidi w:val="0"/><w:jc w:val="left"/>'
            f'<w:rPr></w:rPr></w:pPr><w:r><w:rPr></w:rPr><w:t>{text}</w:t></w:r></w:p></w:tc>')


lo_table = ('<w:tbl><w:tblPr><w:tblW w:w="9638" w:type="dxa"/><w:jc w:val="left"/><w:tblInd w:w="0" w:type="dxa"/>'
            f'<w:tblBorders><w:top {LO_LINE}/><w:left {LO_LINE}/><w:bottom {LO_LINE}/><w:insideH {LO_LINE}/>'
            '</w:tblBorders><w:tblLayout w:type="fixed"/><w:tblCellMar><w:top w:w="55" w:type="dxa"/><w:left w:w="55" '
            'w:type="dxa"/><w:bottom w:w="55" w:type="dxa"/><w:right w:w="55" w:type="dxa"/></w:tblCellMar>'
            '<w:tblLook w:val="04a0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" '
            'w:noVBand="1"/></w:tblPr><w:tblGrid><w:gridCol w:w="4819"/><w:gridCol w:w="4819"/></w:tblGrid>'
            + ''.join(f'<w:tr><w:trPr></w:trPr>{lo_cell(a, last)}{lo_cell(b, last)}</w:tr>'
                      for a, b, last in (('One', 'Two', False), ('Three', 'Four', True))) + '</w:tbl>')
LO_NS = (' xmlns:w="' + W + '" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
         ' xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'
         ' xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" mc:Ignorable="w14"')
lo_styles = (f'{XML}<w:styles{LO_NS}><w:style w:type="paragraph" w:styleId="Normal" w:default="1"><w:name '
             'w:val="Normal"/><w:qFormat/><w:pPr><w:widowControl/><w:bidi w:val="0"/></w:pPr><w:rPr><w:rFonts '
             'w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/><w:sz w:val="24"/></w:rPr></w:style>'
             '<w:style w:type="paragraph" w:styleId="TableContents"><w:name w:val="Table Contents"/><w:basedOn '
             'w:val="Normal"/><w:qFormat/><w:pPr><w:suppressLineNumbers/></w:pPr></w:style></w:styles>')
lo_document = (f'{XML}<w:document{LO_NS}><w:body>{lo_table}<w:p><w:pPr><w:pStyle w:val="Normal"/><w:bidi '
               'w:val="0"/><w:jc w:val="left"/><w:rPr></w:rPr></w:pPr><w:r><w:rPr></w:rPr></w:r></w:p><w:sectPr>'
               '<w:type w:val="nextPage"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:left="1134" w:right="1134" '
               'w:gutter="0" w:header="0" w:top="1134" w:footer="0" w:bottom="1134"/><w:pgNumType w:fmt="decimal"/>'
               '<w:formProt w:val="false"/><w:textDirection w:val="lrTb"/><w:docGrid w:type="default" '
               'w:linePitch="100" w:charSpace="0"/></w:sectPr></w:body></w:document>')
parts = first_parts()
parts['word/document.xml'] = lo_document
add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', lo_styles)])
write_package(os.path.join(HERE, 'lo-tables-kept.docx'), parts)
