#!/usr/bin/env python3
"""Re-makes sections-kept.docx, no-settings.docx, fields-kept.docx and controls-kept.docx (standard
library only; run from this folder): three sections as
Word writes them, each page starting with a word of its own, and the words its header and footer
show (even pages their own, as the settings ask).

- Section one (pages 1-3) has a title page: a first-page header and an empty first-page footer,
  and its own default and even-page header and footer.
- Section two (pages 4-5) names none: it goes on with section one's (linked to the previous).
- Section three (pages 6-7, the last) names its own even-page header and an empty default header,
  which keeps section one's default header off its odd pages, and its own default footer; its
  even pages go on with section one's even-page footer.

And no-settings.docx: a package without a settings part (as some generators write them), whose
paragraphs are spaced before and after in points: without settings a word processor adds the two
spaces between paragraphs (with settings it takes the larger).

And fields-kept.docx: a field whose result is locked (w:fldLock on its begin mark), a form text
field that says it does not calculate on exit (w:calcOnExit w:val="0", as Word writes every form
field), and a footer whose page number field has no stored result, its marks' runs set in the
"Page Number" character style.

And controls-kept.docx: a check box content control in a line around a control of its own (an id
and plain text) that holds the box's character, as word processors nest them.

PAGES below is what each page shows at its top and bottom, written to sections-kept.pages as
"header|footer" a line (the test checks our pages, LibreOffice's PDF of the file and of our save
against it).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import PAGE, WORD_NAMESPACES, XML, add_parts, first_parts, write_package  # noqa: E402

W_NS = ' xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'

# Per page: the header's and the footer's words.
PAGES = [('FirstOne', ''), ('EvenOne', 'EvenFootOne'), ('HeadOne', 'FootOne'),
         ('EvenOne', 'EvenFootOne'), ('HeadOne', 'FootOne'),
         ('EvenThree', 'EvenFootOne'), ('', 'FootThree')]


def para(content, ppr='', pid=1):
    return (f'<w:p w14:paraId="1A2B3C{pid:02X}" w14:textId="77777777" w:rsidR="00A1B2C3" w:rsidRDefault="00A1B2C3">'
            f'{ppr}{content}</w:p>')


def run(text):
    return f'<w:r><w:t>{text}</w:t></w:r>' if text else ''


def story(root, style, text, pid):
    ppr = f'<w:pPr><w:pStyle w:val="{style}"/></w:pPr>'
    return f'{XML}<w:{root}{WORD_NAMESPACES}{W_NS}>{para(run(text), ppr, pid)}</w:{root}>'


def sect(refs, title=False, kind=None):
    kind = f'<w:type w:val="{kind}"/>' if kind else ''
    title = '<w:titlePg/>' if title else ''
    return (f'<w:sectPr w:rsidR="00A1B2C3" w:rsidSect="00A1B2C3">'
            + ''.join(f'<w:{k}Reference w:type="{t}" r:id="{rid}"/>' for k, t, rid in refs)
            + f'{kind}{PAGE}<w:cols w:space="720"/>{title}<w:docGrid w:linePitch="360"/></w:sectPr>')


def pages(first, count, last_ppr=''):
    """Paragraphs of pages first..first+count-1, each page's word on a page of its own; the last
    paragraph carries last_ppr (the section's end)."""
    out = ''
    for n in range(first, first + count):
        brk = '<w:r><w:br w:type="page"/></w:r>' if n < first + count - 1 else ''
        out += para(run(f'Page{n}') + brk, last_ppr if n == first + count - 1 else '', 0x40 + n)
    return out


STYLES = (f'{XML}<w:styles{WORD_NAMESPACES}{W_NS}><w:docDefaults><w:rPrDefault><w:rPr>'
          '<w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:eastAsia="Liberation Serif" '
          'w:cs="Liberation Serif"/><w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="en-US" w:eastAsia="en-US" '
          'w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
          '<w:style w:type="paragraph" w:styleId="Header"><w:name w:val="header"/><w:basedOn w:val="Normal"/>'
          '<w:link w:val="HeaderChar"/><w:uiPriority w:val="99"/><w:unhideWhenUsed/><w:pPr><w:tabs>'
          '<w:tab w:val="center" w:pos="4680"/><w:tab w:val="right" w:pos="9360"/></w:tabs></w:pPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Footer"><w:name w:val="footer"/><w:basedOn w:val="Normal"/>'
          '<w:link w:val="FooterChar"/><w:uiPriority w:val="99"/><w:unhideWhenUsed/><w:pPr><w:tabs>'
          '<w:tab w:val="center" w:pos="4680"/><w:tab w:val="right" w:pos="9360"/></w:tabs></w:pPr></w:style>'
          '</w:styles>')
SETTINGS = (f'{XML}<w:settings{WORD_NAMESPACES}{W_NS}>'
            '<w:zoom w:percent="100"/><w:evenAndOddHeaders/><w:defaultTabStop w:val="720"/>'
            '<w:characterSpacingControl w:val="doNotCompress"/><w:compat><w:compatSetting '
            'w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat>'
            '<w:rsids><w:rsidRoot w:val="00A1B2C3"/><w:rsid w:val="00A1B2C3"/></w:rsids></w:settings>')

# (relationship id, kind, part, root, style, words)
STORIES = [
    ('rId11', 'header', 'header1.xml', 'hdr', 'Header', 'EvenOne'),
    ('rId12', 'header', 'header2.xml', 'hdr', 'Header', 'HeadOne'),
    ('rId13', 'footer', 'footer1.xml', 'ftr', 'Footer', 'EvenFootOne'),
    ('rId14', 'footer', 'footer2.xml', 'ftr', 'Footer', 'FootOne'),
    ('rId15', 'header', 'header3.xml', 'hdr', 'Header', 'FirstOne'),
    ('rId16', 'footer', 'footer3.xml', 'ftr', 'Footer', ''),
    ('rId17', 'header', 'header4.xml', 'hdr', 'Header', 'EvenThree'),
    ('rId18', 'header', 'header5.xml', 'hdr', 'Header', ''),
    ('rId19', 'footer', 'footer4.xml', 'ftr', 'Footer', 'FootThree'),
]


def main():
    one = sect([('header', 'even', 'rId11'), ('header', 'default', 'rId12'), ('footer', 'even', 'rId13'),
                ('footer', 'default', 'rId14'), ('header', 'first', 'rId15'), ('footer', 'first', 'rId16')],
               title=True)
    two = sect([])
    three = sect([('header', 'even', 'rId17'), ('header', 'default', 'rId18'), ('footer', 'default', 'rId19')])
    body = (pages(1, 3, f'<w:pPr>{one}</w:pPr>') + pages(4, 2, f'<w:pPr>{two}</w:pPr>') + pages(6, 2) + three)
    parts = first_parts()
    parts['word/document.xml'] = (f'{XML}<w:document{WORD_NAMESPACES}{W_NS}><w:body>{body}</w:body></w:document>')
    add_parts(parts, [
        ('rId1', 'styles', 'styles.xml', 'styles', STYLES),
        ('rId2', 'settings', 'settings.xml', 'settings', SETTINGS),
    ] + [(rid, kind, name, kind, story(root, style, words, 0x10 + i))
         for i, (rid, kind, name, root, style, words) in enumerate(STORIES)])
    write_package('sections-kept.docx', parts)
    with open('sections-kept.pages', 'w', encoding='utf-8') as f:
        f.write(''.join(f'{head}|{foot}\n' for head, foot in PAGES))


def no_settings():
    spacing = [(0, 600), (600, 600), (600, 0), (0, 0), (0, 0)]
    body = ''.join(para(run(f'Line{i}'), f'<w:pPr><w:spacing w:before="{b}" w:after="{a}"/></w:pPr>', 0x60 + i)
                   for i, (b, a) in enumerate(spacing))
    parts = first_parts()
    parts['word/document.xml'] = (f'{XML}<w:document{WORD_NAMESPACES}{W_NS}><w:body>{body}{sect([])}</w:body>'
                                  '</w:document>')
    add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES)])
    write_package('no-settings.docx', parts)


