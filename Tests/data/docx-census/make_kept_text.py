#!/usr/bin/env python3
"""Re-makes kept-text.docx (standard library only; run from this folder): text-part content the
document model holds only the text of, as a word processor writes it, for a DOCX save to give back
in place: smart tags (one inside another, with their properties), a custom XML mark around a run,
a symbol character, a tracked move (the moved text, its range marks in paragraphs and between
them), a row's exceptions to its table's properties and a content control's end properties.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import MC, OD, R, RELS, W, write_package  # noqa: E402

W14 = 'http://schemas.microsoft.com/office/word/2010/wordml'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
NS = f'xmlns:mc="{MC}" xmlns:r="{R}" xmlns:w="{W}" xmlns:w14="{W14}" mc:Ignorable="w14"'
CT = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
TAGS = 'urn:schemas-microsoft-com:office:smarttags'
WHEN = 'w:author="Ann Example" w:date="2024-03-01T10:00:00Z"'


def run(text, rpr=''):
    return f'<w:r>{rpr}<w:t xml:space="preserve">{text}</w:t></w:r>'


def para(inner, pid):
    return f'<w:p w14:paraId="{pid:08X}" w14:textId="77777777" w:rsidR="00A1B2C3" w:rsidRDefault="00A1B2C3">{inner}</w:p>'


def body():
    tags = (para(run('Meet in ') + f'<w:smartTag w:uri="{TAGS}" w:element="place"><w:smartTag w:uri="{TAGS}" '
                 'w:element="City"><w:smartTagPr><w:attr w:name="ls" w:val="trans"/></w:smartTagPr>'
                 + run('Oslo') + '</w:smartTag></w:smartTag>' + run(' on ')
                 + f'<w:smartTag w:uri="{TAGS}" w:element="date"><w:smartTagPr><w:attr w:name="Month" w:val="3"/>'
                 '<w:attr w:name="Day" w:val="1"/></w:smartTagPr>' + run('1 March') + '</w:smartTag>'
                 + run('.'), 1))
    custom = para(run('Order ') + '<w:customXml w:uri="http://example.com/order" w:element="item"><w:customXmlPr>'
                  '<w:attr w:name="sku" w:val="A-7"/></w:customXmlPr>' + run('widget') + '</w:customXml>'
                  + run(' and a tick ') + '<w:r><w:sym w:font="Wingdings" w:char="F0FC"/></w:r>', 2)
    moves = (para(f'<w:moveToRangeStart w:id="10" {WHEN} w:name="move1"/>', 3)
             + para(f'<w:moveTo w:id="11" {WHEN}>' + run('Moved words.') + '</w:moveTo>', 4)
             + para('<w:moveToRangeEnd w:id="10"/>' + run('Stays.'), 5)
             + para(f'<w:moveFromRangeStart w:id="12" {WHEN} w:name="move1"/>', 6)
             + para(f'<w:moveFrom w:id="13" {WHEN}>' + run('Moved words.') + '</w:moveFrom>', 7)
             + '<w:moveFromRangeEnd w:id="12"/>')
    cell = '<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr>{}</w:tc>'
    table = ('<w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/><w:tblLook w:val="04A0" w:firstRow="1" '
             'w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" w:noVBand="1"/></w:tblPr>'
             '<w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>'
             '<w:tr>' + cell.format(para(run('a'), 8)) + cell.format(para(run('b'), 9)) + '</w:tr>'
             '<w:tr><w:tblPrEx><w:tblCellMar><w:left w:w="0" w:type="dxa"/><w:right w:w="0" w:type="dxa"/>'
             '</w:tblCellMar></w:tblPrEx>' + cell.format(para(run('c'), 10)) + cell.format(para(run('d'), 11))
             + '</w:tr></w:tbl>')
    control = ('<w:sdt><w:sdtPr><w:alias w:val="Title"/><w:tag w:val="title"/><w:id w:val="-512"/></w:sdtPr>'
               '<w:sdtEndPr><w:rPr><w:b/><w:color w:val="C00000"/></w:rPr></w:sdtEndPr><w:sdtContent>'
               + para(run('Inside the control'), 12) + '</w:sdtContent></w:sdt>')
    sect = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" w:bottom="1134" '
            'w:left="1417" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>')
    return tags + custom + moves + para(run('Between'), 13) + table + control + para(run('End.'), 14) + sect


def package():
    types = (f'{DECL}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             f'<Override PartName="/word/document.xml" ContentType="{CT}document.main+xml"/></Types>')
    rels = (f'{DECL}<Relationships xmlns="{RELS}"><Relationship Id="rId1" Type="{OD}officeDocument" '
            'Target="word/document.xml"/></Relationships>')
    document = f'{DECL}<w:document {NS}><w:body>{body()}</w:body></w:document>'
    return {'[Content_Types].xml': types, '_rels/.rels': rels, 'word/document.xml': document}


if __name__ == '__main__':
    write_package('kept-text.docx', package())
