#!/usr/bin/env python3
"""Re-makes alt-fallbacks.docx (standard library only). Run from this folder.

Charts whose alternate content does not fall back to a single picture, each in a paragraph of its
own between "Before the charts" and "After the charts":
1. a chart of the newer kind (mc:Choice Requires="cx1") whose mc:Fallback is a VML text box
   saying "Chart one is not available";
2. a classic chart (Requires="c") whose fallback is a VML group of two rectangles;
3. a chart of the newer kind with no mc:Fallback at all;
4. a chart of the newer kind whose fallback is a DrawingML text box saying "Chart four is not
   available".
Each chart has its own part (word/charts/chartEx1.xml ... ) related from the document.
kept_facts.py lists what a package says of them; a save that keeps them lists the same.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import EMU, write_package  # noqa: E402
from make_kept import A, C, CX, CX1, DECL, MC, O, OD, R, V, W, WP, inline, para, rels, run_para  # noqa: E402

WPS = 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape'


def chart_ex(doc_id, rid):
    return inline(144, 72, doc_id, CX1, f'<cx:chart xmlns:cx="{CX}" r:id="{rid}"/>')


def alternate(requires, choice, fallback):
    return (f'<mc:AlternateContent><mc:Choice Requires="{requires}">{choice}</mc:Choice>'
            + (f'<mc:Fallback>{fallback}</mc:Fallback>' if fallback is not None else '') + '</mc:AlternateContent>')


vml_text_box = ('<w:pict><v:shape id="t1" style="width:144pt;height:72pt" stroked="t"><v:textbox><w:txbxContent>'
                + para('Chart one is not available') + '</w:txbxContent></v:textbox></v:shape></w:pict>')
vml_group = ('<w:pict><v:group id="g2" style="width:108pt;height:54pt" coordsize="108,54">'
             '<v:rect id="g2a" style="position:absolute;left:0;top:0;width:54;height:54" fillcolor="red"/>'
             '<v:rect id="g2b" style="position:absolute;left:54;top:0;width:54;height:54" fillcolor="blue"/>'
             '</v:group></w:pict>')
dml_text_box = inline(144, 72, 7, WPS,
                      '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/>'
                      f'<a:ext cx="{144 * EMU}" cy="{72 * EMU}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/>'
                      '</a:prstGeom></wps:spPr><wps:txbx><w:txbxContent>' + para('Chart four is not available')
                      + '</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>')

charts = [
    alternate('cx1', chart_ex(1, 'rId11'), vml_text_box),
    alternate('c', inline(108, 54, 3, C, '<c:chart r:id="rId12"/>'), vml_group),
    alternate('cx1', chart_ex(5, 'rId13'), None),
    alternate('cx1', chart_ex(6, 'rId14'), dml_text_box),
]

document = (DECL + f'<w:document xmlns:w="{W}" xmlns:r="{R}" xmlns:wp="{WP}" xmlns:wps="{WPS}" xmlns:a="{A}" '
            f'xmlns:mc="{MC}" xmlns:c="{C}" xmlns:cx1="{CX1}" xmlns:v="{V}" xmlns:o="{O}" mc:Ignorable="">'
            '<w:body>' + para('Before the charts') + ''.join(run_para(c) for c in charts) + para('After the charts')
            + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" w:bottom="1417" '
            'w:left="1417" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>')


def chart_ex_part(n):
    return DECL + f'<cx:chartSpace xmlns:cx="{CX}"><cx:chartData/><cx:chart><cx:title>{n}</cx:title></cx:chart></cx:chartSpace>'


chart_part = (DECL + f'<c:chartSpace xmlns:c="{C}"><c:chart><c:plotArea><c:layout/></c:plotArea></c:chart>'
              '</c:chartSpace>')


CHARTEX = 'http://schemas.microsoft.com/office/2014/relationships/chartEx'
EXCT = 'application/vnd.ms-office.chartex+xml'
parts = {
    '[Content_Types].xml':
        DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
        'wordprocessingml.document.main+xml"/>'
        '<Override PartName="/word/charts/chart2.xml" ContentType="application/vnd.openxmlformats-officedocument.'
        'drawingml.chart+xml"/>'
        + ''.join(f'<Override PartName="/word/charts/chartEx{n}.xml" ContentType="{EXCT}"/>' for n in (1, 3, 4))
        + '</Types>',
    '_rels/.rels': rels(('rId1', OD + 'officeDocument', 'word/document.xml')),
    'word/_rels/document.xml.rels': rels(('rId11', CHARTEX, 'charts/chartEx1.xml'),
                                         ('rId12', OD + 'chart', 'charts/chart2.xml'),
                                         ('rId13', CHARTEX, 'charts/chartEx3.xml'),
                                         ('rId14', CHARTEX, 'charts/chartEx4.xml')),
    'word/document.xml': document,
    'word/charts/chartEx1.xml': chart_ex_part(1),
    'word/charts/chart2.xml': chart_part,
    'word/charts/chartEx3.xml': chart_ex_part(3),
    'word/charts/chartEx4.xml': chart_ex_part(4),
}

write_package('alt-fallbacks.docx', parts)
