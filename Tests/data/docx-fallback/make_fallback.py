#!/usr/bin/env python3
"""Re-makes chart-fallback.docx (standard library only). Run from this folder.

Alternate content as word processors write it for graphics that older readers cannot draw:
1. a chart of the newer kind (mc:Choice Requires="cx1", its namespace declared on the choice)
   whose mc:Fallback is a DrawingML picture of 144 x 72 pt (media/red.png, 4 x 2 pixels);
2. a chart of the classic kind behind a choice that requires its namespace (declared on the
   document), whose fallback is a VML picture of 108 x 54 pt (media/blue.png, 2 x 2 pixels);
3. a shape (mc:Choice Requires="wps") whose fallback is the red picture: the shape is read.
LibreOffice shows the two fallback pictures and the shape (`soffice --convert-to pdf`, then
`pdfimages -list` lists exactly 2 images: 4 x 2 and 2 x 2).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import C, CX1, EMU, MC, OD, R, RELS, W, WP, inline, picture, png, write_package  # noqa: E402

WPS = 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape'


def para(text, alternate=''):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r><w:r>{alternate}</w:r></w:p>'


chartex = (f'<mc:AlternateContent><mc:Choice xmlns:cx1="{CX1}" Requires="cx1">'
           + inline(144, 72, 1, CX1, '<cx:chart xmlns:cx="http://schemas.microsoft.com/office/drawing/2014/chartex" '
                    'r:id="rIdChartEx"/>', declare_a=True)
           + '</mc:Choice><mc:Fallback>' + picture(144, 72, 2, 'rIdRed', declare_a=True) + '</mc:Fallback></mc:AlternateContent>')
classic = ('<mc:AlternateContent><mc:Choice Requires="c">'
           + inline(108, 54, 3, C, '<c:chart r:id="rIdChart"/>', declare_a=True)
           + '</mc:Choice><mc:Fallback><w:pict><v:shape id="f2" style="width:108pt;height:54pt" '
           'xmlns:v="urn:schemas-microsoft-com:vml"><v:imagedata r:id="rIdBlue" o:title="" '
           'xmlns:o="urn:schemas-microsoft-com:office:office"/></v:shape></w:pict></mc:Fallback></mc:AlternateContent>')
shape = ('<mc:AlternateContent><mc:Choice Requires="wps">'
         + inline(90, 45, 4, WPS, '<wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x="0" y="0"/>'
                  f'<a:ext cx="{90 * EMU}" cy="{45 * EMU}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
                  '<a:solidFill><a:srgbClr val="00A000"/></a:solidFill></wps:spPr><wps:bodyPr/></wps:wsp>', declare_a=True)
         + '</mc:Choice><mc:Fallback>' + picture(90, 45, 5, 'rIdRed', declare_a=True) + '</mc:Fallback></mc:AlternateContent>')

document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}" xmlns:r="{R}" '
            f'xmlns:wp="{WP}" xmlns:mc="{MC}" xmlns:c="{C}" xmlns:wps="{WPS}" mc:Ignorable="">'
            '<w:body>' + para('Chart one:', chartex) + para('Chart two:', classic) + para('Shape:', shape)
            + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" w:bottom="1417" '
            'w:left="1417" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>')

chart_ex_part = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                 '<cx:chartSpace xmlns:cx="http://schemas.microsoft.com/office/drawing/2014/chartex">'
                 '<cx:chartData/><cx:chart/></cx:chartSpace>')
chart_part = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><c:chartSpace xmlns:c="{C}">'
              '<c:chart><c:plotArea><c:layout/></c:plotArea></c:chart></c:chartSpace>')

parts = {
    '[Content_Types].xml':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
        'wordprocessingml.document.main+xml"/>'
        '<Override PartName="/word/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.'
        'drawingml.chart+xml"/>'
        '<Override PartName="/word/charts/chartEx1.xml" ContentType="application/vnd.ms-office.chartex+xml"/>'
        '</Types>',
    '_rels/.rels':
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels':
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rIdRed" Type="{OD}image" Target="media/red.png"/>'
        f'<Relationship Id="rIdBlue" Type="{OD}image" Target="media/blue.png"/>'
        f'<Relationship Id="rIdChart" Type="{OD}chart" Target="charts/chart1.xml"/>'
        '<Relationship Id="rIdChartEx" Type="http://schemas.microsoft.com/office/2014/relationships/chartEx" '
        'Target="charts/chartEx1.xml"/></Relationships>',
    'word/document.xml': document,
    'word/charts/chart1.xml': chart_part,
    'word/charts/chartEx1.xml': chart_ex_part,
    'word/media/red.png': png(4, 2, (220, 0, 0)),
    'word/media/blue.png': png(2, 2, (0, 0, 220)),
}

write_package('chart-fallback.docx', parts)
