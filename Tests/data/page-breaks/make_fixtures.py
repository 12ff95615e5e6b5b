#!/usr/bin/python3
"""Re-makes the fixtures of Tests/vcl/test_PageBreaks.cpp (run from any folder). Letter pages with
1 in margins (a body 648 pt high), Liberation Serif 12 pt, no space after paragraphs.

heading_rows.docx: an opening paragraph of one line 14 pt high (exact spacing), then a table of two
columns whose first two rows are header rows ("Heading Title", "Column Value") and 50 rows
"RowN ValueN" below them; every row exactly 31 pt high, so that 20 rows fill a page with room to
spare. A word processor that repeats header rows sets 18 body rows on page 1 (Row1-Row18), then
both header rows and 18 body rows on page 2 (Row19-Row36), then both header rows, Row37-Row50 and
the closing paragraph on page 3.

heading_split.docx: a table whose header row ("Heading Title", exactly 31 pt) heads one body row
whose first cell holds 100 one-line paragraphs "LineN" and whose second cell one word ("Tall"):
the row goes on over three pages, each of which shows the header row above the row's lines.

spacing.docx: 40 one-line paragraphs "ParaN" with 14 pt before and 14 pt after each, set in points:
the two add up to 28 pt between paragraphs, so that 15 paragraphs fill page 1 (Para1-Para15), 16
page 2 (the space before the first paragraph of a page that follows on from the page before is
dropped) and the rest stand on page 3.

heading_rows.odt: the ODT form of a headed table: a table of two columns whose header rows
(table:table-header-rows) hold "Heading Title", and 100 body rows "RowN ValueN", one line each; it
goes on over three pages, each of which shows the header row above its rows."""
import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import OD, RELS, W, first_parts, write_package  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

STYLES = (
    f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
    '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/>'
    '<w:sz w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" '
    'w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
    '</w:styles>')


def para(text, exact=None, spacing=''):
    if exact:
        spacing = f'<w:pPr><w:spacing w:line="{exact}" w:lineRule="exact"/></w:pPr>'
    return f'<w:p>{spacing}<w:r><w:t>{text}</w:t></w:r></w:p>'


def cell(paras):
    return f'<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr>{"".join(paras)}</w:tc>'


def row(cells, header=False, exact=True):
    pr = ('<w:trHeight w:val="620" w:hRule="exact"/>' if exact else '') + ('<w:tblHeader/>' if header else '')
    return f'<w:tr><w:trPr>{pr}</w:trPr>{"".join(cells)}</w:tr>'


def table(rows):
    return ('<w:tbl><w:tblPr><w:tblW w:w="6000" w:type="dxa"/></w:tblPr>'
            '<w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>' + ''.join(rows) + '</w:tbl>')


def document(body):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}'
            '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')


def package(path, body):
    parts = first_parts()
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.wordprocessingml.styles+xml"/></Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}styles" Target="styles.xml"/></Relationships>')
    parts['word/styles.xml'] = STYLES
    parts['word/document.xml'] = document(body)
    write_package(path, parts)


ODT_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3"')

ODT_MANIFEST = ('<?xml version="1.0" encoding="UTF-8"?>'
                '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
                'manifest:version="1.3">'
                '<manifest:file-entry manifest:full-path="/" '
                'manifest:media-type="application/vnd.oasis.opendocument.text"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>'
                '</manifest:manifest>')


def odt_table(path):
    styles = (f'<?xml version="1.0" encoding="UTF-8"?><office:document-styles {ODT_NS}>'
              '<office:styles><style:style style:name="Standard" style:family="paragraph">'
              '<style:paragraph-properties fo:margin-top="0pt" fo:margin-bottom="0pt"/>'
              '<style:text-properties style:font-name="Liberation Serif" fo:font-family="\'Liberation Serif\'" '
              'fo:font-size="12pt"/></style:style></office:styles>'
              '<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties '
              'fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="1in" fo:margin-bottom="1in" '
              'fo:margin-left="1in" fo:margin-right="1in"/></style:page-layout></office:automatic-styles>'
              '<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/>'
              '</office:master-styles></office:document-styles>')

    def odt_row(a, b):
        return ('<table:table-row>' + ''.join(
            f'<table:table-cell office:value-type="string"><text:p text:style-name="Standard">{t}</text:p>'
            '</table:table-cell>' for t in (a, b)) + '</table:table-row>')

    rows = ''.join(odt_row(f'Row{n}', f'Value{n}') for n in range(1, 101))
    content = (f'<?xml version="1.0" encoding="UTF-8"?><office:document-content {ODT_NS}>'
               '<office:body><office:text><table:table table:name="T1">'
               '<table:table-column table:number-columns-repeated="2"/>'
               f'<table:table-header-rows>{odt_row("Heading", "Title")}</table:table-header-rows>'
               f'{rows}</table:table><text:p text:style-name="Standard">Closing</text:p>'
               '</office:text></office:body></office:document-content>')
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.text')
        z.writestr('META-INF/manifest.xml', ODT_MANIFEST, zipfile.ZIP_DEFLATED)
        z.writestr('content.xml', content, zipfile.ZIP_DEFLATED)
        z.writestr('styles.xml', styles, zipfile.ZIP_DEFLATED)


def main():
    heading = [row([cell([para('Heading')]), cell([para('Title')])], header=True),
               row([cell([para('Column')]), cell([para('Value')])], header=True)]
    body = [row([cell([para(f'Row{n}')]), cell([para(f'Value{n}')])]) for n in range(1, 51)]
    package(os.path.join(HERE, 'heading_rows.docx'),
            para('Opening', exact=280) + table(heading + body) + para('Closing'))
    lines = [para(f'Line{n}') for n in range(1, 101)]
    package(os.path.join(HERE, 'heading_split.docx'),
            table([heading[0], row([cell(lines), cell([para('Tall')])], exact=False)]) + para('Closing'))
    spaced = '<w:pPr><w:spacing w:before="280" w:after="280"/></w:pPr>'
    package(os.path.join(HERE, 'spacing.docx'), ''.join(para(f'Para{n}', spacing=spaced) for n in range(1, 41)))
    odt_table(os.path.join(HERE, 'heading_rows.odt'))


if __name__ == '__main__':
    main()
