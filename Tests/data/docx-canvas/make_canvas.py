#!/usr/bin/python3
"""Re-makes the DOCX fixture of the tests of VML groups (Tests/KDN/docx/test_DocxVmlCanvas.cpp)
and LibreOffice's reading of it: the words of its PDF and where each stands (canvas.words, as
letter_fixture writes them).

canvas.docx  as Word writes drawings in VML (its document element declares the 2010 extensions
             ignorable, mc:Ignorable="w14 w15 wp14"):
             - a drawing canvas in the text (v:group editas="canvas", placed by its character and
               line, coordinates in twips from 1800,1440): the canvas's background shape, a text
               box, a rectangle holding text, a picture and a line, each at its place in the canvas;
             - the same canvas as the choice of an alternate content that requires the 2010
               canvas (wpc), as Word 2010 and later write it, its fallback the canvas in VML;
             - a DrawingML group in the text (wpg:wgp, 288 by 72 points) of two text boxes side by
               side, its VML fallback the same group;
             - a plain group floating beside its paragraph (wrapped square), 288 by 144 points at
               36 points from the column and 12 below the paragraph, of a text box, a rounded
               rectangle holding text and a group inside it holding an oval with text.
             Body paragraphs stand before and between them and beside and under the group, in
             Liberation Serif 12 pt.

Usage: make_canvas.py   (writes beside itself; needs LibreOffice headless and pdftotext)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import EMU, PAGE, WORD_NAMESPACES, add_parts, document, first_parts, png, write_package  # noqa: E402
from letter_fixture import styles, write_pdf_words  # noqa: E402


# The picture frame's shape type, with the formulas Word writes for it.
T75 = ('<v:shapetype id="_x0000_t75" coordsize="21600,21600" o:spt="75" o:preferrelative="t" '
       'path="m@4@5l@4@11@9@11@9@5xe" filled="f" stroked="f"><v:stroke joinstyle="miter"/><v:formulas>'
       + ''.join(f'<v:f eqn="{e}"/>' for e in (
           'if lineDrawn pixelLineWidth 0', 'sum @0 1 0', 'sum 0 0 @1', 'prod @2 1 2', 'prod @3 21600 pixelWidth',
           'prod @3 21600 pixelHeight', 'sum @0 0 1', 'prod @6 1 2', 'prod @7 21600 pixelWidth', 'sum @8 21600 0',
           'prod @7 21600 pixelHeight', 'sum @10 21600 0'))
       + '</v:formulas><v:path o:extrusionok="f" gradientshapeok="t" o:connecttype="rect"/>'
         '<o:lock v:ext="edit" aspectratio="t"/></v:shapetype>')
T202 = ('<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">'
        '<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>')


def para(words):
    return f'<w:p><w:r><w:t xml:space="preserve">{words}</w:t></w:r></w:p>'


def txbx(words):
    return f'<v:textbox><w:txbxContent>{para(words)}</w:txbxContent></v:textbox>'


def canvas(first_id):
    """A canvas 432 by 216 points (6 by 3 inches) in the text, its coordinates twips from 1800,1440."""
    n = first_id
    return (
        f'<v:group id="_x0000_s{n}" editas="canvas" style="width:6in;height:3in;'
        'mso-position-horizontal-relative:char;mso-position-vertical-relative:line" '
        'coordorigin="1800,1440" coordsize="8640,4320"><o:lock v:ext="edit" aspectratio="t"/>' + T75
        + f'<v:shape id="_x0000_s{n + 1}" type="#_x0000_t75" style="position:absolute;left:1800;top:1440;'
          'width:8640;height:4320" o:preferrelative="f"><v:fill o:detectmouseclick="t"/>'
          '<v:path o:extrusionok="t" o:connecttype="none"/><o:lock v:ext="edit" text="t"/></v:shape>' + T202
        + f'<v:shape id="_x0000_s{n + 2}" type="#_x0000_t202" style="position:absolute;left:2340;top:1800;'
          'width:3240;height:1080">' + txbx('Canvas north words') + '</v:shape>'
        + f'<v:rect id="_x0000_s{n + 3}" style="position:absolute;left:6300;top:1800;width:3600;height:1080" '
          'fillcolor="#ffc">' + txbx('Canvas east words') + '</v:rect>'
        + f'<v:shape id="_x0000_s{n + 4}" type="#_x0000_t75" style="position:absolute;left:2340;top:3420;'
          'width:1440;height:1080"><v:imagedata r:id="rId2" o:title="square"/></v:shape>'
        + f'<v:line id="_x0000_s{n + 5}" style="position:absolute" from="4140,3960" to="9900,3960" '
          'strokeweight="1pt"/>'
        '<w10:wrap type="none"/><w10:anchorlock/></v:group>')


def group():
    """A group floating beside its paragraph: 288 by 144 points, its coordinates 0-1000 by 0-600."""
    return (
        '<v:group id="_x0000_s1040" style="position:absolute;margin-left:36pt;margin-top:12pt;width:288pt;'
        'height:144pt;z-index:251660288;mso-position-horizontal-relative:text;'
        'mso-position-vertical-relative:text" coordsize="1000,600">' + T202
        + '<v:shape id="_x0000_s1041" type="#_x0000_t202" style="position:absolute;width:1000;height:250">'
        + txbx('Grouped west words') + '</v:shape>'
        '<v:roundrect id="_x0000_s1042" style="position:absolute;top:300;width:450;height:300" arcsize="10923f">'
        + txbx('Grouped south words') + '</v:roundrect>'
        '<v:group id="_x0000_s1043" style="position:absolute;left:500;top:300;width:500;height:300" '
        'coordsize="500,300"><v:oval id="_x0000_s1044" style="position:absolute;width:500;height:300">'
        + txbx('Nested inner words') + '</v:oval></v:group>'
        '<w10:wrap type="square"/></v:group>')


def wpc_canvas():
    """The canvas as Word 2010 and later write it: a 2010 canvas with its VML fallback."""
    def box(n, x, y, cx, cy, words):
        return (f'<wps:wsp><wps:cNvPr id="{n}" name="Text Box {n}"/><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm>'
                f'<a:off x="{x * EMU}" y="{y * EMU}"/><a:ext cx="{cx * EMU}" cy="{cy * EMU}"/></a:xfrm>'
                '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx><w:txbxContent>'
                f'{para(words)}</w:txbxContent></wps:txbx><wps:bodyPr rot="0" vert="horz" wrap="square" '
                'lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t" anchorCtr="0"><a:noAutofit/>'
                '</wps:bodyPr></wps:wsp>')
    drawing = (
        '<w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
        f'<wp:extent cx="{432 * EMU}" cy="{216 * EMU}"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
        '<wp:docPr id="20" name="Canvas 20"/><wp:cNvGraphicFramePr><a:graphicFrameLocks '
        'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" noChangeAspect="1"/></wp:cNvGraphicFramePr>'
        '<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData '
        'uri="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"><wpc:wpc><wpc:bg/><wpc:whole/>'
        + box(21, 27, 18, 162, 54, 'Canvas north words') + box(22, 225, 18, 180, 54, 'Canvas east words')
        + '</wpc:wpc></a:graphicData></a:graphic></wp:inline></w:drawing>')
    return ('<mc:AlternateContent><mc:Choice Requires="wpc">' + drawing + '</mc:Choice><mc:Fallback><w:pict>'
            + canvas(1050) + '</w:pict></mc:Fallback></mc:AlternateContent>')


def drawn_group():
    """A DrawingML group in the text, 288 by 72 points, as Word 2010 and later write it: two text
    boxes side by side, its VML fallback the same group."""
    def box(n, x, words):
        return (f'<wps:wsp><wps:cNvPr id="{n}" name="Text Box {n}"/><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm>'
                f'<a:off x="{x * EMU}" y="0"/><a:ext cx="{126 * EMU}" cy="{72 * EMU}"/></a:xfrm>'
                '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:schemeClr val="lt1"/></a:solidFill>'
                '<a:ln w="6350"><a:solidFill><a:prstClr val="black"/></a:solidFill></a:ln></wps:spPr><wps:txbx>'
                f'<w:txbxContent>{para(words)}</w:txbxContent></wps:txbx><wps:bodyPr rot="0" vert="horz" '
                'wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t" anchorCtr="0">'
                '<a:noAutofit/></wps:bodyPr></wps:wsp>')
    drawing = (
        '<w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
        f'<wp:extent cx="{288 * EMU}" cy="{72 * EMU}"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
        '<wp:docPr id="30" name="Group 30"/><wp:cNvGraphicFramePr/>'
        '<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData '
        'uri="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"><wpg:wgp><wpg:cNvGrpSpPr/>'
        f'<wpg:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{288 * EMU}" cy="{72 * EMU}"/>'
        f'<a:chOff x="0" y="0"/><a:chExt cx="{288 * EMU}" cy="{72 * EMU}"/></a:xfrm></wpg:grpSpPr>'
        + box(31, 0, 'Drawn left words') + box(32, 162, 'Drawn right words')
        + '</wpg:wgp></a:graphicData></a:graphic></wp:inline></w:drawing>')
    fallback = (
        '<w:pict><v:group id="Group 30" o:spid="_x0000_s1060" style="width:4in;height:1in;'
        'mso-position-horizontal-relative:char;mso-position-vertical-relative:line" coordsize="36576,9144">'
        + T202 + ''.join(
            f'<v:shape id="Text Box {n}" o:spid="_x0000_s{n + 1030}" type="#_x0000_t202" style="position:absolute;'
            f'left:{x};top:0;width:16002;height:9144;visibility:visible;mso-wrap-style:square;'
            'v-text-anchor:top" fillcolor="white [3201]" strokeweight=".5pt">' + txbx(words) + '</v:shape>'
            for n, x, words in ((31, 0, 'Drawn left words'), (32, 20574, 'Drawn right words')))
        + '<w10:anchorlock/></v:group></w:pict>')
    return ('<mc:AlternateContent><mc:Choice Requires="wpg">' + drawing + '</mc:Choice><mc:Fallback>'
            + fallback + '</mc:Fallback></mc:AlternateContent>')


def main():
    parts = first_parts()
    body = (para('Before the drawing canvas.')
            + '<w:p><w:r><w:rPr><w:noProof/></w:rPr><w:pict>' + canvas(1026) + '</w:pict></w:r></w:p>'
            + para('Before the later canvas.')
            + '<w:p><w:r><w:rPr><w:noProof/></w:rPr>' + wpc_canvas() + '</w:r></w:p>'
            + para('Before the drawn group.')
            + '<w:p><w:r><w:rPr><w:noProof/></w:rPr>' + drawn_group() + '</w:r></w:p>'
            + para('Before the group.')
            + '<w:p><w:r><w:rPr><w:noProof/></w:rPr><w:pict>' + group() + '</w:pict></w:r>'
              '<w:r><w:t xml:space="preserve">Beside the group.</w:t></w:r></w:p>'
            + para('Under the group.'))
    parts['word/document.xml'] = document(body, f'<w:sectPr>{PAGE}</w:sectPr>', WORD_NAMESPACES)
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '<Default Extension="xml"', '<Default Extension="png" ContentType="image/png"/><Default Extension="xml"')
    add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', styles()),
                      ('rId2', 'image', 'media/square.png', None, png(4, 3, (0x20, 0x60, 0xc0)))])
    path = os.path.join(HERE, 'canvas.docx')
    write_package(path, parts)
    write_pdf_words(path, os.path.join(HERE, 'canvas.words'))


if __name__ == '__main__':
    main()
