#!/usr/bin/env python3
"""Re-makes the small documents of the floating-object page tests (Tests/vcl/test_FloatingObjects.cpp).

Every page is 8.5 x 11 in with 1 in margins (a column 468 pt wide from x 72 pt, the text from
y 72 pt).

gap.odt, gap.docx, gap.rtf
    two boxes 216 pt wide and 108 pt high at the top of the column, one at its left edge and one
    at its right, with text flowing beside them; the room between them (36 pt, less the boxes'
    distance from the text) is narrower than the first word of the paragraphs that follow
    ("Wunderbarlich", "Unbeschreiblich"), which a word processor therefore sets whole below the
    boxes (their bottom at y 180 pt).
topbottom.docx
    a picture 144 x 72 pt with text above and below it (top-and-bottom wrap), 180 pt from the
    column's left edge and 0 pt below its paragraph's top; the paragraph's words and the next
    paragraph's stand below it, none beside it.
textbox.docx
    text boxes 144 pt wide placed 49 pt right of the column's left edge and 100 pt right of the
    margin, in front of the text, and one more 49 pt right of the column's left edge with text
    flowing beside it, in an empty paragraph 144 pt lower; their words start that far right (x 121,
    172 and 121 pt, plus the boxes' inner spacing of 7.2 pt).
margin.docx
    a left margin of 2 in; text boxes 90 x 36 pt with text around them on both sides: one 36 pt
    from the page's left edge (in the margin, clear of the column) at the foot of the margin (its
    bottom on the bottom margin, y 720 pt), one 60 pt wide 6 pt into the right margin, 180 pt below its
    paragraph's top; the column's text is not pushed by them.

Usage: make_fixtures.py   (writes beside itself)
"""
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
EMU = 12700  # per point
TWIPS = 20  # per point

FIRST = 'Wunderbarlich sentences begin here and go on past the boxes.'
SECOND = 'Unbeschreiblich is the second paragraph.'


# ---- ODT ----

ODT_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
          'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
          'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" office:version="1.3"')

ODT_MANIFEST = ('<?xml version="1.0" encoding="UTF-8"?>'
                '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
                'manifest:version="1.3">'
                '<manifest:file-entry manifest:full-path="/" '
                'manifest:media-type="application/vnd.oasis.opendocument.text"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>'
                '</manifest:manifest>')


def gap_odt(path):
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

    def frame(name, style, x):
        return (f'<draw:frame draw:style-name="{style}" draw:name="{name}" text:anchor-type="page" '
                f'text:anchor-page-number="1" svg:x="{x}pt" svg:y="72pt" svg:width="216pt" svg:height="108pt">'
                f'<draw:text-box><text:p text:style-name="Standard">{name}</text:p></draw:text-box></draw:frame>')

    props = ('style:wrap="parallel" style:number-wrapped-paragraphs="no-limit" fo:margin-left="0pt" '
             'fo:margin-right="0pt" fo:margin-top="0pt" fo:margin-bottom="0pt" fo:padding="0pt" '
             'fo:border="0.5pt solid #000000" style:vertical-pos="from-top" style:vertical-rel="page" '
             'style:horizontal-rel="page"')
    content = (f'<?xml version="1.0" encoding="UTF-8"?><office:document-content {ODT_NS}>'
               '<office:automatic-styles>'
               f'<style:style style:name="frL" style:family="graphic"><style:graphic-properties {props} '
               'style:horizontal-pos="from-left"/></style:style>'
               f'<style:style style:name="frR" style:family="graphic"><style:graphic-properties {props} '
               'style:horizontal-pos="from-left"/></style:style>'
               '</office:automatic-styles><office:body><office:text>'
               + frame('Leftbox', 'frL', 72) + frame('Rightbox', 'frR', 324) +
               f'<text:p text:style-name="Standard">{FIRST}</text:p>'
               f'<text:p text:style-name="Standard">{SECOND}</text:p>'
               '</office:text></office:body></office:document-content>')
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.text')
        z.writestr('META-INF/manifest.xml', ODT_MANIFEST, zipfile.ZIP_DEFLATED)
        z.writestr('content.xml', content, zipfile.ZIP_DEFLATED)
        z.writestr('styles.xml', styles, zipfile.ZIP_DEFLATED)


