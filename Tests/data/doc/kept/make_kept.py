#!/usr/bin/env python3
"""Re-makes the Word 97-2003 fixtures of the DOC reader's tests of what a file holds beyond its
text (styles, bookmarks, comments, breaks, tab stops, sections): small DOCX documents, each
converted to a .doc by LibreOffice (its default Word 97-2003 filter), and LibreOffice's PDF of that
.doc read by pdftotext -bbox (the words and their boxes the tests compare ours with).

breaks.doc    four paragraphs, the second and third starting a page of their own by their own
              property, the fourth by its style's
styles.doc    paragraphs of the styles "heading 1", "Quote Block" (resting on "Normal") and
              "Normal", a run of the character style "Marked Word"
marks.doc     a bookmark "target" around two words, a REF and a PAGEREF field to it, and a comment
              over three words whose text holds a DATE field
tabs.doc      a tab on the default stops (every half inch), right-aligned stops with dot and
              hyphen leaders, and a table whose first cell starts an inch left of the margin
framed.doc    a text box without an outline that grows to fit its text, holding a table of three
              rows, in front of the paragraph that anchors it
keep.doc      a page of one-line paragraphs whose last line is a paragraph kept with the next,
              a table after it (the table starts the next page, the kept paragraph goes with it)
sections.doc  two sections; the second's first page has a footer of its own ("Opening footer"),
              its other pages "Running footer"

Usage: make_kept.py [KIND...]   (writes beside itself; needs LibreOffice headless and pdftotext)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
from docx_fixture import PAGE, W, add_parts, borders, document, first_parts  # noqa: E402
from office_fixture import LibreOffice, WordFile, pdftotext  # noqa: E402

LOREM = ('The quick brown fox jumps over the lazy dog while the patient reader counts every line of '
         'this paragraph, which runs long enough to fill several lines of the page.')


def run(text, rpr=''):
    return f'<w:r><w:rPr>{rpr}</w:rPr><w:t xml:space="preserve">{text}</w:t></w:r>'


def para(text, ppr='', runs=None):
    return f'<w:p><w:pPr>{ppr}</w:pPr>{runs if runs is not None else run(text)}</w:p>'


def field(instr, result):
    return (f'<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> {instr} '
            '</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>' + run(result) +
            '<w:r><w:fldChar w:fldCharType="end"/></w:r>')


def breaks():
    return (para('First page words') + para('Second page words', '<w:pageBreakBefore/>')
            + para('Third page words', '<w:pageBreakBefore/>') + para('Fourth page words', '<w:pStyle w:val="Chapter"/>'))


def styles():
    return (para('Heading words', '<w:pStyle w:val="Heading1"/>') + para('Quoted words', '<w:pStyle w:val="QuoteBlock"/>')
            + para('', '', run('Plain and ') + run('marked', '<w:rStyle w:val="MarkedWord"/>') + run(' words')))


def marks():
    body = para('', '', run('Before ') + '<w:bookmarkStart w:id="0" w:name="target"/>' + run('Target words')
                + '<w:bookmarkEnd w:id="0"/>' + run(' after'))
    body += para('', '', run('See ') + field('REF target \\h', 'Target words') + run(' on page ')
                 + field('PAGEREF target \\h', '1'))
    body += para('', '', run('Some ') + '<w:commentRangeStart w:id="1"/>' + run('commented three words')
                 + '<w:commentRangeEnd w:id="1"/><w:r><w:commentReference w:id="1"/></w:r>' + run(' end'))
    return body


COMMENTS = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:comments xmlns:w="{W}">'
            '<w:comment w:id="1" w:author="Ann Author" w:initials="AA"><w:p>' + run('Noted on ')
            + field('DATE \\* MERGEFORMAT', '19/11/2010') + '</w:p></w:comment></w:comments>')


def tabs():
    body = para('', '', run('Left') + '<w:r><w:tab/></w:r>' + run('Default'))
    stops = ('<w:tabs><w:tab w:val="right" w:leader="dot" w:pos="8640"/></w:tabs>')
    body += para('', stops, run('Chapter one') + '<w:r><w:tab/></w:r>' + run('7'))
    stops = ('<w:tabs><w:tab w:val="right" w:leader="hyphen" w:pos="7200"/></w:tabs>')
    body += para('', stops, run('Fee') + '<w:r><w:tab/></w:r>' + run('12.50'))
    cells = ''.join(f'<w:tc><w:tcPr><w:tcW w:w="2880" w:type="dxa"/></w:tcPr>{para(t)}</w:tc>'
                    for t in ('Outer cell', 'Inner cell'))
    body += ('<w:tbl><w:tblPr><w:tblW w:w="5760" w:type="dxa"/><w:tblInd w:w="-1440" w:type="dxa"/>'
             + borders(('top', 'left', 'bottom', 'right', 'insideV'))
             + '</w:tblPr><w:tblGrid><w:gridCol w:w="2880"/><w:gridCol w:w="2880"/></w:tblGrid>'
             f'<w:tr>{cells}</w:tr></w:tbl>')
    return body + para('After the table')


def framed():
    def row(a, b):
        return ''.join(f'<w:tc><w:tcPr><w:tcW w:w="2880" w:type="dxa"/></w:tcPr>{para(t)}</w:tc>' for t in (a, b))
    table = ('<w:tbl><w:tblPr><w:tblW w:w="5760" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="2880"/>'
             '<w:gridCol w:w="2880"/></w:tblGrid>' + ''.join(f'<w:tr>{row(a, b)}</w:tr>' for a, b in (
                 ('Name', 'Jan Kowalski'), ('Telefon', '123 456'), ('Poczta elektroniczna (e-mail)', 'jan@example.com')))
             + '</w:tbl>')
    box = ('<w:r><w:pict><v:shape xmlns:v="urn:schemas-microsoft-com:vml" id="box1" type="#_x0000_t202" '
           'style="position:absolute;margin-left:0;margin-top:0;width:300pt;height:20pt;z-index:1;'
           'mso-position-horizontal-relative:margin;mso-position-vertical-relative:paragraph" stroked="f">'
           f'<v:textbox style="mso-fit-shape-to-text:t"><w:txbxContent>{table}{para("")}</w:txbxContent>'
           '</v:textbox></v:shape></w:pict></w:r>')
    return para('', '', box + run('Anchor line')) + para('Next paragraph after the box')


def keep():
    cells = ''.join(f'<w:tc><w:tcPr><w:tcW w:w="2880" w:type="dxa"/></w:tcPr>{para(t)}</w:tc>'
                    for t in ('Table cell', 'Other cell'))
    table = ('<w:tbl><w:tblPr><w:tblW w:w="5760" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="2880"/>'
             '<w:gridCol w:w="2880"/></w:tblGrid>' + f'<w:tr>{cells}</w:tr>' * 3 + '</w:tbl>')
    return (''.join(para(f'Line {i}') for i in range(1, KEEP_LINES + 1))
            + para('Kept heading', '<w:keepNext/>') + table + para('After the table'))


KEEP_LINES = int(os.environ.get('KEEP_LINES', '45'))


def sections():
    body = para('Section one words')
    body += para('End of one', '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" '
                 'w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')
    body += para('Section two first page')
    body += para('Section two second page', '<w:pageBreakBefore/>')
    return body


def section_end(kind):
    if kind != 'sections':
        return ''
    return ('<w:footerReference w:type="default" r:id="rIdF2"/><w:footerReference w:type="first" r:id="rIdF1"/>'
            '<w:titlePg/>')


def footer(text):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr xmlns:w="{W}">{para(text)}</w:ftr>')


STYLES = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
          '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/>'
          '<w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>'
          '<w:pPr><w:spacing w:before="0" w:after="0"/></w:pPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>'
          '<w:next w:val="Normal"/><w:pPr><w:keepNext/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/>'
          '<w:sz w:val="32"/></w:rPr></w:style>'
          '<w:style w:type="paragraph" w:customStyle="1" w:styleId="QuoteBlock"><w:name w:val="Quote Block"/>'
          '<w:basedOn w:val="Normal"/><w:pPr><w:ind w:left="720"/></w:pPr><w:rPr><w:i/></w:rPr></w:style>'
          '<w:style w:type="paragraph" w:customStyle="1" w:styleId="Chapter"><w:name w:val="Chapter"/>'
          '<w:basedOn w:val="Normal"/><w:pPr><w:pageBreakBefore/></w:pPr></w:style>'
          '<w:style w:type="character" w:customStyle="1" w:styleId="MarkedWord"><w:name w:val="Marked Word"/>'
          '<w:rPr><w:u w:val="single"/></w:rPr></w:style></w:styles>')

SETTINGS = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:settings xmlns:w="{W}">'
            '<w:defaultTabStop w:val="720"/></w:settings>')

KINDS = {'breaks': breaks, 'styles': styles, 'marks': marks, 'tabs': tabs, 'framed': framed, 'sections': sections,
         'keep': keep}


def package(kind):
    parts = first_parts()
    parts['word/document.xml'] = document(
        KINDS[kind](), f'<w:sectPr>{section_end(kind)}{PAGE}</w:sectPr>',
        ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
    added = [('rId1', 'styles', 'styles.xml', 'styles', STYLES),
             ('rId2', 'settings', 'settings.xml', 'settings', SETTINGS)]
    if kind == 'marks':
        added.append(('rId3', 'comments', 'comments.xml', 'comments', COMMENTS))
    if kind == 'sections':
        added += [('rIdF1', 'footer', 'footer1.xml', 'footer', footer('Opening footer')),
                  ('rIdF2', 'footer', 'footer2.xml', 'footer', footer('Running footer'))]
    return add_parts(parts, added)


def fit_text_box(path):
    """LibreOffice's export leaves out that a text box grows to fit its text: the text box's
    property of where its text is anchored (number 88 hex, top) becomes that property (BF hex, its
    second bit and that bit's use), in place, as word processors store it."""
    with WordFile(path) as f:
        at = f.table.find(bytes([0x88, 0x00, 0, 0, 0, 0]))
        if at < 0:
            sys.exit('framed.doc: no text anchor property to replace')
        f.table[at:at + 6] = bytes([0xBF, 0x00, 0x02, 0x00, 0x02, 0x00])


def main():
    wanted = sys.argv[1:] or list(KINDS)
    with LibreOffice('pdftotext') as lo:
        for name in wanted:
            doc = lo.convert_package(package(name), name, 'doc:MS Word 97', HERE)
            if name == 'framed':
                fit_text_box(doc)
            # LibreOffice's reading of the .doc itself: the file our reader reads.
            pdftotext(lo.convert(doc, 'pdf'), '-bbox', out=os.path.join(HERE, name + '.bbox.html'))


if __name__ == '__main__':
    main()