def fields():
    def r(inner, rpr=''):
        return f'<w:r>{rpr}{inner}</w:r>'

    def instr(text, rpr=''):
        return r(f'<w:instrText xml:space="preserve">{text}</w:instrText>', rpr)

    def mark(kind, rpr='', attrs='', inner=''):
        return r(f'<w:fldChar w:fldCharType="{kind}"{attrs}>{inner}</w:fldChar>' if inner else
                 f'<w:fldChar w:fldCharType="{kind}"{attrs}/>', rpr)

    locked = (run('Year: ') + mark('begin', attrs=' w:fldLock="1"') + instr(' DATE \\@ "yyyy" ') + mark('separate') +
              run('2020') + mark('end'))
    form = (run('Name: ') + mark('begin', inner='<w:ffData><w:name w:val="Text1"/><w:enabled/>'
                                 '<w:calcOnExit w:val="0"/><w:textInput/></w:ffData>') + instr(' FORMTEXT ') +
            mark('separate') + r('<w:t>value</w:t>', '<w:rPr><w:noProof/></w:rPr>') + mark('end'))
    body = para(locked.replace('<w:r><w:t>Year: ', '<w:r><w:t xml:space="preserve">Year: '), '', 0x70) + \
        para(form.replace('<w:r><w:t>Name: ', '<w:r><w:t xml:space="preserve">Name: '), '', 0x71)
    style = '<w:rPr><w:rStyle w:val="PageNumber"/></w:rPr>'
    footer = (f'{XML}<w:ftr{WORD_NAMESPACES}{W_NS}>' +
              para(mark('begin', style) + instr('PAGE  ', style) + mark('end', style),
                   '<w:pPr><w:pStyle w:val="Footer"/><w:jc w:val="center"/></w:pPr>', 0x72) + '</w:ftr>')
    styles = STYLES.replace('</w:styles>', '<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont">'
                            '<w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/>'
                            '<w:unhideWhenUsed/></w:style>'
                            '<w:style w:type="character" w:styleId="PageNumber"><w:name w:val="page '
                            'number"/><w:basedOn w:val="DefaultParagraphFont"/><w:rPr><w:b/></w:rPr></w:style>'
                            '</w:styles>')
    parts = first_parts()
    parts['word/document.xml'] = (f'{XML}<w:document{WORD_NAMESPACES}{W_NS}><w:body>{body}'
                                  f'{sect([("footer", "default", "rId3")])}</w:body></w:document>')
    add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', styles),
                      ('rId2', 'settings', 'settings.xml', 'settings', SETTINGS.replace('<w:evenAndOddHeaders/>', '')),
                      ('rId3', 'footer', 'footer1.xml', 'footer', footer)])
    write_package('fields-kept.docx', parts)


