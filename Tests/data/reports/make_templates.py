#!/usr/bin/python3
"""Makes the report template fixtures (DOCX) with python3-docx, adding the band comments, merge
fields and text boxes as WordprocessingML the library leaves out.

  /usr/bin/python3 make_templates.py [OUTDIR]

Writes list.docx, invoice.docx, table.docx and labels.docx beside this script (or in OUTDIR).
"""
import copy
import os
import sys

import docx
from docx.opc.constants import RELATIONSHIP_TYPE as RT
from docx.opc.packuri import PackURI
from docx.opc.part import Part
from docx.oxml import parse_xml
from docx.oxml.ns import qn
from docx.shared import Pt

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
NS = ('xmlns:w="%s" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"' % W)


class Template:
    def __init__(self):
        self.doc = docx.Document()
        self.comments = []
        self.shape_id = 1

    def para(self, pieces):
        """A paragraph of pieces: text, or ('field', instruction) for a complex merge field, or
        ('simple', instruction) for a simple one."""
        p = self.doc.add_paragraph()
        for piece in pieces:
            if isinstance(piece, str):
                p.add_run(piece)
            elif piece[0] == 'simple':
                name = piece[1].split()[1]
                p._p.append(parse_xml('<w:fldSimple %s w:instr=" %s "><w:r><w:t>«%s»</w:t></w:r></w:fldSimple>'
                                      % (NS, piece[1].replace('"', '&quot;'), name)))
            else:
                instr = piece[1].replace('&', '&amp;').replace('<', '&lt;').replace('"', '&quot;')
                for xml in ('<w:r %s><w:fldChar w:fldCharType="begin"/></w:r>' % NS,
                            '<w:r %s><w:instrText xml:space="preserve"> %s </w:instrText></w:r>' % (NS, instr),
                            '<w:r %s><w:fldChar w:fldCharType="separate"/></w:r>' % NS,
                            '<w:r %s><w:t>«%s»</w:t></w:r>' % (NS, piece[1].split()[1].replace('&', '&amp;')),
                            '<w:r %s><w:fldChar w:fldCharType="end"/></w:r>' % NS):
                    p._p.append(parse_xml(xml))
        return p

    def band(self, first, last, lines):
        """A comment from the start of paragraph FIRST to the end of paragraph LAST."""
        cid = str(len(self.comments))
        start = parse_xml('<w:commentRangeStart %s w:id="%s"/>' % (NS, cid))
        first._p.insert(1 if first._p.pPr is not None else 0, start)
        last._p.append(parse_xml('<w:commentRangeEnd %s w:id="%s"/>' % (NS, cid)))
        last._p.append(parse_xml('<w:r %s><w:commentReference w:id="%s"/></w:r>' % (NS, cid)))
        body = ''.join('<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % l.replace('&', '&amp;')
                       for l in lines)
        self.comments.append('<w:comment w:id="%s" w:author="fixture" w:initials="F">%s</w:comment>' % (cid, body))

    def text_box(self, para, width_pt, height_pt, lines, title=''):
        """A floating text box anchored in PARA holding one paragraph per line."""
        sid = self.shape_id
        self.shape_id += 1
        emu = lambda pt: int(pt * 12700)
        content = ''.join('<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % l for l in lines)
        xml = (
            '<w:r %s><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
            'relativeHeight="1" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
            '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset>'
            '</wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
            '<wp:extent cx="%d" cy="%d"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapSquare wrapText="bothSides"/>'
            '<wp:docPr id="%d" name="Text Box %d" title="%s"/><wp:cNvGraphicFramePr/>'
            '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
            '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr>'
            '<wps:txbx><w:txbxContent>%s</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>'
            '</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>'
            % (NS, emu(width_pt), emu(height_pt), sid, sid, title, emu(width_pt), emu(height_pt), content))
        para._p.append(parse_xml(xml))

    def save(self, path):
        if self.comments:
            blob = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:comments %s>%s</w:comments>'
                    % (NS, ''.join(self.comments))).encode('utf-8')
            part = Part(PackURI('/word/comments.xml'),
                        'application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml', blob,
                        self.doc.part.package)
            self.doc.part.relate_to(part, RT.COMMENTS)
        self.doc.core_properties.author = 'fixture'
        self.doc.save(path)


