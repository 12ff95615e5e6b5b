"""Makes the fixtures of text that its place cuts (standard library only; run from any folder): text
that a row of exact height has no room for, which is cut at the row's bottom, and text that runs
past the bottom of its text box, which ends at the box. Two of each kind:

  exact_row_table.docx     a row 20 pt high (w:hRule="exact") whose cell holds three lines of 12 pt
                           text, above a row that reads "Eva Carter" and a paragraph after the table
  exact_row_narrow.docx    the same in a narrow cell of two columns, 24 pt high, 14 pt text, the
                           lower row full of words
  textbox_overflow.docx    a text box 140 x 40 pt (VML, no border, text above and below it) holding
                           six lines of text, over the paragraphs below it
  textbox_overflow_dml.docx the same as a DrawingML shape with its text (wps:txbx), 180 x 30 pt

Each cut line reaches the row or box below it, so that a cut that is not made draws words over
words."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import A, W, first_parts, write_package  # noqa: E402

V = 'urn:schemas-microsoft-com:vml'
WP = 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing'
WPS = 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape'

LONG = ('Anderson Bergstrom Castellano Dimitriou Eriksen Fredericson Gallagher Henriksen Ivanova Jankowski '
        'Kowalczyk Lindqvist Montgomery Nakamura Oyelaran Pettersson')


def run(text, size):
    return f'<w:r><w:rPr><w:sz w:val="{size * 2}"/></w:rPr><w:t xml:space="preserve">{text}</w:t></w:r>'


def para(text, size=12):
    return f'<w:p>{run(text, size)}</w:p>'


def cell(width, text, size):
    return f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/></w:tcPr>{para(text, size)}</w:tc>'


def table(widths, rows):
    """rows: (height in points or None, [(text, size)])."""
    grid = ''.join(f'<w:gridCol w:w="{w}"/>' for w in widths)
    out = f'<w:tbl><w:tblPr><w:tblW w:w="{sum(widths)}" w:type="dxa"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>'
    for height, cells in rows:
        pr = f'<w:trPr><w:trHeight w:val="{height * 20}" w:hRule="exact"/></w:trPr>' if height else ''
        out += f'<w:tr>{pr}' + ''.join(cell(w, t, s) for w, (t, s) in zip(widths, cells)) + '</w:tr>'
    return out + '</w:tbl>'


def vml_box(width, height, text):
    return (f'<w:p><w:r><w:pict><v:rect xmlns:v="{V}" stroked="f" filled="f" style="position:absolute;'
            f'width:{width}pt;height:{height}pt;margin-top:0pt;margin-left:0pt;mso-position-vertical-relative:'
            f'paragraph"><v:textbox inset="0,0,0,0"><w:txbxContent>{para(text)}</w:txbxContent></v:textbox>'
            '<w10:wrap xmlns:w10="urn:schemas-microsoft-com:office:word" type="topAndBottom"/></v:rect></w:pict></w:r>'
            '</w:p>')


def dml_box(width, height, text):
    emu = 12700
    return (f'<w:p><w:r><w:drawing><wp:anchor xmlns:wp="{WP}" distT="0" distB="0" distL="0" distR="0" '
            'simplePos="0" relativeHeight="1" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
            '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset>'
            '</wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
            f'<wp:extent cx="{width * emu}" cy="{height * emu}"/><wp:wrapTopAndBottom/><wp:docPr id="1" name="Box 1"/>'
            f'<a:graphic xmlns:a="{A}"><a:graphicData uri="{WPS}"><wps:wsp xmlns:wps="{WPS}"><wps:cNvSpPr '
            'txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/>'
            f'<a:ext cx="{width * emu}" cy="{height * emu}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/>'
            '</a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent>'
            f'{para(text)}</w:txbxContent></wps:txbx><wps:bodyPr lIns="0" tIns="0" rIns="0" bIns="0"/>'
            '</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>')


def document(body):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}'
            '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')


FIXTURES = {
    'exact_row_table.docx':
        table([4000], [(20, [(LONG, 12)]), (None, [('Eva Carter', 12)])]) + para('The paragraph after the table.'),
    'exact_row_narrow.docx':
        table([2200, 2200], [(24, [(LONG, 14), ('Short', 14)]), (None, [(LONG, 14), (LONG, 14)])]) +
        para('After the table.'),
    'textbox_overflow.docx':
        vml_box(140, 40, LONG + ' ' + LONG) + ''.join(para(f'Line {i} of the paragraphs below the box.')
                                                     for i in range(1, 9)),
    'textbox_overflow_dml.docx':
        dml_box(180, 30, LONG + ' ' + LONG) + ''.join(para(f'Row {i} of the text under the box.')
                                                     for i in range(1, 9)),
}


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, body in FIXTURES.items():
        parts = first_parts()
        parts['word/document.xml'] = document(body)
        write_package(os.path.join(folder, name), parts)


if __name__ == '__main__':
    main()
