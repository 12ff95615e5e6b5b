#!/usr/bin/python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of WordArt and watermarks: two small
DOCX documents, each converted to a .doc by LibreOffice (its default Word 97-2003 filter), and
beside each .doc LibreOffice's reading of it (NAME.art.txt, from LibreOffice's DOCX of the .doc).

Each holds two sections, each with a watermark in a header of its own (a shape drawing its text
along a path, as word processors name their watermarks), and WordArt in the body (the same kind
of shape, anchored in a paragraph).

one.doc  the watermarks "DRAFT" and "SECOND DRAFT", the WordArt "ARTWORDS" in Arial
two.doc  the watermarks "CONFIDENTIAL" and "TOP SECRET", the WordArt "Second art" in DejaVu Serif

NAME.art.txt lines, each shape that draws text along a path (the body's first, then the headers'
in the order of their texts):
  header|body watermark|art: TEXT        where it stands, whether it is a watermark, its text
NAME.fill.txt lines, the same shapes in the same order:
  TEXT: opacity O                        how opaque its fill is (1: solid), as LibreOffice reads it

Usage: make_art.py   (writes beside itself; needs LibreOffice headless)
"""
import os
import re
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import PAGE, W, add_parts, document, first_parts  # noqa: E402
from office_fixture import LibreOffice  # noqa: E402

KINDS = {
    'one': {'watermarks': ['DRAFT', 'SECOND DRAFT'], 'art': 'ARTWORDS', 'font': 'Arial'},
    'two': {'watermarks': ['CONFIDENTIAL', 'TOP SECRET'], 'art': 'Second art', 'font': 'DejaVu Serif'},
}

NS = (' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:w10="urn:schemas-microsoft-com:office:word"')

# The shape type that draws text along a path.
TEXT_PATH_TYPE = ('<v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" adj="10800" '
                  'path="m@7,l@8,m@5,21600l@6,21600e"><v:path textpathok="t" o:connecttype="custom"/>'
                  '<v:textpath on="t" fitshape="t"/><o:lock v:ext="edit" text="t" shapetype="t"/></v:shapetype>')


def para(text):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def watermark(text, n):
    return ('<w:p><w:r><w:pict>' + TEXT_PATH_TYPE
            + f'<v:shape id="PowerPlusWaterMarkObject{n}" o:spid="_x0000_s{2048 + n}" type="#_x0000_t136" '
            'style="position:absolute;margin-left:0;margin-top:0;width:412pt;height:137pt;rotation:315;'
            'z-index:-251657216;mso-position-horizontal:center;mso-position-horizontal-relative:margin;'
            'mso-position-vertical:center;mso-position-vertical-relative:margin" o:allowincell="f" '
            'fillcolor="silver" stroked="f"><v:fill opacity=".5"/><v:textpath '
            f'style="font-family:&quot;Arial&quot;;font-size:1pt" string="{text}"/><w10:wrap anchorx="margin" '
            'anchory="margin"/></v:shape></w:pict></w:r></w:p>')


def art(text, font):
    return ('<w:p><w:r><w:pict>' + TEXT_PATH_TYPE
            + '<v:shape id="WordArt1" o:spid="_x0000_s1030" type="#_x0000_t136" style="position:absolute;'
            'margin-left:36pt;margin-top:0;width:180pt;height:36pt;z-index:7" fillcolor="black" stroked="f">'
            f'<v:textpath style="font-family:&quot;{font}&quot;;font-size:24pt" string="{text}"/>'
            '<w10:wrap type="topAndBottom"/></v:shape></w:pict></w:r><w:r><w:t>Art holder</w:t></w:r></w:p>')


def package(kind):
    k = KINDS[kind]
    parts = first_parts()
    def sect(n):
        return f'<w:sectPr><w:headerReference w:type="default" r:id="rIdH{n}"/>{PAGE}</w:sectPr>'
    body = (para('Body words before') + art(k['art'], k['font'])
            + f'<w:p><w:pPr>{sect(1)}</w:pPr><w:r><w:t>Body words after</w:t></w:r></w:p>'
            + para('Second section words'))
    parts['word/document.xml'] = document(body, sect(2), NS)
    headers = [(f'rIdH{n}', 'header', f'header{n}.xml', 'header',
                f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr xmlns:w="{W}"{NS}>'
                + para(f'Header words {n}') + watermark(text, n) + '</w:hdr>')
               for n, text in enumerate(k['watermarks'], 1)]
    return add_parts(parts, headers)


def listing(path):
    """Each shape of a DOCX that draws text along a path: where it stands, whether its name is a
    watermark's, its text."""
    lines, headers = [], []
    with zipfile.ZipFile(path) as z:
        names = sorted(n for n in z.namelist() if re.fullmatch(r'word/(header\d*|document)\.xml', n))
        names.sort(key=lambda n: n != 'word/document.xml')
        for name in names:
            xml = z.read(name).decode('utf-8')
            where = 'body' if name == 'word/document.xml' else 'header'
            for shape in re.findall(r'<v:shape [^>]*>.*?</v:shape>', xml, flags=re.S):
                text = re.search(r'<v:textpath [^>]*string="([^"]*)"', shape)
                if text:
                    mark = 'watermark' if 'WaterMark' in shape else 'art'
                    (lines if where == 'body' else headers).append(f'{where} {mark}: {text.group(1)}')
    return '\n'.join(lines + sorted(headers)) + '\n'


def fills(path):
    """Each shape of a DOCX that draws text along a path, in listing's order: its text and how
    opaque its fill is."""
    lines, headers = [], []
    with zipfile.ZipFile(path) as z:
        names = sorted(n for n in z.namelist() if re.fullmatch(r'word/(header\d*|document)\.xml', n))
        names.sort(key=lambda n: n != 'word/document.xml')
        for name in names:
            xml = z.read(name).decode('utf-8')
            for shape in re.findall(r'<v:shape [^>]*>.*?</v:shape>', xml, flags=re.S):
                text = re.search(r'<v:textpath [^>]*string="([^"]*)"', shape)
                if text:
                    opacity = re.search(r'<v:fill [^>]*opacity="([0-9.]+)"', shape)
                    line = f'{text.group(1)}: opacity {float(opacity.group(1)) if opacity else 1.0:g}'
                    (lines if name == 'word/document.xml' else headers).append(line)
    return '\n'.join(lines + sorted(headers)) + '\n'


def main():
    with LibreOffice() as lo:
        for kind in KINDS:
            doc = lo.convert_package(package(kind), kind, 'doc:MS Word 97', HERE)
            read = lo.convert(doc, 'docx', lo.path('lo'))
            with open(os.path.join(HERE, kind + '.art.txt'), 'w') as f:
                f.write(listing(read))
            with open(os.path.join(HERE, kind + '.fill.txt'), 'w') as f:
                f.write(fills(read))


if __name__ == '__main__':
    main()
