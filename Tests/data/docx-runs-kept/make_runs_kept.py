#!/usr/bin/python3
"""Re-makes the DOCX fixture of the runs tests (Tests/KDN/docx/test_DocxRunsKept.cpp).

runs-kept.docx  a document as Word writes one (its parts declare Word's namespaces, the 2010 and
                2012 extensions ignorable; paragraphs and runs carry revision ids and paragraph ids;
                a style sheet with the styles the runs and paragraphs name):
                - tracked formatting changes: a run made bold whose properties before the change
                  name a language and a character width (w:rPrChange), two runs alike but for who
                  changed them, and a paragraph centred whose properties before the change keep
                  its lines together and say no widow control (w:pPrChange);
                - a paragraph in a right-to-left paragraph style that says right-to-left off
                  (w:bidi w:val="0"), and a run in a right-to-left character style that says it off
                  (w:rtl w:val="0");
                - empty runs that carry properties only (w:sz, w:rtl w:val="0") beside text, and one
                  alone in its paragraph before a paragraph that begins with a bookmark, as Word
                  and converters leave them;
                - shading of a pattern over a fill: a paragraph's (pct25), a run's (diagStripe)
                  and a run's pattern that names no fill;
                - a line break that clears floating objects (w:clear="all") and runs whose borders
                  are drawn as a frame (w:frame), one of a line and one of none and width 0;
                - a comment whose reference run is in the comment mark's character style;
                - a paragraph mark whose tracked formatting change (w:rPrChange) names the same
                  fonts as the mark has now, its size changed;
                - a check box form field (no shown text) whose field runs are of a size (w:sz 40):
                  the box takes that size;
                and a default header whose paragraph holds such an empty run beside its text.

Usage: make_runs_kept.py   (writes beside itself; standard library only)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import PAGE, WORD_NAMESPACES, XML, W, add_parts, first_parts, write_package  # noqa: E402

STYLES = (
    f'{XML}<w:styles xmlns:w="{W}"{WORD_NAMESPACES}>'
    '<w:docDefaults><w:rPrDefault><w:rPr>'
    '<w:rFonts w:ascii="Liberation Serif" w:eastAsia="Liberation Serif" w:hAnsi="Liberation Serif" '
    'w:cs="Liberation Serif"/><w:kern w:val="2"/><w:sz w:val="22"/><w:szCs w:val="22"/>'
    '<w:lang w:val="en-US" w:eastAsia="en-US" w:bidi="ar-SA"/></w:rPr></w:rPrDefault>'
    '<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault>'
    '</w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
    '<w:style w:type="paragraph" w:customStyle="1" w:styleId="RightToLeft"><w:name w:val="Right To Left"/>'
    '<w:basedOn w:val="Normal"/><w:qFormat/><w:pPr><w:bidi/></w:pPr></w:style>'
    '<w:style w:type="paragraph" w:styleId="Header"><w:name w:val="header"/><w:basedOn w:val="Normal"/>'
    '<w:link w:val="HeaderChar"/><w:uiPriority w:val="99"/><w:unhideWhenUsed/><w:pPr>'
    '<w:tabs><w:tab w:val="center" w:pos="4680"/><w:tab w:val="right" w:pos="9360"/></w:tabs>'
    '<w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:style>'
    '<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont">'
    '<w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>'
    '<w:style w:type="character" w:customStyle="1" w:styleId="HeaderChar"><w:name w:val="Header Char"/>'
    '<w:basedOn w:val="DefaultParagraphFont"/><w:link w:val="Header"/><w:uiPriority w:val="99"/></w:style>'
    '<w:style w:type="character" w:customStyle="1" w:styleId="RightToLeftChar"><w:name w:val="Right To Left Char"/>'
    '<w:basedOn w:val="DefaultParagraphFont"/><w:qFormat/><w:rPr><w:rtl/></w:rPr></w:style>'
    '<w:style w:type="paragraph" w:styleId="CommentText"><w:name w:val="annotation text"/><w:basedOn w:val="Normal"/>'
    '<w:uiPriority w:val="99"/><w:unhideWhenUsed/><w:pPr><w:spacing w:line="240" w:lineRule="auto"/></w:pPr>'
    '<w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr></w:style>'
    '<w:style w:type="character" w:styleId="CommentReference"><w:name w:val="annotation reference"/>'
    '<w:basedOn w:val="DefaultParagraphFont"/><w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/>'
    '<w:rPr><w:sz w:val="16"/><w:szCs w:val="16"/></w:rPr></w:style>'
    '</w:styles>')

SETTINGS = (
    f'{XML}<w:settings xmlns:w="{W}"{WORD_NAMESPACES}>'
    '<w:zoom w:percent="100"/><w:trackRevisions/><w:defaultTabStop w:val="720"/>'
    '<w:characterSpacingControl w:val="doNotCompress"/>'
    '<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" '
    'w:val="15"/></w:compat><w:rsids><w:rsidRoot w:val="00A1B2C3"/><w:rsid w:val="00A1B2C3"/>'
    '<w:rsid w:val="00D4E5F6"/></w:rsids><w:themeFontLang w:val="en-US"/></w:settings>')

DATE = '2026-11-02T10:15:00Z'


def para(n, ppr, runs):
    return (f'<w:p w14:paraId="2B3C4D{n:02X}" w14:textId="5E6F70{n:02X}" w:rsidR="00A1B2C3" '
            f'w:rsidRDefault="00A1B2C3">{f"<w:pPr>{ppr}</w:pPr>" if ppr else ""}{runs}</w:p>')


def run(text, rpr=''):
    rpr = f'<w:rPr>{rpr}</w:rPr>' if rpr else ''
    space = ' xml:space="preserve"' if text != text.strip() else ''
    content = f'<w:t{space}>{text}</w:t>' if text else ''
    return f'<w:r w:rsidRPr="00D4E5F6">{rpr}{content}</w:r>'


def changed(rid, author, before):
    return f'<w:rPrChange w:id="{rid}" w:author="{author}" w:date="{DATE}"><w:rPr>{before}</w:rPr></w:rPrChange>'


BODY = ''.join([
    para(1, '', run('Made bold', '<w:b/><w:bCs/>' + changed(1, 'Ann Author', '<w:w w:val="90"/>'
                                                            '<w:lang w:val="en-GB" w:eastAsia="ru-RU"/>')) +
         run(' by Ann', '<w:i/>' + changed(2, 'Ann Author', '')) +
         run(' by Ben', '<w:i/>' + changed(3, 'Ben Builder', ''))),
    para(2, '<w:jc w:val="center"/><w:pPrChange w:id="4" w:author="Ann Author" w:date="' + DATE + '">'
            '<w:pPr><w:keepLines/><w:widowControl w:val="0"/></w:pPr></w:pPrChange>', run('Centred since')),
    para(3, '<w:pStyle w:val="RightToLeft"/><w:bidi w:val="0"/>', run('Left to right in a right-to-left style')),
    para(4, '', run('Left to right', '<w:rStyle w:val="RightToLeftChar"/><w:rtl w:val="0"/>') +
         run(' words')),
    para(5, '', run('', '<w:sz w:val="2"/><w:szCs w:val="2"/>') + run('Beside an empty run') +
         run('', '<w:rtl w:val="0"/>')),
    para(6, '', run('', '<w:rtl w:val="0"/>')),
    para(7, '', '<w:bookmarkStart w:id="0" w:name="_Marked"/><w:bookmarkEnd w:id="0"/>' + run('After a bookmark')),
    para(8, '<w:shd w:val="pct25" w:color="FF0000" w:fill="FFFF00"/>', run('Shaded paragraph')),
    para(9, '', run('Shaded run', '<w:shd w:val="diagStripe" w:color="0000FF" w:fill="00FF00"/>') +
         run(' pattern without fill', '<w:shd w:val="pct10" w:color="auto"/>')),
    para(10, '', run('Before the break') +
         '<w:r w:rsidRPr="00D4E5F6"><w:br w:type="textWrapping" w:clear="all"/></w:r>' + run('Below the floats')),
    para(11, '', run('Framed', '<w:bdr w:val="single" w:sz="4" w:space="0" w:color="auto" w:frame="1"/>') +
         run(' plain ') +
         run('framed by none', '<w:bdr w:val="none" w:sz="0" w:space="0" w:color="auto" w:frame="1"/>')),
    para(12, '', '<w:commentRangeStart w:id="0"/>' + run('Commented') + '<w:commentRangeEnd w:id="0"/>'
         '<w:r w:rsidRPr="00D4E5F6"><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr>'
         '<w:commentReference w:id="0"/></w:r>'),
    para(13, '<w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:sz w:val="28"/>'
             '<w:rPrChange w:id="5" w:author="Ann Author" w:date="' + DATE + '"><w:rPr>'
             '<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/></w:rPr></w:rPrChange></w:rPr>',
         run('Mark made larger', '<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>')),
    para(14, '', run('Tick ') + ''.join(
        f'<w:r w:rsidRPr="00D4E5F6"><w:rPr><w:sz w:val="40"/><w:szCs w:val="40"/></w:rPr>{inner}</w:r>' for inner in (
            '<w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="Check1"/><w:enabled/><w:calcOnExit w:val="0"/>'
            '<w:checkBox><w:sizeAuto/></w:checkBox></w:ffData></w:fldChar>',
            '<w:instrText xml:space="preserve"> FORMCHECKBOX </w:instrText>', '<w:fldChar w:fldCharType="end"/>'))),
])

COMMENTS = (f'{XML}<w:comments xmlns:w="{W}"{WORD_NAMESPACES}>'
            '<w:comment w:id="0" w:author="Ann Author" w:date="' + DATE + '" w:initials="AA">'
            '<w:p w14:paraId="4D5E6F01" w14:textId="7A8B9C01" w:rsidR="00A1B2C3" w:rsidRDefault="00A1B2C3">'
            '<w:pPr><w:pStyle w:val="CommentText"/></w:pPr><w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr>'
            '<w:annotationRef/></w:r><w:r><w:t>A note</w:t></w:r></w:p></w:comment></w:comments>')

HEADER = (f'{XML}<w:hdr xmlns:w="{W}"{WORD_NAMESPACES}>'
          '<w:p w14:paraId="3C4D5E01" w14:textId="6F708101" w:rsidR="00A1B2C3" w:rsidRDefault="00A1B2C3">'
          '<w:pPr><w:pStyle w:val="Header"/></w:pPr>'
          + run('', '<w:sz w:val="2"/><w:szCs w:val="2"/>') + run('Header words') + '</w:p></w:hdr>')


def main():
    parts = first_parts()
    parts['word/document.xml'] = (f'{XML}<w:document xmlns:w="{W}"{WORD_NAMESPACES}><w:body>{BODY}'
                                  f'<w:sectPr w:rsidR="00A1B2C3"><w:headerReference w:type="default" r:id="rId4"/>'
                                  f'{PAGE}<w:cols w:space="720"/><w:docGrid w:linePitch="360"/></w:sectPr>'
                                  '</w:body></w:document>')
    add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES),
                      ('rId3', 'settings', 'settings.xml', 'settings', SETTINGS),
                      ('rId4', 'header', 'header1.xml', 'header', HEADER),
                      ('rId5', 'comments', 'comments.xml', 'comments', COMMENTS)])
    write_package(os.path.join(HERE, 'runs-kept.docx'), parts)


if __name__ == '__main__':
    main()
