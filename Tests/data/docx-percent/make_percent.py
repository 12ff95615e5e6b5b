#!/usr/bin/python3
"""Re-makes the DOCX fixture of the test of boxes placed by a share of the page
(Tests/KDN/layout/test_KDNPercentPlacedBoxes.cpp), and LibreOffice's PDF of it read by pdftotext
-bbox (percent.bbox.html: the words and their boxes the test compares ours with).

percent.docx  a text box holding "Jane Appleseed", placed 10 % of the page's width from its left
              edge and 5 % of its height from its top, as Word writes such a box: its document
              element declares the 2010 extensions ignorable (mc:Ignorable="w14 w15 wp14"), the
              drawing is the choice of an alternate content whose fallback is the same box in
              VML, and each position is the choice of an alternate content requiring the 2010
              drawing extension (wp14:pctPosHOffset, wp14:pctPosVOffset) whose fallback is the
              offset in EMUs. A paragraph of body text follows the one that anchors the box.

Usage: make_percent.py   (writes beside itself; needs LibreOffice headless and pdftotext)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import EMU, PAGE, WORD_NAMESPACES, document, first_parts, write_package  # noqa: E402
from office_fixture import LibreOffice, pdftotext  # noqa: E402


PAGE_W, PAGE_H = 612, 792       # points
PCT_H, PCT_V = 10000, 5000      # thousandths of a per cent
BOX_W, BOX_H = 216, 36          # points
NAME = 'Jane Appleseed'


def position(axis, pct, extent):
    """A position of the 2010 drawing extension as a share of the page, its fallback the offset."""
    offset = round(extent * pct / 100000 * EMU)
    return (f'<wp:position{axis} relativeFrom="page"><mc:AlternateContent><mc:Choice Requires="wp14">'
            f'<wp14:pctPos{axis}Offset>{pct}</wp14:pctPos{axis}Offset></mc:Choice><mc:Fallback>'
            f'<wp:posOffset>{offset}</wp:posOffset></mc:Fallback></mc:AlternateContent></wp:position{axis}>')


def text(words):
    return f'<w:p><w:r><w:t xml:space="preserve">{words}</w:t></w:r></w:p>'


def box():
    left, top = PAGE_W * PCT_H / 100000, PAGE_H * PCT_V / 100000
    drawing = (
        '<w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
        'relativeHeight="251659264" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1" '
        'wp14:anchorId="1A2B3C4D" wp14:editId="5E6F7A8B"><wp:simplePos x="0" y="0"/>'
        + position('H', PCT_H, PAGE_W) + position('V', PCT_V, PAGE_H)
        + f'<wp:extent cx="{BOX_W * EMU}" cy="{BOX_H * EMU}"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
        '<wp:wrapNone/><wp:docPr id="1" name="Text Box 1"/><wp:cNvGraphicFramePr/>'
        '<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">'
        '<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp>'
        '<wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/>'
        f'<a:ext cx="{BOX_W * EMU}" cy="{BOX_H * EMU}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
        '<a:noFill/><a:ln w="6350"><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent>' + text(NAME)
        + '</w:txbxContent></wps:txbx><wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" '
        'rIns="91440" bIns="45720" anchor="t" anchorCtr="0"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData>'
        '</a:graphic><wp14:sizeRelH relativeFrom="margin"><wp14:pctWidth>0</wp14:pctWidth></wp14:sizeRelH>'
        '<wp14:sizeRelV relativeFrom="margin"><wp14:pctHeight>0</wp14:pctHeight></wp14:sizeRelV></wp:anchor>'
        '</w:drawing>')
    fallback = (
        '<w:pict><v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">'
        '<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>'
        '<v:shape id="Text Box 1" o:spid="_x0000_s1026" type="#_x0000_t202" style="position:absolute;'
        f'margin-left:{left:g}pt;margin-top:{top:g}pt;width:{BOX_W}pt;height:{BOX_H}pt;z-index:251659264;'
        'visibility:visible;mso-wrap-style:square;mso-width-percent:0;mso-height-percent:0;'
        f'mso-left-percent:{PCT_H // 100};mso-top-percent:{PCT_V // 100};mso-wrap-distance-left:9pt;'
        'mso-wrap-distance-top:0;mso-wrap-distance-right:9pt;mso-wrap-distance-bottom:0;'
        'mso-position-horizontal-relative:page;mso-position-vertical-relative:page;mso-width-relative:margin;'
        'mso-height-relative:margin;v-text-anchor:top" filled="f" stroked="f" strokeweight=".5pt">'
        '<v:textbox><w:txbxContent>' + text(NAME) + '</w:txbxContent></v:textbox></v:shape></w:pict>')
    return ('<w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps">' + drawing + '</mc:Choice><mc:Fallback>'
            + fallback + '</mc:Fallback></mc:AlternateContent></w:r></w:p>')


def main():
    parts = first_parts()
    body = box() + text('The body text of the letter starts here.')
    parts['word/document.xml'] = document(body, f'<w:sectPr>{PAGE}</w:sectPr>', WORD_NAMESPACES)
    path = os.path.join(HERE, 'percent.docx')
    write_package(path, parts)
    with LibreOffice('pdftotext') as lo:
        pdftotext(lo.convert(path, 'pdf'), '-bbox', out=os.path.join(HERE, 'percent.bbox.html'))


if __name__ == '__main__':
    main()
