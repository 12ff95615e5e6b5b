#!/usr/bin/env python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's page tests: small DOCX documents, each
converted to a .doc by LibreOffice (its default Word 97-2003 filter), and LibreOffice's PDF of that
.doc read by pdftotext -bbox (the words and their boxes the tests compare ours with).

styled.doc    paragraphs whose style gives a first-line indent, line spacing of 1.3 lines and
              justified text (one resting on another that gives the indent); one paragraph with
              exact spacing of its own; a numbered paragraph of an indented style, whose list's
              indents stand over its style's
cells.doc     table cells aligned to their middle and bottom, a cell merged down two rows, shaded
              cells, and a row of a least height taller than its text
marks.doc     empty paragraphs whose marks are of 20 points between lines of 10 points, and a
              numbered paragraph whose label is bold and large by its mark
picture.doc   a picture of 2 by 1.5 inches between two paragraphs, in a line of text

Usage: make_pages.py [KIND...]   (writes beside itself; needs LibreOffice headless and pdftotext)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import W, add_parts, borders, document, first_parts, picture, png  # noqa: E402
from office_fixture import LibreOffice, pdftotext  # noqa: E402

LOREM = ('The quick brown fox jumps over the lazy dog while the patient reader counts every line of '
         'this paragraph, which runs long enough to fill several lines of the page and to show where '
         'each of them breaks, as a word processor sets them one after the other.')


def para(text, ppr='', rpr=''):
    return (f'<w:p><w:pPr>{ppr}<w:rPr>{rpr}</w:rPr></w:pPr><w:r><w:rPr>{rpr}</w:rPr>'
            f'<w:t xml:space="preserve">{text}</w:t></w:r></w:p>')


def styled():
    body = para('Plain opening line')
    body += ''.join(para(f'{i}. {LOREM}', '<w:pStyle w:val="Body"/>') for i in range(1, 4))
    body += para(f'Exact. {LOREM}', '<w:pStyle w:val="Body"/><w:spacing w:line="360" w:lineRule="exact"/>')
    body += para(f'Listed. {LOREM}', '<w:pStyle w:val="Indented"/><w:numPr><w:ilvl w:val="0"/>'
                 '<w:numId w:val="1"/></w:numPr>')
    return body + para('Plain closing line')


def cells():
    def cell(text, extra=''):
        return (f'<w:tc><w:tcPr><w:tcW w:w="2880" w:type="dxa"/>{extra}</w:tcPr>'
                f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p></w:tc>')

    tall = ('<w:tc><w:tcPr><w:tcW w:w="2880" w:type="dxa"/></w:tcPr>' +
            ''.join(f'<w:p><w:r><w:t>Tall line {i}</w:t></w:r></w:p>' for i in range(1, 6)) + '</w:tc>')
    rows = [
        '<w:tr>' + tall + cell('Middle', '<w:vAlign w:val="center"/>') + cell('Bottom', '<w:vAlign w:val="bottom"/>')
        + '</w:tr>',
        '<w:tr>' + cell('Merged down', '<w:vMerge w:val="restart"/>') +
        cell('Shaded', '<w:shd w:val="clear" w:color="auto" w:fill="C0C0C0"/>') + cell('Row two') + '</w:tr>',
        '<w:tr>' + cell('', '<w:vMerge/>') + cell('Row three') + cell('Dark', '<w:shd w:val="clear" w:color="auto" '
                                                                       'w:fill="404040"/>') + '</w:tr>',
        '<w:tr><w:trPr><w:trHeight w:val="1440" w:hRule="atLeast"/></w:trPr>' + cell('High row') + cell('Of')
        + cell('An inch') + '</w:tr>',
    ]
    table = (f'<w:tbl><w:tblPr><w:tblW w:w="8640" w:type="dxa"/>{borders()}</w:tblPr><w:tblGrid>'
             + '<w:gridCol w:w="2880"/>' * 3 + '</w:tblGrid>' + ''.join(rows) + '</w:tbl>')
    return para('Above the table') + table + para('Below the table')


def marks():
    big = '<w:sz w:val="40"/>'
    body = para('First line of ten points')
    body += f'<w:p><w:pPr><w:rPr>{big}</w:rPr></w:pPr></w:p>' * 3
    body += para('Line after three large empty ones')
    body += (f'<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr><w:rPr><w:b/>{big}</w:rPr>'
             '</w:pPr><w:r><w:t>Item whose label its mark makes bold and large</w:t></w:r></w:p>')
    return body + para('Last line')


def picture_body():
    return (para('Text above the picture') + '<w:p><w:r><w:t xml:space="preserve">Before </w:t></w:r><w:r>'
            + picture(144, 108, 1, 'rIdPic') + '</w:r><w:r><w:t xml:space="preserve"> after</w:t></w:r></w:p>'
            + para('Text below the picture'))


# Styles: the text of 10 points; Base gives the first line's indent, Body (on Base) 1.3 lines and
# justified text; Indented an indent that a list's own indents replace.
STYLES = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
          '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/>'
          '<w:sz w:val="20"/></w:rPr></w:rPrDefault></w:docDefaults>'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>'
          '<w:pPr><w:spacing w:before="0" w:after="0"/></w:pPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Base"><w:name w:val="Base"/><w:basedOn w:val="Normal"/>'
          '<w:pPr><w:ind w:firstLine="720"/></w:pPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Body"><w:name w:val="Body"/><w:basedOn w:val="Base"/>'
          '<w:pPr><w:spacing w:after="120" w:line="312" w:lineRule="auto"/><w:jc w:val="both"/></w:pPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Indented"><w:name w:val="Indented"/><w:basedOn w:val="Normal"/>'
          '<w:pPr><w:ind w:left="2880" w:firstLine="720"/></w:pPr></w:style></w:styles>')

NUMBERING = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:numbering xmlns:w="{W}">'
             '<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>'
             '<w:lvlText w:val="%1)"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr>'
             '</w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>')

KINDS = {'styled': styled, 'cells': cells, 'marks': marks, 'picture': picture_body}


def package(name):
    parts = first_parts()
    parts['word/document.xml'] = document(
        KINDS[name](), xmlns=' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
        'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
        'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"')
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Default Extension="png" ContentType="image/png"/></Types>')
    return add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES),
                             ('rId2', 'numbering', 'numbering.xml', 'numbering', NUMBERING),
                             ('rIdPic', 'image', 'media/pic.png', None, png(8, 6, (40, 120, 200)))])


def main():
    wanted = sys.argv[1:] or list(KINDS)
    with LibreOffice('pdftotext') as lo:
        for name in wanted:
            doc = lo.convert_package(package(name), name, 'doc:MS Word 97', HERE)
            # LibreOffice's reading of the .doc itself: the file our reader reads.
            pdftotext(lo.convert(doc, 'pdf'), '-bbox', out=os.path.join(HERE, name + '.bbox.html'))


if __name__ == '__main__':
    main()
