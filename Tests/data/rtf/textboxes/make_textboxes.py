#!/usr/bin/env python3
"""Re-makes textboxes.docx (standard library only) and, with LibreOffice, its RTF and text.
Run from this folder: /usr/bin/python3 make_textboxes.py

textboxes.docx holds two text boxes (DrawingML shapes with wps:txbx):
1. floating, 144 x 72 pt, anchored 36 pt right of the column and 12 pt below the paragraph, with
   two paragraphs "Floating words" and "Second box line";
2. in the line, 180 x 36 pt, with "Inline words".
libreoffice-textboxes.rtf is LibreOffice's RTF of it (`soffice --convert-to rtf`), the text boxes
written as \\shp with \\shptxt; libreoffice-textboxes.txt is LibreOffice's text of the DOCX.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from docx_fixture import A, EMU, MC, R, W, WP, first_parts, write_package  # noqa: E402

WPS = 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape'


def run(text):
    return f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r>'


def para(*runs):
    return '<w:p>' + ''.join(runs) + '</w:p>'


def box(doc_id, pt_w, pt_h, paras):
    return ('<a:graphic><a:graphicData uri="' + WPS + '"><wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr>'
            f'<a:xfrm><a:off x="0" y="0"/><a:ext cx="{pt_w * EMU}" cy="{pt_h * EMU}"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill>'
            '<a:ln w="9525"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr>'
            '<wps:txbx><w:txbxContent>' + ''.join(para(run(p)) for p in paras) + '</w:txbxContent></wps:txbx>'
            '<wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" '
            'anchor="t" anchorCtr="0"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic>')


floating = ('<w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
            'relativeHeight="2" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
            '<wp:simplePos x="0" y="0"/>'
            f'<wp:positionH relativeFrom="column"><wp:posOffset>{36 * EMU}</wp:posOffset></wp:positionH>'
            f'<wp:positionV relativeFrom="paragraph"><wp:posOffset>{12 * EMU}</wp:posOffset></wp:positionV>'
            f'<wp:extent cx="{144 * EMU}" cy="{72 * EMU}"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/>'
            '<wp:docPr id="1" name="Text Box 1"/><wp:cNvGraphicFramePr/>'
            + box(1, 144, 72, ['Floating words', 'Second box line']) + '</wp:anchor></w:drawing>')
inline = ('<w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
          f'<wp:extent cx="{180 * EMU}" cy="{36 * EMU}"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
          '<wp:docPr id="2" name="Text Box 2"/><wp:cNvGraphicFramePr/>'
          + box(2, 180, 36, ['Inline words']) + '</wp:inline></w:drawing>')

document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}" xmlns:r="{R}" '
            f'xmlns:wp="{WP}" xmlns:a="{A}" xmlns:mc="{MC}" xmlns:wps="{WPS}"><w:body>'
            + para(run('Before the floating box.'), f'<w:r>{floating}</w:r>')
            + para(run('In the line: '), f'<w:r>{inline}</w:r>', run(' and on.'))
            + para(run('After the boxes.'))
            + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" w:bottom="1417" '
            'w:left="1417" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>')

parts = {
    **first_parts(),
    'word/document.xml': document,
}

write_package('textboxes.docx', parts)
with tempfile.TemporaryDirectory() as out:
    profile = '-env:UserInstallation=file:///tmp/lo-textboxes-fixture'
    for kind in ('rtf', 'txt:Text (encoded):UTF8'):
        subprocess.run(['soffice', profile, '--headless', '--convert-to', kind, '--outdir', out, 'textboxes.docx'],
                       check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(out, 'textboxes.rtf'), 'libreoffice-textboxes.rtf')
    shutil.copy(os.path.join(out, 'textboxes.txt'), 'libreoffice-textboxes.txt')
