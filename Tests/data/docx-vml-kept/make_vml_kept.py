#!/usr/bin/env python3
"""Re-makes vml-kept.docx (standard library only). Run from this folder.

VML drawings and drawing groups as Word writes them, each with what it holds beside its size,
place, wrap, picture and text (shape types with formulas, paths and handles, o:spid, strokes,
fills, w10:wrap, alternate content):
1. a horizontal scroll (v:shapetype 98 with its formulas, path, handles and text box rectangle;
   v:shape o:spid="_x0000_s1026", yellow #FFFF00, stroke #1F497D 1.5pt, square wrap) holding
   "Scroll text";
2. an inline VML picture (v:shapetype 75, v:shape "_x0000_i1025" of 48 x 24 pt) of media/image1.png,
   4 x 2 green pixels, named by r:id with its o:title;
3. a text box as Word 2010 writes it: alternate content, the choice a wps:wsp, the fallback the same
   box in VML (v:shapetype 202, o:spid, w10:wrap), holding "Choice box text";
4. a VML group (v:group with coordorigin and coordsize, w10:wrap): a red v:rect holding
   "Group box text" and a blue v:oval;
5. a drawing group as Word 2010 writes it: alternate content, the choice a wpg:wgp of a magenta text
   box holding "Drawing group text" and a cyan ellipse (wps:style references), the fallback the
   same group in VML;
and in the header a watermark (v:shapetype 136, v:shape PowerPlusWaterMarkObject, v:fill opacity,
v:textpath "DRAFT") inside the watermark gallery's content control.
LibreOffice shows each colour (`soffice --convert-to pdf`, `pdftoppm`).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import (EMU, PAGE, W, WORD_NAMESPACES, XML, add_parts, document, first_parts, png,  # noqa: E402
                          write_package)

A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'


def para(text, run):
    # Room below each for its drawing, so that no two drawings overlap on the page.
    return (f'<w:p w:rsidR="00A1B2C3" w:rsidRDefault="00A1B2C3"><w:pPr><w:spacing w:after="1800"/></w:pPr><w:r>'
            f'<w:t xml:space="preserve">{text}</w:t></w:r><w:r><w:rPr><w:noProof/></w:rPr>{run}</w:r></w:p>')


def box_para(text):
    return f'<w:p w:rsidR="00A1B2C3" w:rsidRDefault="00A1B2C3"><w:r><w:t>{text}</w:t></w:r></w:p>'


SCROLL_FORMULAS = ''.join(f'<v:f eqn="{e}"/>' for e in (
    'sum width 0 #0', 'val #0', 'prod @1 1 2', 'prod @1 3 4', 'prod @1 5 4', 'prod @1 3 2', 'prod @1 2 1',
    'sum width 0 @2', 'sum width 0 @3', 'sum height 0 @5', 'sum height 0 @1', 'sum height 0 @2',
    'val width', 'prod width 1 2', 'prod height 1 2'))
scroll = (
    '<w:pict w14:anchorId="11A2B3C4"><v:shapetype id="_x0000_t98" coordsize="21600,21600" o:spt="98" adj="2700" '
    'path="m0@5qy@2@1l@0@1@0@2qy@7,,21600@2l21600@9qy@7@10l@1@10@1@11qy@2,21600,0@11xem0@5nfqy@2@6@1@5@3@4@2@5l@2@6'
    'em@1@5nfl@1@10em21600@2nfqy@7@1l@0@1em@0@2nfqy@8@3@7@2l@7@1e">'
    f'<v:stroke joinstyle="miter"/><v:formulas>{SCROLL_FORMULAS}</v:formulas>'
    '<v:path o:extrusionok="f" limo="10800,10800" o:connecttype="custom" o:connectlocs="@13,@1;0,@14;@13,@10;@12,@14" '
    'o:connectangles="270,180,90,0" textboxrect="@1,@1,@7,@10"/><v:handles><v:h position="#0,topLeft" '
    'xrange="0,5400"/></v:handles><o:lock v:ext="edit" verticies="t"/></v:shapetype>'
    '<v:shape id="Horizontal Scroll 1" o:spid="_x0000_s1026" type="#_x0000_t98" style="position:absolute;'
    'margin-left:54pt;margin-top:6pt;width:180pt;height:54pt;z-index:251659264;visibility:visible;'
    'mso-wrap-style:square;mso-wrap-distance-left:9pt;mso-wrap-distance-top:0;mso-wrap-distance-right:9pt;'
    'mso-wrap-distance-bottom:0;mso-position-horizontal:absolute;mso-position-horizontal-relative:text;'
    'mso-position-vertical:absolute;mso-position-vertical-relative:text;v-text-anchor:top" fillcolor="yellow" '
    'strokecolor="#1f497d" strokeweight="1.5pt"><v:textbox><w:txbxContent>' + box_para('Scroll text') +
    '</w:txbxContent></v:textbox><w10:wrap type="square"/></v:shape></w:pict>')

PICTURE_FORMULAS = ''.join(f'<v:f eqn="{e}"/>' for e in (
    'if lineDrawn pixelLineWidth 0', 'sum @0 1 0', 'sum 0 0 @1', 'prod @2 1 2', 'prod @3 21600 pixelWidth',
    'prod @3 21600 pixelHeight', 'sum @0 0 1', 'prod @6 1 2', 'prod @7 21600 pixelWidth', 'sum @8 21600 0',
    'prod @7 21600 pixelHeight', 'sum @10 21600 0'))
picture = (
    '<w:pict w14:anchorId="22B3C4D5"><v:shapetype id="_x0000_t75" coordsize="21600,21600" o:spt="75" '
    'o:preferrelative="t" path="m@4@5l@4@11@9@11@9@5xe" filled="f" stroked="f"><v:stroke joinstyle="miter"/>'
    f'<v:formulas>{PICTURE_FORMULAS}</v:formulas><v:path o:extrusionok="f" gradientshapeok="t" '
    'o:connecttype="rect"/><o:lock v:ext="edit" aspectratio="t"/></v:shapetype>'
    '<v:shape id="_x0000_i1025" type="#_x0000_t75" style="width:48pt;height:24pt" o:ole="">'
    '<v:imagedata r:id="rId4" o:title="green flag"/></v:shape></w:pict>')

cx, cy = 180 * EMU, 36 * EMU
choice_box = (
    '<mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>'
    '<wp:anchor distT="45720" distB="45720" distL="114300" distR="114300" simplePos="0" relativeHeight="251660288" '
    'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1" wp14:anchorId="33C4D5E6" wp14:editId="44D5E6F7">'
    '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>914400</wp:posOffset></wp:positionH>'
    '<wp:positionV relativeFrom="paragraph"><wp:posOffset>45720</wp:posOffset></wp:positionV>'
    f'<wp:extent cx="{cx}" cy="{cy}"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapTopAndBottom/>'
    '<wp:docPr id="3" name="Text Box 3"/><wp:cNvGraphicFramePr/>'
    f'<a:graphic {A}><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
    f'<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm>'
    '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill>'
    '<a:ln w="9525"><a:solidFill><a:srgbClr val="000000"/></a:solidFill><a:miter lim="800000"/><a:headEnd/>'
    '<a:tailEnd/></a:ln></wps:spPr><wps:txbx><w:txbxContent>' + box_para('Choice box text') +
    '</w:txbxContent></wps:txbx><wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" '
    'rIns="91440" bIns="45720" anchor="t" anchorCtr="0"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData>'
    '</a:graphic><wp14:sizeRelH relativeFrom="margin"><wp14:pctWidth>0</wp14:pctWidth></wp14:sizeRelH>'
    '<wp14:sizeRelV relativeFrom="margin"><wp14:pctHeight>0</wp14:pctHeight></wp14:sizeRelV>'
    '</wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict>'
    '<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">'
    '<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>'
    '<v:shape id="Text Box 3" o:spid="_x0000_s1027" type="#_x0000_t202" style="position:absolute;margin-left:72pt;'
    'margin-top:3.6pt;width:180pt;height:36pt;z-index:251660288;visibility:visible;mso-wrap-style:square;'
    'mso-wrap-distance-left:9pt;mso-wrap-distance-top:3.6pt;mso-wrap-distance-right:9pt;'
    'mso-wrap-distance-bottom:3.6pt;mso-position-horizontal:absolute;mso-position-horizontal-relative:text;'
    'mso-position-vertical:absolute;mso-position-vertical-relative:text;v-text-anchor:top">'
    '<v:textbox><w:txbxContent>' + box_para('Choice box text') + '</w:txbxContent></v:textbox>'
    '<w10:wrap type="topAndBottom"/></v:shape></w:pict></mc:Fallback></mc:AlternateContent>')

vml_group = (
    '<w:pict w14:anchorId="55E6F708"><v:group id="Group 4" o:spid="_x0000_s1028" style="position:absolute;'
    'margin-left:36pt;margin-top:6pt;width:216pt;height:72pt;z-index:251662336;mso-position-horizontal-relative:text;'
    'mso-position-vertical-relative:text" coordorigin="2160,1440" coordsize="4320,1440">'
    '<v:rect id="Rectangle 5" o:spid="_x0000_s1029" style="position:absolute;left:2160;top:1440;width:2160;'
    'height:1440;visibility:visible;mso-wrap-style:square;v-text-anchor:top" fillcolor="red" strokecolor="#c0504d" '
    'strokeweight="1pt"><v:textbox><w:txbxContent>' + box_para('Group box text') + '</w:txbxContent></v:textbox>'
    '</v:rect><v:oval id="Oval 6" o:spid="_x0000_s1030" style="position:absolute;left:4320;top:1440;width:2160;'
    'height:1440;visibility:visible;mso-wrap-style:square;v-text-anchor:top" fillcolor="blue" strokecolor="#4f81bd" '
    'strokeweight="1pt"/><w10:wrap type="topAndBottom"/></v:group></w:pict>')

gx, gy = 216 * EMU, 72 * EMU
half = gx // 2
drawing_group = (
    '<mc:AlternateContent><mc:Choice Requires="wpg"><w:drawing>'
    '<wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="251664384" '
    'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1" wp14:anchorId="66F70819" wp14:editId="77081920">'
    '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>457200</wp:posOffset></wp:positionH>'
    '<wp:positionV relativeFrom="paragraph"><wp:posOffset>76200</wp:posOffset></wp:positionV>'
    f'<wp:extent cx="{gx}" cy="{gy}"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapTopAndBottom/>'
    '<wp:docPr id="7" name="Group 7"/><wp:cNvGraphicFramePr/>'
    f'<a:graphic {A}><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup">'
    f'<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{gx}" cy="{gy}"/>'
    f'<a:chOff x="0" y="0"/><a:chExt cx="{gx}" cy="{gy}"/></a:xfrm></wpg:grpSpPr>'
    '<wps:wsp><wps:cNvPr id="8" name="Text Box 8"/><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/>'
    f'<a:ext cx="{half}" cy="{gy}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill>'
    '<a:srgbClr val="FF00FF"/></a:solidFill><a:ln w="6350"><a:solidFill><a:prstClr val="black"/></a:solidFill></a:ln>'
    '</wps:spPr><wps:txbx><w:txbxContent>' + box_para('Drawing group text') + '</w:txbxContent></wps:txbx>'
    '<wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t" '
    'anchorCtr="0"><a:noAutofit/></wps:bodyPr></wps:wsp>'
    f'<wps:wsp><wps:cNvPr id="9" name="Oval 9"/><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x="{half}" y="0"/>'
    f'<a:ext cx="{half}" cy="{gy}"/></a:xfrm><a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom><a:solidFill>'
    '<a:srgbClr val="00FFFF"/></a:solidFill></wps:spPr><wps:style><a:lnRef idx="2"><a:schemeClr val="accent1">'
    '<a:shade val="50000"/></a:schemeClr></a:lnRef><a:fillRef idx="1"><a:schemeClr val="accent1"/></a:fillRef>'
    '<a:effectRef idx="0"><a:schemeClr val="accent1"/></a:effectRef><a:fontRef idx="minor"><a:schemeClr val="lt1"/>'
    '</a:fontRef></wps:style><wps:bodyPr rot="0" spcFirstLastPara="0" vertOverflow="overflow" horzOverflow="overflow" '
    'vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" numCol="1" spcCol="0" rtlCol="0" '
    'fromWordArt="0" anchor="ctr" anchorCtr="0" forceAA="0" compatLnSpc="1"><a:prstTxWarp prst="textNoShape">'
    '<a:avLst/></a:prstTxWarp><a:noAutofit/></wps:bodyPr></wps:wsp></wpg:wgp></a:graphicData></a:graphic>'
    '<wp14:sizeRelH relativeFrom="margin"><wp14:pctWidth>0</wp14:pctWidth></wp14:sizeRelH>'
    '<wp14:sizeRelV relativeFrom="margin"><wp14:pctHeight>0</wp14:pctHeight></wp14:sizeRelV>'
    '</wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict>'
    '<v:group id="Group 7" o:spid="_x0000_s1031" style="position:absolute;margin-left:36pt;margin-top:6pt;'
    'width:216pt;height:72pt;z-index:251664384;mso-position-horizontal-relative:text;'
    'mso-position-vertical-relative:text" coordsize="27432,9144">'
    '<v:shape id="Text Box 8" o:spid="_x0000_s1032" type="#_x0000_t202" style="position:absolute;width:13716;'
    'height:9144;visibility:visible;mso-wrap-style:square;v-text-anchor:top" fillcolor="fuchsia" strokeweight=".5pt">'
    '<v:textbox><w:txbxContent>' + box_para('Drawing group text') + '</w:txbxContent></v:textbox></v:shape>'
    '<v:oval id="Oval 9" o:spid="_x0000_s1033" style="position:absolute;left:13716;width:13716;height:9144;'
    'visibility:visible;mso-wrap-style:square;v-text-anchor:middle" fillcolor="aqua" strokecolor="#243f60 '
    '[1604]" strokeweight="2pt"/><w10:wrap type="topAndBottom"/></v:group></w:pict></mc:Fallback>'
    '</mc:AlternateContent>')

WATERMARK_FORMULAS = ''.join(f'<v:f eqn="{e}"/>' for e in (
    'sum #0 0 10800', 'prod #0 2 1', 'sum 21600 0 @1', 'sum 0 0 @2', 'sum 21600 0 @3', 'if @0 @3 0',
    'if @0 21600 @1', 'if @0 0 @2', 'if @0 @4 21600', 'mid @5 @6', 'mid @8 @5', 'mid @7 @8', 'mid @6 @7',
    'sum @6 0 @5'))
watermark = (
    '<w:pict w14:anchorId="0A1B2C3D"><v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" adj="10800" '
    f'path="m@7,l@8,m@5,21600l@6,21600e"><v:formulas>{WATERMARK_FORMULAS}</v:formulas><v:path textpathok="t" '
    'o:connecttype="custom" o:connectlocs="@9,0;@10,10800;@11,21600;@12,10800" o:connectangles="270,180,90,0"/>'
    '<v:textpath on="t" fitshape="t"/><v:handles><v:h position="#0,bottomRight" xrange="6629,14971"/></v:handles>'
    '<o:lock v:ext="edit" text="t" shapetype="t"/></v:shapetype>'
    '<v:shape id="PowerPlusWaterMarkObject357922611" o:spid="_x0000_s2049" type="#_x0000_t136" '
    'style="position:absolute;margin-left:0;margin-top:0;width:412.4pt;height:247.45pt;rotation:315;'
    'z-index:-251657216;mso-position-horizontal:center;mso-position-horizontal-relative:margin;'
    'mso-position-vertical:center;mso-position-vertical-relative:margin" o:allowincell="f" fillcolor="silver" '
    'stroked="f"><v:fill opacity=".5"/><v:textpath style="font-family:&quot;Calibri&quot;;font-size:1pt" '
    'string="DRAFT"/><w10:wrap anchorx="margin" anchory="margin"/></v:shape></w:pict>')
header = (
    f'{XML}<w:hdr xmlns:w="{W}"{WORD_NAMESPACES}>'
    '<w:sdt><w:sdtPr><w:id w:val="-1395185542"/><w:docPartObj><w:docPartGallery w:val="Watermarks"/>'
    '<w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent><w:p w:rsidR="00A1B2C3" w:rsidRDefault="00A1B2C3">'
    '<w:pPr><w:pStyle w:val="Header"/></w:pPr><w:r><w:rPr><w:noProof/></w:rPr>' + watermark +
    '</w:r></w:p></w:sdtContent></w:sdt></w:hdr>')

styles = (
    f'{XML}<w:styles xmlns:w="{W}"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" '
    'w:hAnsi="Calibri" w:eastAsia="Calibri" w:cs="Times New Roman"/><w:sz w:val="22"/><w:szCs w:val="22"/>'
    '<w:lang w:val="en-US" w:eastAsia="en-US" w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>'
    '<w:spacing w:after="200" w:line="276" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
    '<w:style w:type="paragraph" w:styleId="Header"><w:name w:val="header"/><w:basedOn w:val="Normal"/>'
    '<w:link w:val="HeaderChar"/><w:uiPriority w:val="99"/><w:unhideWhenUsed/><w:pPr><w:tabs>'
    '<w:tab w:val="center" w:pos="4680"/><w:tab w:val="right" w:pos="9360"/></w:tabs><w:spacing w:after="0" '
    'w:line="240" w:lineRule="auto"/></w:pPr></w:style><w:style w:type="character" w:customStyle="1" '
    'w:styleId="HeaderChar"><w:name w:val="Header Char"/><w:basedOn w:val="DefaultParagraphFont"/>'
    '<w:link w:val="Header"/><w:uiPriority w:val="99"/></w:style><w:style w:type="character" w:default="1" '
    'w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/>'
    '<w:semiHidden/><w:unhideWhenUsed/></w:style></w:styles>')

body = (para('Shape: ', scroll) + para('Picture: ', picture) + para('Box: ', choice_box) +
        para('Group: ', vml_group) + para('Drawing group: ', drawing_group) +
        '<w:p w:rsidR="00A1B2C3" w:rsidRDefault="00A1B2C3"><w:r><w:t>After the drawings.</w:t></w:r></w:p>')
parts = first_parts()
parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
    '<Default Extension="xml"', '<Default Extension="png" ContentType="image/png"/><Default Extension="xml"')
sect = f'<w:sectPr w:rsidR="00A1B2C3"><w:headerReference w:type="default" r:id="rId5"/>{PAGE}</w:sectPr>'
parts['word/document.xml'] = document(body, sect, WORD_NAMESPACES)
add_parts(parts, [('rId4', 'image', 'media/image1.png', None, png(4, 2, (0, 160, 0))),
                  ('rId5', 'header', 'header1.xml', 'header', header),
                  ('rId6', 'styles', 'styles.xml', 'styles', styles)])
write_package('vml-kept.docx', parts)
