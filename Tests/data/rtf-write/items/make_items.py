#!/usr/bin/env python3
"""Re-makes the DOCX fixtures of what an RTF save must keep of WordArt and watermarks, tables'
layout and rows, and comments' formatting (Tests/KDN/formats/test_KDNReadRTFKept.cpp), two of each
kind, and expected.txt: each fixture's name, then what it holds as the test states it, one line each,
and so for the notes with their own marks of Tests/data/layout-marks (custom_footnotes.docx and
custom_endnotes.docx). Run from this folder: /usr/bin/python3 make_items.py

wordart_draft.docx     a watermark "DRAFTMARK" in the header, and WordArt "ARTWORDS" in the body.
wordart_secret.docx    a watermark "SECRET" in the header, and WordArt "HEADLINE" in the body.
tables_kept.docx       a table of fixed layout whose first row is kept on one page and whose second
                       row is centred, then a table floating 72 pt right of the margin and 36 pt
                       below its paragraph, 9 pt from the text on either side.
tables_page.docx       a table of fixed layout whose second row is aligned right, then a table
                       floating centred across the page and at the foot of the margins.
comments_looks.docx    a comment of a plain, a bold and an italic word.
comments_colour.docx   a comment of a red word, a bold italic word and a plain one, over two
                       paragraphs.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from docx_fixture import OD, RELS, W, first_parts, write_package  # noqa: E402

NS = (f'xmlns:w="{W}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:w10="urn:schemas-microsoft-com:office:word"')
PAGE = ('<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>')
TYPE136 = ('<v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" adj="10800" '
           'path="m@7,l@8,m@5,21600l@6,21600e"><v:formulas><v:f eqn="sum #0 0 10800"/><v:f eqn="prod #0 2 1"/>'
           '<v:f eqn="sum 21600 0 @1"/><v:f eqn="sum 0 0 @2"/><v:f eqn="sum 21600 0 @3"/><v:f eqn="if @0 @3 0"/>'
           '<v:f eqn="if @0 21600 @1"/><v:f eqn="if @0 0 @2"/><v:f eqn="if @0 @4 21600"/><v:f eqn="mid @5 @6"/>'
           '<v:f eqn="mid @8 @5"/><v:f eqn="mid @7 @8"/><v:f eqn="mid @6 @7"/><v:f eqn="sum @6 0 @5"/>'
           '</v:formulas><v:path textpathok="t" o:connecttype="custom" '
           'o:connectlocs="@9,0;@10,10800;@11,21600;@12,10800" o:connectangles="270,180,90,0"/>'
           '<v:textpath on="t" fitshape="t"/><o:lock v:ext="edit" text="t" shapetype="t"/></v:shapetype>')


def write(name, body, header=None, comments=None):
    parts = first_parts()
    types = ''
    rels = ''
    if header is not None:
        types += ('<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-'
                  'officedocument.wordprocessingml.header+xml"/>')
        rels += f'<Relationship Id="rId2" Type="{OD}header" Target="header1.xml"/>'
        parts['word/header1.xml'] = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>'
                                     f'{header}</w:hdr>')
    if comments is not None:
        types += ('<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-'
                  'officedocument.wordprocessingml.comments+xml"/>')
        rels += f'<Relationship Id="rId3" Type="{OD}comments" Target="comments.xml"/>'
        parts['word/comments.xml'] = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:comments {NS}>'
                                      f'{comments}</w:comments>')
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace('</Types>', types + '</Types>')
    parts['word/_rels/document.xml.rels'] = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                                             f'<Relationships xmlns="{RELS}">{rels}</Relationships>')
    sect = ('<w:headerReference w:type="default" r:id="rId2"/>' if header is not None else '') + PAGE
    parts['word/document.xml'] = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {NS}>'
                                  f'<w:body>{body}<w:sectPr>{sect}</w:sectPr></w:body></w:document>')
    write_package(name, parts)


def p(text, inner=''):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r>{inner}</w:p>'


def watermark(text):
    # As word processors write one: a plain-text WordArt named as a watermark, turned 315 degrees,
    # centred on the margins behind the text.
    return ('<w:p><w:r><w:pict>' + TYPE136 +
            '<v:shape id="PowerPlusWaterMarkObject3521" o:spid="_x0000_s2049" type="#_x0000_t136" '
            'style="position:absolute;margin-left:0;margin-top:0;width:468pt;height:117pt;rotation:315;'
            'z-index:-251657216;mso-position-horizontal:center;mso-position-horizontal-relative:margin;'
            'mso-position-vertical:center;mso-position-vertical-relative:margin" o:allowincell="f" '
            'fillcolor="silver" stroked="f"><v:textpath style="font-family:&quot;Liberation Sans&quot;;'
            f'font-size:1pt" string="{text}"/><w10:wrap anchorx="margin" anchory="margin"/></v:shape>'
            '</w:pict></w:r><w:r><w:t>HeaderWords</w:t></w:r></w:p>')


def wordart(ident, text):
    return ('<w:r><w:pict>' + TYPE136 +
            f'<v:shape id="{ident}" type="#_x0000_t136" style="position:absolute;margin-left:36pt;'
            'margin-top:20pt;width:300pt;height:60pt;z-index:251659264" fillcolor="black" stroked="f">'
            f'<v:textpath style="font-family:&quot;Liberation Sans&quot;;font-size:40pt" string="{text}"/>'
            '</v:shape></w:pict></w:r>')


def table(tbl_pr, rows):
    out = f'<w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/>{tbl_pr}</w:tblPr>'
    out += '<w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>'
    for tr_pr, cells in rows:
        out += f'<w:tr><w:trPr>{tr_pr}</w:trPr>' if tr_pr else '<w:tr>'
        for cell in cells:
            out += f'<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr>{p(cell)}</w:tc>'
        out += '</w:tr>'
    return out + '</w:tbl>'


def comment(ident, paras):
    out = f'<w:comment w:id="{ident}" w:author="Ann" w:initials="A">'
    for i, runs in enumerate(paras):
        out += '<w:p>' + ('<w:r><w:annotationRef/></w:r>' if i == 0 else '')
        for props, text in runs:
            rpr = f'<w:rPr>{props}</w:rPr>' if props else ''
            out += f'<w:r>{rpr}<w:t xml:space="preserve">{text}</w:t></w:r>'
        out += '</w:p>'
    return out + '</w:comment>'


def commented(ident, text):
    return (f'<w:p><w:commentRangeStart w:id="{ident}"/><w:r><w:t>{text}</w:t></w:r>'
            f'<w:commentRangeEnd w:id="{ident}"/><w:r><w:commentReference w:id="{ident}"/></w:r></w:p>')


FIXTURES = []


def fixture(name, expected):
    FIXTURES.append((name, expected))
    return name


def main():
    write(fixture('wordart_draft.docx', ['textpath ARTWORDS', 'textpath DRAFTMARK watermark']),
          p('Before', wordart('WordArt1', 'ARTWORDS')) + p('After'), header=watermark('DRAFTMARK'))
    write(fixture('wordart_secret.docx', ['textpath HEADLINE', 'textpath SECRET watermark']),
          p('Top', wordart('WordArt2', 'HEADLINE')) + p('After'), header=watermark('SECRET'))
    write(fixture('tables_kept.docx',
                  ['table 1 fixed', 'row 1.1 kept', 'row 1.2 center', 'table 2 floats left=180 right=180 '
                   'vertAnchor=text horzAnchor=margin tblpX=1440 tblpY=720']),
          table('<w:tblLayout w:type="fixed"/>',
                [('<w:cantSplit/>', ['FixedCell', 'KeptRowCell']),
                 ('<w:jc w:val="center"/>', ['CentredRowCell', 'CentredRowNext'])]) + p('BetweenTables') +
          table('<w:tblpPr w:leftFromText="180" w:rightFromText="180" w:vertAnchor="text" w:horzAnchor="margin" '
                'w:tblpX="1440" w:tblpY="720"/>', [('', ['FloatingCell', 'FloatingNext'])]) + p('AfterFloating'))
    write(fixture('tables_page.docx',
                  ['table 1 fixed', 'row 1.2 right', 'table 2 floats vertAnchor=margin horzAnchor=page '
                   'tblpXSpec=center tblpYSpec=bottom']),
          table('<w:tblLayout w:type="fixed"/>',
                [('', ['PlainRowCell', 'PlainRowNext']),
                 ('<w:jc w:val="right"/>', ['RightRowCell', 'RightRowNext'])]) + p('BetweenTables') +
          table('<w:tblpPr w:vertAnchor="margin" w:horzAnchor="page" w:tblpXSpec="center" w:tblpYSpec="bottom"/>',
                [('', ['PageCell', 'PageNext'])]) + p('AfterFloating'))
    write(fixture('comments_looks.docx', ['comment 1: PlainWord |bold:BoldWord| |italic:ItalicWord|']),
          commented(1, 'Commented'),
          comments=comment(1, [[('', 'PlainWord '), ('<w:b/>', 'BoldWord'), ('', ' '),
                                ('<w:i/>', 'ItalicWord')]]))
    write(fixture('comments_colour.docx',
                  ['comment 1: |color FF0000:RedWord| |bold italic:BothWord|', 'comment 1: Second line']),
          commented(1, 'Coloured'),
          comments=comment(1, [[('<w:color w:val="FF0000"/>', 'RedWord'), ('', ' '),
                                ('<w:b/><w:i/>', 'BothWord')], [('', 'Second line')]]))
    # The notes of ../../layout-marks: the first and third of their own marks, the others numbered.
    fixture('custom_footnotes.docx', ['note own * StarNote', 'note number 1 FirstNote', 'note own + PlusNote',
                                      'note number 2 SecondNote'])
    fixture('custom_endnotes.docx', ['note own * StarEnd', 'note number 1 FirstEnd', 'note own + PlusEnd',
                                     'note number 2 SecondEnd'])
    with open('expected.txt', 'w', newline='\n') as f:
        for name, lines in FIXTURES:
            f.write(name + '\n' + ''.join(line + '\n' for line in lines) + '\n')


if __name__ == '__main__':
    main()