def make_list(out):
    t = Template()
    t.para(['Customer list'])
    p = t.para(['No. ', ('simple', 'MERGEFIELD id'), ': ', ('field', 'MERGEFIELD name \\* MERGEFORMAT'),
                ', ', ('field', 'MERGEFIELD city')])
    t.band(p, p, ['-band', 'name: customers', 'dataset: customers'])
    t.para(['End of list'])
    t.save(os.path.join(out, 'list.docx'))


def make_invoice(out):
    t = Template()
    t.para(['Invoice'])
    head = t.para(['Customer ', ('field', 'MERGEFIELD customer')])
    line = t.para([('field', 'MERGEFIELD item'), ' x ', ('field', 'MERGEFIELD qty'), ' at ',
                   ('field', 'MERGEFIELD price \\* mask: 0.00')])
    foot = t.para(['Total ', ('field', 'MERGEFIELD =lines.price|sum \\* mask: #,##0.00'), ' for ',
                   ('field', 'MERGEFIELD =lines.price|count \\* mask: 0'), ' lines'])
    end = t.para(['Page ', ('field', 'MERGEFIELD =PAGE() \\* mask: 0'), ' of ', ('field', 'MERGEFIELD =PAGES()')])
    t.band(head, head, ['-band', 'name: customer', 'type: groupheader', 'condition: customer'])
    t.band(line, line, ['-band', 'name: lines', 'dataset: orders'])
    t.band(foot, foot, ['-band', 'name: totals', 'type: groupfooter'])
    t.band(end, end, ['-band', 'name: closing', 'type: reportfooter'])
    t.save(os.path.join(out, 'invoice.docx'))


def make_table(out):
    t = Template()
    t.para(['Orders'])
    table = t.doc.add_table(rows=3, cols=3)
    table.style = 'Table Grid'
    for i, h in enumerate(['Item', 'Qty', 'Price']):
        table.cell(0, i).paragraphs[0].add_run(h)
    row = table.rows[1]
    for i, f in enumerate(['MERGEFIELD item', 'MERGEFIELD qty', 'MERGEFIELD price \\* mask: 0.00']):
        p = row.cells[i].paragraphs[0]
        p._p.append(parse_xml('<w:fldSimple %s w:instr=" %s "><w:r><w:t>«%s»</w:t></w:r></w:fldSimple>'
                              % (NS, f, f.split()[1])))
    first = row.cells[0].paragraphs[0]
    last = row.cells[2].paragraphs[0]
    t.band(first, last, ['-band', 'name: rows', 'dataset: orders'])
    total = table.rows[2]
    total.cells[0].paragraphs[0].add_run('Total')
    total.cells[2].paragraphs[0]._p.append(parse_xml(
        '<w:fldSimple %s w:instr=" MERGEFIELD =rows.price|sum \\* mask: 0.00 "><w:r><w:t>«sum»</w:t></w:r></w:fldSimple>'
        % NS))
    t.para(['Thank you'])
    t.save(os.path.join(out, 'table.docx'))


def make_labels(out):
    t = Template()
    p = t.para(['Label ', ('simple', 'MERGEFIELD name')])
    t.text_box(p, 150, 60, ['-barcode', 'type: Code128B', 'field: code'])
    t.band(p, p, ['-band', 'name: labels', 'dataset: labels'])
    t.save(os.path.join(out, 'labels.docx'))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for make in (make_list, make_invoice, make_table, make_labels):
        make(out)


if __name__ == '__main__':
    main()
