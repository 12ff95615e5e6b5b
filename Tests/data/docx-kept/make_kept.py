#!/usr/bin/env python3
"""Re-makes kept-objects.docx (standard library only). Run from this folder.

Graphics a word processor writes that the document model does not hold, between two paragraphs
of text ("Before the objects", "After the objects"):
1. alternate content: a chart of the newer kind (mc:Choice Requires="cx1", the prefix declared on
   the document only) with its colours and style parts, whose mc:Fallback is a DrawingML
   picture of 144 x 72 pt (media/image1.png, 4 x 2 pixels);
2. alternate content: a classic chart (mc:Choice Requires="c") with its workbook, colours and
   style parts, whose fallback is a VML picture of 108 x 54 pt (media/image2.png, 2 x 2 pixels);
3. an embedded object (w:object): its preview (media/image3.png, 3 x 3 pixels, shown 72 x 36 pt)
   and its OLE data (embeddings/oleObject1.bin).
kept_facts.py lists what a package says of these (namespaces resolved, parts reached through
relationships, their content types and bytes); a save that keeps them lists the same.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import A, C, CX1, MC, OD, R, RELS, W, WP, inline, picture, png, write_package  # noqa: E402

CX = 'http://schemas.microsoft.com/office/drawing/2014/chartex'
V = 'urn:schemas-microsoft-com:vml'
O = 'urn:schemas-microsoft-com:office:office'
MSR = 'http://schemas.microsoft.com/office/2011/relationships/'


def para(text):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def run_para(content):
    return f'<w:p><w:r>{content}</w:r></w:p>'


chartex = ('<mc:AlternateContent><mc:Choice Requires="cx1">'
           + inline(144, 72, 1, CX1, f'<cx:chart xmlns:cx="{CX}" r:id="rId10"/>')
           + '</mc:Choice><mc:Fallback>' + picture(144, 72, 2, 'rId11') + '</mc:Fallback></mc:AlternateContent>')
classic = ('<mc:AlternateContent><mc:Choice Requires="c">'
           + inline(108, 54, 3, C, '<c:chart r:id="rId12"/>')
           + '</mc:Choice><mc:Fallback><w:pict><v:shape id="f2" style="width:108pt;height:54pt">'
           '<v:imagedata r:id="rId13" o:title=""/></v:shape></w:pict></mc:Fallback></mc:AlternateContent>')
ole = ('<w:object w:dxaOrig="1440" w:dyaOrig="720"><v:shapetype id="_x0000_t75" coordsize="21600,21600" '
       'o:spt="75" o:preferrelative="t" path="m@4@5l@4@11@9@11@9@5xe" filled="f" stroked="f">'
       '<v:path o:extrusionok="f" gradientshapeok="t" o:connecttype="rect"/><o:lock v:ext="edit" aspectratio="t"/>'
       '</v:shapetype><v:shape id="_x0000_i1025" type="#_x0000_t75" style="width:72pt;height:36pt" o:ole="">'
       '<v:imagedata r:id="rId14" o:title=""/></v:shape><o:OLEObject Type="Embed" ProgID="Package" '
       'ShapeID="_x0000_i1025" DrawAspect="Content" ObjectID="_1700000001" r:id="rId15"/></w:object>')

document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}" xmlns:r="{R}" '
            f'xmlns:wp="{WP}" xmlns:a="{A}" xmlns:mc="{MC}" xmlns:c="{C}" xmlns:cx1="{CX1}" xmlns:v="{V}" '
            f'xmlns:o="{O}" mc:Ignorable="">'
            '<w:body>' + para('Before the objects') + run_para(chartex) + run_para(classic) + run_para(ole)
            + para('After the objects')
            + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" w:bottom="1417" '
            'w:left="1417" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>')

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
chart_ex_part = (DECL + f'<cx:chartSpace xmlns:cx="{CX}" xmlns:r="{R}"><cx:chartData/><cx:chart/>'
                 '</cx:chartSpace>')
chart_part = (DECL + f'<c:chartSpace xmlns:c="{C}" xmlns:r="{R}"><c:chart><c:plotArea><c:layout/></c:plotArea>'
              '</c:chart><c:externalData r:id="rId3"/></c:chartSpace>')
colors = DECL + '<cs:colorStyle xmlns:cs="http://schemas.microsoft.com/office/drawing/2012/chartStyle" meth="cycle"/>'
style = DECL + '<cs:chartStyle xmlns:cs="http://schemas.microsoft.com/office/drawing/2012/chartStyle" id="201"/>'


def rels(*items):
    return (DECL + f'<Relationships xmlns="{RELS}">'
            + ''.join(f'<Relationship Id="{i}" Type="{t}" Target="{g}"/>' for i, t, g in items) + '</Relationships>')


parts = {
    '[Content_Types].xml':
        DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
        '<Default Extension="xlsx" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"/>'
        '<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>'
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
        'wordprocessingml.document.main+xml"/>'
        '<Override PartName="/word/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.'
        'drawingml.chart+xml"/>'
        '<Override PartName="/word/charts/chartEx1.xml" ContentType="application/vnd.ms-office.chartex+xml"/>'
        '<Override PartName="/word/charts/colors1.xml" ContentType="application/vnd.ms-office.chartcolorstyle+xml"/>'
        '<Override PartName="/word/charts/style1.xml" ContentType="application/vnd.ms-office.chartstyle+xml"/>'
        '<Override PartName="/word/charts/colors2.xml" ContentType="application/vnd.ms-office.chartcolorstyle+xml"/>'
        '<Override PartName="/word/charts/style2.xml" ContentType="application/vnd.ms-office.chartstyle+xml"/>'
        '</Types>',
    '_rels/.rels': rels(('rId1', OD + 'officeDocument', 'word/document.xml')),
    'word/_rels/document.xml.rels': rels(
        ('rId10', 'http://schemas.microsoft.com/office/2014/relationships/chartEx', 'charts/chartEx1.xml'),
        ('rId11', OD + 'image', 'media/image1.png'),
        ('rId12', OD + 'chart', 'charts/chart1.xml'),
        ('rId13', OD + 'image', 'media/image2.png'),
        ('rId14', OD + 'image', 'media/image3.png'),
        ('rId15', OD + 'oleObject', 'embeddings/oleObject1.bin')),
    'word/document.xml': document,
    'word/charts/chartEx1.xml': chart_ex_part,
    'word/charts/_rels/chartEx1.xml.rels': rels(('rId1', MSR + 'chartStyle', 'style1.xml'),
                                                ('rId2', MSR + 'chartColorStyle', 'colors1.xml')),
    'word/charts/colors1.xml': colors,
    'word/charts/style1.xml': style,
    'word/charts/chart1.xml': chart_part,
    'word/charts/_rels/chart1.xml.rels': rels(('rId1', MSR + 'chartStyle', 'style2.xml'),
                                              ('rId2', MSR + 'chartColorStyle', 'colors2.xml'),
                                              ('rId3', OD + 'package', '../embeddings/Microsoft_Excel_Worksheet1.xlsx')),
    'word/charts/colors2.xml': colors,
    'word/charts/style2.xml': style,
    'word/embeddings/Microsoft_Excel_Worksheet1.xlsx': b'PK\x05\x06' + bytes(18),
    'word/embeddings/oleObject1.bin': b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 the OLE data of an embedded object',
    'word/media/image1.png': png(4, 2, (220, 0, 0)),
    'word/media/image2.png': png(2, 2, (0, 0, 220)),
    'word/media/image3.png': png(3, 3, (0, 160, 0)),
}


if __name__ == '__main__':
    write_package('kept-objects.docx', parts)
