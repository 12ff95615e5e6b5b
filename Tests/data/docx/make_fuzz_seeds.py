#!/usr/bin/env python3
"""Writes the DOCX reader's fuzz seeds: tables whose rows and cells stand in content controls and
notes whose marks stand in tables (Tests/fuzz/seeds/docx_read/table-controls-notes.docx); comments
with their resolved states and answers in the extended comments part, keyed to paragraph ids, and
rows of exact and automatic heights (Tests/fuzz/seeds/docx_read/comment-threads.docx).

The parts are stored uncompressed, so that the fuzzer's changes reach the XML.
Run from the repository root: python3 Tests/data/docx/make_fuzz_seeds.py
"""
import zipfile

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')


def p(text, inner=''):
    return '<w:p><w:r>%s<w:t>%s</w:t></w:r></w:p>' % (inner, text)


def sdt(props, content):
    return '<w:sdt><w:sdtPr>%s</w:sdtPr><w:sdtContent>%s</w:sdtContent></w:sdt>' % (props, content)


def tc(content):
    return '<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr>%s</w:tc>' % content


def table(rows):
    return ('<w:tbl><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>%s</w:tbl>' % rows)


def note_ref(kind, i):
    return '<w:r><w:%sReference w:id="%d"/></w:r>' % (kind, i)


def notes(kind):
    mark = '<w:r><w:%sRef/></w:r>' % kind
    sep = ('<w:%s w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:%s>'
           '<w:%s w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:%s>'
           % (kind, kind, kind, kind))
    bodies = [table('<w:tr>' + tc('<w:p>%s<w:r><w:t>in table</w:t></w:r></w:p>' % mark) + '</w:tr>') + p('after'),
              '<w:p>%s<w:r><w:t>second</w:t></w:r></w:p>' % mark + table('<w:tr>' + tc(p('its table')) + '</w:tr>')]
    items = ''.join('<w:%s w:id="%d">%s</w:%s>' % (kind, i + 1, b, kind) for i, b in enumerate(bodies))
    return '<?xml version="1.0" encoding="UTF-8"?><w:%ss %s>%s%s</w:%ss>' % (kind, W, sep, items, kind)


bound = ('<w:tag w:val="bound"/><w:id w:val="5"/><w:dataBinding w:xpath="/root/v" '
         'w:storeItemID="{11111111-2222-3333-4444-555555555555}"/>')
rows = ('<w:tr>' + tc(p('A1')) + sdt('<w:alias w:val="Cell"/><w:id w:val="1"/><w:text/>', tc(p('B1'))) + '</w:tr>' +
        sdt('<w:tag w:val="section"/><w:id w:val="2"/>',
            sdt('<w:id w:val="3"/>', '<w:tr>' + tc(sdt('<w:id w:val="6"/>', p('A2'))) + sdt(bound, tc(p('B2'))) +
                '</w:tr>') +
            sdt('<w:id w:val="4"/>', '<w:tr>' + tc('<w:p><w:r><w:t>A3</w:t></w:r>%s%s</w:p>'
                                                 % (note_ref('footnote', 1), note_ref('endnote', 1))) +
                tc('<w:p><w:pPr><w:rPr><w:del w:id="9" w:author="A" w:date="2024-01-02T03:04:00Z"/></w:rPr></w:pPr>'
                   '<w:r><w:t>B3</w:t></w:r>%s%s</w:p>' % (note_ref('footnote', 2), note_ref('endnote', 2))) +
                '</w:tr>')))
document = ('<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s%s<w:sectPr/></w:body></w:document>'
            % (W, table(rows), p('After')))
types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
         'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
         'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/'
         'document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
         '<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.'
         'wordprocessingml.footnotes+xml"/><Override PartName="/word/endnotes.xml" ContentType="application/'
         'vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml"/></Types>')
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
root_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
             '2006/relationships"><Relationship Id="rId1" Type="%sofficeDocument" Target="word/document.xml"/>'
             '</Relationships>' % rel)
