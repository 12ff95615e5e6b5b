#!/usr/bin/env python3
"""Re-makes parts-kept.docx (standard library only; run from this folder): a package whose parts
say what a DOCX save is to give back of them, as Word writes them.

- Every text part (document, header, footnotes, endnotes, comments) declares the 2010 and 2012
  extensions and one of 2015 (w16se) and lists them as ignorable, under the prefix "mc".
- The footnotes part gives its own separators: the separator and continuation separator spaced
  otherwise than a word processor's default, and a continuation notice (id 1) that holds text, so
  that the one footnote has id 2; the settings name the three. The endnotes part holds its two
  separators and no endnote (the document has none).
- Two runs name the script their characters are set in (w:hint): one beside its fonts, one alone.
- A link goes to a place in its target (w:anchor beside r:id).
- The page names its paper by the printer's code (w:code="9", A4).
- The header's text goes to the right margin by a positional tab (w:ptab), not by a tab stop.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import OD, WORD_NAMESPACES, XML, add_parts, first_parts, write_package  # noqa: E402

W16SE = 'http://schemas.microsoft.com/office/word/2015/wordml/symex'
# Word's namespaces with the 2015 symbol extension besides, all three extensions ignorable.
NAMESPACES = WORD_NAMESPACES.replace(' mc:Ignorable="w14 w15 wp14"',
                                     f' xmlns:w16se="{W16SE}" mc:Ignorable="w14 w15 w16se wp14"')
W_NS = ' xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def part(root, content):
    return f'{XML}<w:{root}{NAMESPACES}{W_NS}>{content}</w:{root}>'


def separator(kind, note_id, inner, after):
    return (f'<w:{kind} w:type="{inner[0]}" w:id="{note_id}"><w:p><w:pPr><w:spacing w:after="{after}" w:line="240" '
            f'w:lineRule="auto"/></w:pPr><w:r>{inner[1]}</w:r></w:p></w:{kind}>')


def separators(kind, after):
    return (separator(kind, -1, ('separator', '<w:separator/>'), after) +
            separator(kind, 0, ('continuationSeparator', '<w:continuationSeparator/>'), after))


BODY = (
    '<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:hint="eastAsia"/></w:rPr>'
    '<w:t xml:space="preserve">Script named beside fonts. </w:t></w:r>'
    '<w:r><w:rPr><w:rFonts w:hint="eastAsia"/></w:rPr><w:t>Script named alone.</w:t></w:r></w:p>'
    '<w:p><w:r><w:t xml:space="preserve">A note</w:t></w:r>'
    '<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="2"/></w:r>'
    '<w:r><w:t xml:space="preserve"> and a </w:t></w:r>'
    '<w:hyperlink r:id="rId9" w:anchor="section-2" w:history="1"><w:r><w:t>link to a place</w:t></w:r></w:hyperlink>'
    '<w:commentRangeStart w:id="0"/><w:r><w:t xml:space="preserve"> with a comment</w:t></w:r>'
    '<w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r><w:r><w:t>.</w:t></w:r></w:p>'
    '<w:sectPr><w:headerReference w:type="default" r:id="rId8"/><w:footnotePr><w:numFmt w:val="decimal"/>'
    '</w:footnotePr><w:pgSz w:w="11906" w:h="16838" w:code="9"/><w:pgMar w:top="1417" w:right="1417" '
    'w:bottom="1134" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>')

FOOTNOTES = part('footnotes', separators('footnote', 60) + (
    '<w:footnote w:type="continuationNotice" w:id="1"><w:p><w:pPr><w:jc w:val="right"/></w:pPr>'
    '<w:r><w:t>(continued)</w:t></w:r></w:p></w:footnote>'
    '<w:footnote w:id="2"><w:p><w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteRef/></w:r>'
    '<w:r><w:t xml:space="preserve"> The note.</w:t></w:r></w:p></w:footnote>'))
ENDNOTES = part('endnotes', separators('endnote', 0))
COMMENTS = part('comments', (
    '<w:comment w:id="0" w:author="Ann" w:date="2024-01-02T03:04:00Z" w:initials="A"><w:p><w:r>'
    '<w:t>A comment.</w:t></w:r></w:p></w:comment>'))
HEADER = part('hdr', '<w:p><w:r><w:t>The header</w:t></w:r><w:r><w:ptab w:relativeTo="margin" w:alignment="right" '
                    'w:leader="dot"/><w:t>at the right margin</w:t></w:r></w:p>')
SETTINGS = (f'{XML}<w:settings{W_NS}><w:footnotePr><w:footnote w:id="-1"/><w:footnote w:id="0"/>'
            '<w:footnote w:id="1"/></w:footnotePr><w:endnotePr><w:endnote w:id="-1"/><w:endnote w:id="0"/>'
            '</w:endnotePr></w:settings>')


def main():
    parts = first_parts()
    parts['word/document.xml'] = part('document', f'<w:body>{BODY}</w:body>')
    add_parts(parts, [
        ('rId1', 'settings', 'settings.xml', 'settings', SETTINGS),
        ('rId2', 'footnotes', 'footnotes.xml', 'footnotes', FOOTNOTES),
        ('rId3', 'endnotes', 'endnotes.xml', 'endnotes', ENDNOTES),
        ('rId4', 'comments', 'comments.xml', 'comments', COMMENTS),
        ('rId8', 'header', 'header1.xml', 'header', HEADER),
    ])
    # The link's target, outside the package.
    parts['word/_rels/document.xml.rels'] = parts['word/_rels/document.xml.rels'].replace(
        '</Relationships>', f'<Relationship Id="rId9" Type="{OD}hyperlink" Target="https://example.com/page" '
        'TargetMode="External"/></Relationships>')
    write_package('parts-kept.docx', parts)


if __name__ == '__main__':
    main()