def controls():
    inner = ('<w:sdt><w:sdtPr><w:id w:val="1047223665"/><w:text/></w:sdtPr><w:sdtContent>'
             '<w:r><w:rPr><w:rFonts w:ascii="MS Gothic" w:eastAsia="MS Gothic" w:hAnsi="MS Gothic" w:hint="eastAsia"/>'
             '</w:rPr><w:t>\u2612</w:t></w:r></w:sdtContent></w:sdt>')
    outer = ('<w:sdt><w:sdtPr><w:id w:val="-1804761328"/><w14:checkbox><w14:checked w14:val="1"/>'
             '<w14:checkedState w14:val="2612" w14:font="MS Gothic"/><w14:uncheckedState w14:val="2610" '
             'w14:font="MS Gothic"/></w14:checkbox></w:sdtPr><w:sdtContent>' + inner + '</w:sdtContent></w:sdt>')
    body = para(run('Agreed: ').replace('<w:t>', '<w:t xml:space="preserve">') + outer +
            run(' done').replace('<w:t>', '<w:t xml:space="preserve">'), '', 0x80)
    parts = first_parts()
    parts['word/document.xml'] = (f'{XML}<w:document{WORD_NAMESPACES}{W_NS}><w:body>{body}{sect([])}</w:body>'
                                  '</w:document>')
    add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES),
                      ('rId2', 'settings', 'settings.xml', 'settings', SETTINGS.replace('<w:evenAndOddHeaders/>', ''))])
    write_package('controls-kept.docx', parts)


if __name__ == '__main__':
    main()
    no_settings()
    fields()
    controls()
