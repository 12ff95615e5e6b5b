#!/usr/bin/env python3
"""Re-makes the small packages of content the document model does not hold, or holds only in
part, that a DOCX save is to give back (standard library only). Run from this folder.

checkboxes.docx   two check box controls of the 2010 extensions, in a file that lists those
                  extensions (and the 2012 ones) as ignorable: one ticked in a paragraph, with an
                  appearance of the 2012 extensions; one not ticked around a paragraph.
picture-links.docx  pictures one clicks to follow a link: one whose drawing names the link, one
                  inside a link of the text, one in the header naming a link of the header's own.
ruby-chunks.docx  two phonetic guides (one over a base of one run, one over a base of two runs)
                  and two imported chunks (an HTML page, an RTF document), each after a paragraph.
comment-media.docx  two comments: one holding a picture, one holding a link.
tables.docx       two tables whose properties the model keeps as read: fixed layout and a floating
                  position, rows kept on one page and centred, cells of vertical text and no wrap,
                  a paragraph in a content control.
content_facts.py lists what each package says of these; a save that keeps them lists the same.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import A, MC, OD, R, RELS, W, WP, picture, png, write_package  # noqa: E402

W14 = 'http://schemas.microsoft.com/office/word/2010/wordml'
W15 = 'http://schemas.microsoft.com/office/word/2012/wordml'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
SECT = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" w:bottom="1417" '
        'w:left="1417" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>')
MAIN = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml'


def run(text, rpr=''):
    return f'<w:r>{rpr}<w:t xml:space="preserve">{text}</w:t></w:r>'


def para(inner):
    return f'<w:p>{inner}</w:p>'


def document(body, extra_ns='', ignorable=''):
    return (DECL + f'<w:document xmlns:w="{W}" xmlns:r="{R}" xmlns:wp="{WP}" xmlns:a="{A}" xmlns:mc="{MC}"'
            f'{extra_ns} mc:Ignorable="{ignorable}"><w:body>{body}{SECT}</w:body></w:document>')


def rels(*items):
    out = DECL + f'<Relationships xmlns="{RELS}">'
    for i, t, g, *external in items:
        mode = ' TargetMode="External"' if external else ''
        out += f'<Relationship Id="{i}" Type="{t}" Target="{g}"{mode}/>'
    return out + '</Relationships>'


def types(*overrides, defaults=()):
    out = (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
           '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
           '<Default Extension="xml" ContentType="application/xml"/>')
    for ext, ct in defaults:
        out += f'<Default Extension="{ext}" ContentType="{ct}"/>'
    for name, ct in (('/word/document.xml', MAIN),) + overrides:
        out += f'<Override PartName="{name}" ContentType="{ct}"/>'
    return out + '</Types>'


ROOT_RELS = rels(('rId1', OD + 'officeDocument', 'word/document.xml'))


def box(checked, extra=''):
    return (f'<w:sdtPr><w:id w:val="{7 + checked}"/>{extra}<w14:checkbox><w14:checked w14:val="{checked}"/>'
            '<w14:checkedState w14:val="2612" w14:font="MS Gothic"/>'
            '<w14:uncheckedState w14:val="2610" w14:font="MS Gothic"/></w14:checkbox></w:sdtPr>')


def checkboxes():
    mark = {1: '\u2612', 0: '\u2610'}
    body = (para(run('Agree ') + '<w:sdt>' + box(1, '<w15:appearance w15:val="hidden"/>') + '<w:sdtContent>'
                 + run(mark[1]) + '</w:sdtContent></w:sdt>')
            + '<w:sdt>' + box(0) + '<w:sdtContent>' + para(run(mark[0])) + '</w:sdtContent></w:sdt>'
            + para(run('After the boxes')))
    doc = document(body, f' xmlns:w14="{W14}" xmlns:w15="{W15}"', 'w14 w15')
    return {'[Content_Types].xml': types(), '_rels/.rels': ROOT_RELS, 'word/document.xml': doc,
            'word/_rels/document.xml.rels': rels()}


def picture_links():
    def clicked(pt, doc_id, rid, link):
        # The link sits in wp:docPr, before the graphic.
        p = picture(pt, pt, doc_id, rid)
        return p.replace(f'name="Graphic {doc_id}"/>',
                         f'name="Graphic {doc_id}"><a:hlinkClick r:id="{link}"/></wp:docPr>')

    body = (para(run('A picture that links: ') + '<w:r>' + clicked(36, 1, 'rId5', 'rId6') + '</w:r>')
            + para('<w:hyperlink r:id="rId7">' + run('linked text ') + '<w:r>' + picture(24, 24, 2, 'rId5')
                   + '</w:r></w:hyperlink>')
            + para(run('After the pictures')))
    body = body.replace(SECT, '')
    sect = SECT.replace('<w:pgSz', '<w:headerReference w:type="default" r:id="rId9"/><w:pgSz')
    doc = (DECL + f'<w:document xmlns:w="{W}" xmlns:r="{R}" xmlns:wp="{WP}" xmlns:a="{A}"><w:body>{body}{sect}'
           '</w:body></w:document>')
    header = (DECL + f'<w:hdr xmlns:w="{W}" xmlns:r="{R}" xmlns:wp="{WP}" xmlns:a="{A}">'
              + para(run('Header ') + '<w:r>' + clicked(18, 3, 'rId1', 'rId2') + '</w:r>') + '</w:hdr>')
    return {
        '[Content_Types].xml': types(('/word/header1.xml',
                                      'application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml'),
                                     defaults=(('png', 'image/png'),)),
        '_rels/.rels': ROOT_RELS,
        'word/document.xml': doc,
        'word/_rels/document.xml.rels': rels(('rId5', OD + 'image', 'media/image1.png'),
                                             ('rId6', OD + 'hyperlink', 'https://example.com/clicked', True),
                                             ('rId7', OD + 'hyperlink', 'https://example.com/around', True),
                                             ('rId9', OD + 'header', 'header1.xml')),
        'word/header1.xml': header,
        'word/_rels/header1.xml.rels': rels(('rId1', OD + 'image', 'media/image2.png'),
                                            ('rId2', OD + 'hyperlink', 'https://example.com/header', True)),
        'word/media/image1.png': png(3, 2, (200, 30, 30)),
        'word/media/image2.png': png(2, 3, (30, 30, 200)),
    }


def ruby_chunks():
    def ruby(guide, base_runs):
        return ('<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val="distributeSpace"/><w:hps w:val="10"/>'
                '<w:hpsRaise w:val="18"/><w:hpsBaseText w:val="21"/><w:lid w:val="ja-JP"/></w:rubyPr>'
                f'<w:rt>{run(guide)}</w:rt><w:rubyBase>{"".join(run(t) for t in base_runs)}</w:rubyBase>'
                '</w:ruby></w:r>')

    body = (para(run('Read ') + ruby('\u304b\u3093', ['\u6f22']) + run(' and ')
                 + ruby('\u3068\u3046\u304d\u3087\u3046', ['\u6771', '\u4eac']) + run(' here'))
            + para(run('Before the page')) + '<w:altChunk r:id="rId20"/>'
            + para(run('Before the letter')) + '<w:altChunk r:id="rId21"><w:altChunkPr><w:matchSrc/></w:altChunkPr>'
            '</w:altChunk>' + para(run('After the chunks')))
    return {
        '[Content_Types].xml': types(defaults=(('htm', 'application/xhtml+xml'), ('rtf', 'application/rtf'))),
        '_rels/.rels': ROOT_RELS,
        'word/document.xml': document(body),
        'word/_rels/document.xml.rels': rels(('rId20', OD + 'aFChunk', 'chunk1.htm'),
                                             ('rId21', OD + 'aFChunk', 'chunk2.rtf')),
        'word/chunk1.htm': '<html><body><p>An <b>imported</b> page</p></body></html>',
        'word/chunk2.rtf': '{\\rtf1\\ansi An imported \\b letter\\b0 .\\par}',
    }


def comment_media():
    comments = (DECL + f'<w:comments xmlns:w="{W}" xmlns:r="{R}" xmlns:wp="{WP}" xmlns:a="{A}">'
                '<w:comment w:id="0" w:author="Ann" w:initials="A">'
                + para('<w:r><w:annotationRef/></w:r>' + run('See ') + '<w:r>' + picture(12, 12, 5, 'rId1') + '</w:r>')
                + '</w:comment><w:comment w:id="1" w:author="Bob" w:initials="B">'
                + para('<w:r><w:annotationRef/></w:r>' + run('Read ') + '<w:hyperlink r:id="rId2">'
                       + run('the notes', '<w:rPr><w:rStyle w:val="Hyperlink"/></w:rPr>') + '</w:hyperlink>')
                + '</w:comment></w:comments>')

    def commented(i, text):
        return para(f'<w:commentRangeStart w:id="{i}"/>' + run(text) + f'<w:commentRangeEnd w:id="{i}"/>'
                    f'<w:r><w:commentReference w:id="{i}"/></w:r>')

    body = commented(0, 'A picture here') + commented(1, 'A link here')
    return {
        '[Content_Types].xml': types(('/word/comments.xml',
                                      'application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml'),
                                     defaults=(('png', 'image/png'),)),
        '_rels/.rels': ROOT_RELS,
        'word/document.xml': document(body),
        'word/_rels/document.xml.rels': rels(('rId3', OD + 'comments', 'comments.xml')),
        'word/comments.xml': comments,
        'word/_rels/comments.xml.rels': rels(('rId1', OD + 'image', 'media/image1.png'),
                                             ('rId2', OD + 'hyperlink', 'https://example.com/notes', True)),
        'word/media/image1.png': png(4, 4, (20, 160, 20)),
    }


def tables():
    def table(layout, rows):
        return (f'<w:tbl><w:tblPr><w:tblW w:w="5000" w:type="dxa"/>{layout}</w:tblPr>'
                '<w:tblGrid><w:gridCol w:w="2500"/><w:gridCol w:w="2500"/></w:tblGrid>' + rows + '</w:tbl>')

    def row(trpr, cells):
        return f'<w:tr><w:trPr>{trpr}</w:trPr>{cells}</w:tr>'

    def cell(tcpr, text):
        return f'<w:tc><w:tcPr><w:tcW w:w="2500" w:type="dxa"/>{tcpr}</w:tcPr>{para(run(text))}</w:tc>'

    first = table('<w:tblLayout w:type="fixed"/>',
                  row('<w:cantSplit/><w:jc w:val="center"/>',
                      cell('<w:textDirection w:val="btLr"/>', 'Up') + cell('<w:noWrap/>', 'Plain'))
                  + row('<w:jc w:val="right"/>', cell('', 'Two') + cell('<w:textDirection w:val="tbRl"/>', 'Down')))
    second = table('<w:tblpPr w:leftFromText="180" w:rightFromText="180" w:vertAnchor="text" w:tblpY="200"/>'
                   '<w:tblLayout w:type="fixed"/>',
                   row('<w:cantSplit/>', cell('<w:noWrap/>', 'Float') + cell('', 'Box')))
    control = ('<w:sdt><w:sdtPr><w:alias w:val="Kept"/><w:tag w:val="kept-tag"/><w:id w:val="41"/></w:sdtPr>'
               '<w:sdtContent>' + para(run('In a control')) + '</w:sdtContent></w:sdt>')
    body = para(run('Before the tables')) + first + para(run('Between')) + second + control + para(run('After'))
    return {'[Content_Types].xml': types(), '_rels/.rels': ROOT_RELS, 'word/document.xml': document(body),
            'word/_rels/document.xml.rels': rels()}


if __name__ == '__main__':
    write_package('checkboxes.docx', checkboxes())
    write_package('picture-links.docx', picture_links())
    write_package('ruby-chunks.docx', ruby_chunks())
    write_package('comment-media.docx', comment_media())
    write_package('tables.docx', tables())