# ---- DOCX ----

W_NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
        'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
        'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
        'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" '
        'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
        'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable=""')

SECT = ('<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')

DOCX_STYLES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
               '<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
               '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" '
               'w:hAnsi="Liberation Serif" w:cs="Liberation Serif"/><w:sz w:val="24"/></w:rPr></w:rPrDefault>'
               '<w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
               '</w:pPrDefault></w:docDefaults></w:styles>')


def para(text, inner=''):
    return f'<w:p>{inner}<w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def anchor(ident, name, wrap, posh, posv, width, height, graphic, dist=0):
    return (f'<w:r><w:drawing><wp:anchor distT="{dist}" distB="{dist}" distL="{dist}" distR="{dist}" simplePos="0" '
            f'relativeHeight="{ident}" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
            f'<wp:simplePos x="0" y="0"/>{posh}{posv}<wp:extent cx="{width * EMU}" cy="{height * EMU}"/>'
            f'<wp:effectExtent l="0" t="0" r="0" b="0"/>{wrap}<wp:docPr id="{ident}" name="{name}"/>'
            f'<wp:cNvGraphicFramePr/>{graphic}</wp:anchor></w:drawing></w:r>')


def pos(axis, rel, offset):
    return f'<wp:position{axis} relativeFrom="{rel}"><wp:posOffset>{int(offset * EMU)}</wp:posOffset></wp:position{axis}>'


def text_box(text, width, height):
    return ('<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
            '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr>'
            f'<a:xfrm><a:off x="0" y="0"/><a:ext cx="{width * EMU}" cy="{height * EMU}"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/>'
            '<a:ln w="6350"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr>'
            f'<wps:txbx><w:txbxContent>{para(text)}</w:txbxContent></wps:txbx>'
            f'<wps:bodyPr lIns="{int(7.2 * EMU)}" tIns="{int(3.6 * EMU)}" rIns="{int(7.2 * EMU)}" '
            f'bIns="{int(3.6 * EMU)}"/></wps:wsp></a:graphicData></a:graphic>')


def picture(width, height):
    return ('<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
            '<pic:pic><pic:nvPicPr><pic:cNvPr id="0" name="square.png"/><pic:cNvPicPr/></pic:nvPicPr>'
            '<pic:blipFill><a:blip r:embed="rIdPic"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
            f'<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{width * EMU}" cy="{height * EMU}"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>')


def png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b''.join(b'\0' + bytes(rgb) * width for _ in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def docx(path, body, with_picture=False, margin_left=1440):
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Default Extension="png" ContentType="image/png"/>'
             '<Override PartName="/word/document.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
             '<Override PartName="/word/styles.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'officeDocument" Target="word/document.xml"/></Relationships>')
    doc_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                'relationships/styles" Target="styles.xml"/>'
                + ('<Relationship Id="rIdPic" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/image" Target="media/square.png"/>' if with_picture else '') +
                '</Relationships>')
    sect = SECT.replace('w:left="1440"', f'w:left="{margin_left}"')
    document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W_NS}><w:body>'
                f'{body}{sect}</w:body></w:document>')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', types)
        z.writestr('_rels/.rels', rels)
        z.writestr('word/_rels/document.xml.rels', doc_rels)
        z.writestr('word/document.xml', document)
        z.writestr('word/styles.xml', DOCX_STYLES)
        if with_picture:
            z.writestr('word/media/square.png', png(16, 8, (200, 40, 40)))


