#!/usr/bin/env python3
"""Re-makes drawings-kept.docx (standard library only). Run from this folder.

A picture and a text box as Word 2016 writes them, with what a drawing holds beside its size,
place, wrap, picture and text:
1. an inline picture of 96 x 48 pt (media/image1.png, 4 x 2 pixels: its left half red, its right
   half blue) cropped to its right half (a:srcRect l="50000"), with its description ("Blue half of
   a flag"), wp14 ids, frame and picture locks, the blip's extension list (a14:useLocalDpi) and
   bwMode="auto";
2. an anchored picture (the same image, uncropped, 72 x 36 pt) centred on the column, text above
   and below it, with wp14:sizeRelH/sizeRelV and the anchor's wp14 ids;
3. a text box (mc:AlternateContent: the choice a wps:wsp with wps:txbx, the fallback the same box
   in VML with o:spid and w10:wrap), holding the paragraph "Caption of the box";
4. an inline picture (the same image, 24 x 12 pt) inside a link to https://example.com/flag, the
   drawing naming no link of its own.
LibreOffice shows the cropped picture blue only (`soffice --convert-to pdf`, `pdftoppm -png`).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import EMU, OD, PAGE, WORD_NAMESPACES, document, first_parts, write_package, add_parts  # noqa: E402


def png_halves(width, height):
    import struct
    import zlib
    row = b'\x00' + (b'\xff\x00\x00' * (width // 2)) + (b'\x00\x00\xff' * (width - width // 2))
    raw = row * height

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
PIC = 'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"'
A14 = 'xmlns:a14="http://schemas.microsoft.com/office/drawing/2010/main"'


def pic(doc_id, name, cx, cy, crop):
    return (f'<a:graphic {A}><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
            f'<pic:pic {PIC}><pic:nvPicPr><pic:cNvPr id="{doc_id}" name="{name}"/><pic:cNvPicPr>'
            '<a:picLocks noChangeAspect="1" noChangeArrowheads="1"/></pic:cNvPicPr></pic:nvPicPr>'
            '<pic:blipFill><a:blip r:embed="rId4"><a:extLst><a:ext uri="{28A0092B-C50C-407E-A947-70E740481C1C}">'
            f'<a14:useLocalDpi {A14} val="0"/></a:ext></a:extLst></a:blip>{crop}<a:stretch><a:fillRect/></a:stretch>'
            f'</pic:blipFill><pic:spPr bwMode="auto"><a:xfrm><a:off x="0" y="0"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></pic:spPr>'
            '</pic:pic></a:graphicData></a:graphic>')


cx1, cy1 = 96 * EMU, 48 * EMU
inline_picture = (
    '<w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0" wp14:anchorId="1C2D3E4F" wp14:editId="5A6B7C8D">'
    f'<wp:extent cx="{cx1}" cy="{cy1}"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
    '<wp:docPr id="1" name="Picture 1" descr="Blue half of a flag"/>'
    f'<wp:cNvGraphicFramePr><a:graphicFrameLocks {A} noChangeAspect="1"/></wp:cNvGraphicFramePr>'
    + pic(1, 'Picture 1', cx1, cy1, '<a:srcRect l="50000"/>') + '</wp:inline></w:drawing>')

cx2, cy2 = 72 * EMU, 36 * EMU
anchored_picture = (
    '<w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="251659264" '
    'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1" wp14:anchorId="2B3C4D5E" wp14:editId="6F7A8B9C">'
    '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:align>center</wp:align></wp:positionH>'
    '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
    f'<wp:extent cx="{cx2}" cy="{cy2}"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapTopAndBottom/>'
    '<wp:docPr id="2" name="Picture 2" descr="A flag"/>'
    f'<wp:cNvGraphicFramePr><a:graphicFrameLocks {A} noChangeAspect="1"/></wp:cNvGraphicFramePr>'
    + pic(2, 'Picture 2', cx2, cy2, '<a:srcRect/>') +
    '<wp14:sizeRelH relativeFrom="margin"><wp14:pctWidth>0</wp14:pctWidth></wp14:sizeRelH>'
    '<wp14:sizeRelV relativeFrom="margin"><wp14:pctHeight>0</wp14:pctHeight></wp14:sizeRelV>'
    '</wp:anchor></w:drawing>')

cx3, cy3 = 180 * EMU, 36 * EMU
box_text = '<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>Caption of the box</w:t></w:r></w:p>'
text_box = (
    '<mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>'
    '<wp:anchor distT="45720" distB="45720" distL="114300" distR="114300" simplePos="0" relativeHeight="251660288" '
    'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1" wp14:anchorId="3D4E5F60" wp14:editId="7B8C9DA0">'
    '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>914400</wp:posOffset></wp:positionH>'
    '<wp:positionV relativeFrom="paragraph"><wp:posOffset>45720</wp:posOffset></wp:positionV>'
    f'<wp:extent cx="{cx3}" cy="{cy3}"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapTopAndBottom/>'
    '<wp:docPr id="3" name="Text Box 3"/><wp:cNvGraphicFramePr/>'
    f'<a:graphic {A}><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
    '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/>'
    f'<a:ext cx="{cx3}" cy="{cy3}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
    '<a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill><a:ln w="9525"><a:solidFill><a:srgbClr val="000000"/>'
    '</a:solidFill><a:miter lim="800000"/><a:headEnd/><a:tailEnd/></a:ln></wps:spPr>'
    f'<wps:txbx><w:txbxContent>{box_text}</w:txbxContent></wps:txbx>'
    '<wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t" '
    'anchorCtr="0"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic>'
    '<wp14:sizeRelH relativeFrom="margin"><wp14:pctWidth>0</wp14:pctWidth></wp14:sizeRelH>'
    '<wp14:sizeRelV relativeFrom="margin"><wp14:pctHeight>0</wp14:pctHeight></wp14:sizeRelV>'
    '</wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict>'
    '<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">'
    '<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>'
    '<v:shape id="Text Box 3" o:spid="_x0000_s1026" type="#_x0000_t202" style="position:absolute;margin-left:72pt;'
    'margin-top:3.6pt;width:180pt;height:36pt;z-index:251660288;visibility:visible;mso-wrap-style:square;'
    'mso-wrap-distance-left:9pt;mso-wrap-distance-top:3.6pt;mso-wrap-distance-right:9pt;'
    'mso-wrap-distance-bottom:3.6pt;mso-position-horizontal:absolute;mso-position-horizontal-relative:text;'
    'mso-position-vertical:absolute;mso-position-vertical-relative:text;v-text-anchor:top">'
    f'<v:textbox><w:txbxContent>{box_text}</w:txbxContent></v:textbox>'
    '<w10:wrap type="topAndBottom"/></v:shape></w:pict></mc:Fallback></mc:AlternateContent>')


linked_picture = (
    '<w:hyperlink r:id="rId5" w:history="1"><w:r><w:rPr><w:noProof/></w:rPr><w:drawing>'
    '<wp:inline distT="0" distB="0" distL="0" distR="0" wp14:anchorId="4E5F6071" wp14:editId="0A1B2C3D">'
    f'<wp:extent cx="{24 * EMU}" cy="{12 * EMU}"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
    '<wp:docPr id="4" name="Picture 4" descr="A linked flag"/>'
    f'<wp:cNvGraphicFramePr><a:graphicFrameLocks {A} noChangeAspect="1"/></wp:cNvGraphicFramePr>'
    + pic(4, 'Picture 4', 24 * EMU, 12 * EMU, '') + '</wp:inline></w:drawing></w:r></w:hyperlink>')


def para(text, drawing):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r><w:r>{drawing}</w:r></w:p>'


body = (para('Cropped: ', inline_picture) + para('Anchored: ', anchored_picture) + para('Box: ', text_box)
        + f'<w:p><w:r><w:t xml:space="preserve">Linked: </w:t></w:r>{linked_picture}</w:p>'
        + '<w:p><w:r><w:t>After the drawings.</w:t></w:r></w:p>')
parts = first_parts()
parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
    '<Default Extension="xml"', '<Default Extension="png" ContentType="image/png"/><Default Extension="xml"')
parts['word/document.xml'] = document(body, f'<w:sectPr>{PAGE}</w:sectPr>', WORD_NAMESPACES)
add_parts(parts, [('rId4', 'image', 'media/image1.png', None, png_halves(4, 2))])
parts['word/_rels/document.xml.rels'] = parts['word/_rels/document.xml.rels'].replace(
    '</Relationships>', f'<Relationship Id="rId5" Type="{OD}hyperlink" Target="https://example.com/flag" '
    'TargetMode="External"/></Relationships>')
write_package('drawings-kept.docx', parts)