doc_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rIdF" Type="%sfootnotes" Target="footnotes.xml"/>'
            '<Relationship Id="rIdE" Type="%sendnotes" Target="endnotes.xml"/></Relationships>' % (rel, rel))



def write(path, parts):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_STORED) as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, (2024, 1, 2, 3, 4, 0))
            z.writestr(info, text)


write('Tests/fuzz/seeds/docx_read/table-controls-notes.docx',
      (('[Content_Types].xml', types), ('_rels/.rels', root_rels), ('word/document.xml', document),
       ('word/_rels/document.xml.rels', doc_rels), ('word/footnotes.xml', notes('footnote')),
       ('word/endnotes.xml', notes('endnote'))))

# Comments as a word processor writes them: paragraph ids under an ignorable prefix; the extended
# part resolves the second and makes the third answer the first.
MC = 'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'
W14 = 'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"'
W15 = 'xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml"'


def comment_p(para_id, text, ref=False):
    mark = '<w:r><w:annotationRef/></w:r>' if ref else ''
    return ('<w:p w14:paraId="%s" w14:textId="77777777">%s<w:r><w:t>%s</w:t></w:r></w:p>'
            % (para_id, mark, text))


comments = ('<?xml version="1.0" encoding="UTF-8"?><w:comments %s %s %s mc:Ignorable="w14">'
            '<w:comment w:id="0" w:author="Ann" w:date="2024-01-02T03:04:00Z" w:initials="A">%s%s</w:comment>'
            '<w:comment w:id="1" w:author="Bob" w:initials="B">%s</w:comment>'
            '<w:comment w:id="2" w:author="Cy">%s</w:comment></w:comments>'
            % (W, MC, W14, comment_p('1A000001', 'Why?', True), comment_p('1A000002', 'And how?'),
               comment_p('1A000003', 'Settled', True), comment_p('1A000004', 'Because', True)))
comments_ex = ('<?xml version="1.0" encoding="UTF-8"?><w15:commentsEx %s %s mc:Ignorable="w15">'
               '<w15:commentEx w15:paraId="1A000002" w15:done="0"/><w15:commentEx w15:paraId="1A000003" '
               'w15:done="1"/><w15:commentEx w15:paraId="1A000004" w15:paraIdParent="1A000002" w15:done="0"/>'
               '</w15:commentsEx>' % (MC, W15))


def commented(i, text):
    return ('<w:p><w:commentRangeStart w:id="%d"/><w:r><w:t>%s</w:t></w:r><w:commentRangeEnd w:id="%d"/>'
            '<w:r><w:commentReference w:id="%d"/></w:r></w:p>' % (i, text, i, i))


def high_row(rule, text):
    return ('<w:tr><w:trPr><w:trHeight w:val="400" w:hRule="%s"/></w:trPr>%s</w:tr>' % (rule, tc(p(text))))


thread_document = ('<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s%s<w:sectPr/></w:body>'
                   '</w:document>' % (W, ''.join(commented(i, t) for i, t in enumerate(('one', 'two', 'three'))),
                                      table(high_row('exact', 'E') + high_row('auto', 'A') +
                                            high_row('atLeast', 'L'))))
thread_types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/'
                'word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.'
                'document.main+xml"/><Override PartName="/word/comments.xml" ContentType="application/vnd.'
                'openxmlformats-officedocument.wordprocessingml.comments+xml"/><Override PartName="/word/'
                'commentsExtended.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.'
                'commentsExtended+xml"/></Types>')
thread_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
               'package/2006/relationships"><Relationship Id="rIdC" Type="%scomments" Target="comments.xml"/>'
               '<Relationship Id="rIdX" Type="http://schemas.microsoft.com/office/2011/relationships/'
               'commentsExtended" Target="commentsExtended.xml"/></Relationships>' % rel)
write('Tests/fuzz/seeds/docx_read/comment-threads.docx',
      (('[Content_Types].xml', thread_types), ('_rels/.rels', root_rels), ('word/document.xml', thread_document),
       ('word/_rels/document.xml.rels', thread_rels), ('word/comments.xml', comments),
       ('word/commentsExtended.xml', comments_ex)))