def gap_docx(path):
    square = '<wp:wrapSquare wrapText="bothSides"/>'
    left = anchor(1, 'Leftbox', square, pos('H', 'margin', 0), pos('V', 'paragraph', 0), 216, 108,
                  text_box('Leftbox', 216, 108))
    right = anchor(2, 'Rightbox', square, pos('H', 'margin', 252), pos('V', 'paragraph', 0), 216, 108,
                   text_box('Rightbox', 216, 108))
    docx(path, para(FIRST, left + right) + para(SECOND))


def topbottom_docx(path):
    pict = anchor(1, 'Square', '<wp:wrapTopAndBottom/>', pos('H', 'column', 180), pos('V', 'paragraph', 0), 144, 72,
                  picture(144, 72))
    docx(path, para('Abovewords stand on the paragraph before.') +
         para('Belowwords start the paragraph of the picture.', pict) + para('Afterwords follow it.'),
         with_picture=True)


def textbox_docx(path):
    column = anchor(1, 'Columnbox', '<wp:wrapNone/>', pos('H', 'column', 49), pos('V', 'paragraph', 36), 144, 36,
                    text_box('Columnword', 144, 36))
    margin = anchor(2, 'Marginbox', '<wp:wrapNone/>', pos('H', 'margin', 100), pos('V', 'paragraph', 108), 144, 36,
                    text_box('Marginword', 144, 36))
    square = anchor(3, 'Squarebox', '<wp:wrapSquare wrapText="bothSides"/>', pos('H', 'column', 49),
                    pos('V', 'paragraph', 0), 144, 36, text_box('Squareword', 144, 36))
    docx(path, para('Anchorwords hold the boxes.', column + margin) + para('', '<w:pPr><w:spacing w:before="2880"/></w:pPr>' + square))


def margin_docx(path):
    square = '<wp:wrapSquare wrapText="bothSides"/>'
    bottom = '<wp:positionV relativeFrom="margin"><wp:align>bottom</wp:align></wp:positionV>'
    left = anchor(1, 'Leftbox', square, pos('H', 'page', 36), bottom, 90, 36, text_box('Leftword', 90, 36))
    right = anchor(2, 'Rightbox', square, pos('H', 'rightMargin', 6), pos('V', 'paragraph', 180), 60, 36,
                   text_box('Right', 60, 36))
    words = ' '.join(['Bodywords stand in the column from its left edge on.'] * 8)
    docx(path, para(words, left + right) + para(words), margin_left=2880)


# ---- RTF ----

def gap_rtf(path):
    def shape(name, left, side):
        l, t = (72 + left) * TWIPS, 72 * TWIPS
        return ('{\\shp{\\*\\shpinst\\shpleft%d\\shptop%d\\shpright%d\\shpbottom%d\\shpbxpage\\shpbxignore'
                '\\shpbypage\\shpbyignore\\shpwr2\\shpwrk%d\\shpz0'
                '{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dxTextRight}{\\sv 0}}'
                '{\\shptxt \\pard\\plain %s\\par}}}' % (l, t, l + 216 * TWIPS, t + 108 * TWIPS, side, name))
    text = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}'
            '\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n'
            '\\pard\\plain\\f0\\fs24 ' + shape('Leftbox', 0, 2) + shape('Rightbox', 252, 1) + FIRST + '\\par\n'
            '\\pard\\plain\\f0\\fs24 ' + SECOND + '\\par\n}')
    with open(path, 'w', encoding='ascii') as f:
        f.write(text)


if __name__ == '__main__':
    gap_odt(os.path.join(HERE, 'gap.odt'))
    gap_docx(os.path.join(HERE, 'gap.docx'))
    gap_rtf(os.path.join(HERE, 'gap.rtf'))
    topbottom_docx(os.path.join(HERE, 'topbottom.docx'))
    textbox_docx(os.path.join(HERE, 'textbox.docx'))
    margin_docx(os.path.join(HERE, 'margin.docx'))
