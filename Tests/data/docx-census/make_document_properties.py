#!/usr/bin/env python3
"""Re-makes document-properties.docx (standard library only; run from this folder): a document of
one section, as a word processor writes it, whose own properties the model holds beside its text:
a page colour (with its theme colour), automatic hyphenation, footnote numbers that start again on
each page (the document's setting) and endnote numbers that start again in each section (the
final section's setting), one footnote and one endnote.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import MC, OD, R, RELS, W, write_package  # noqa: E402

W14 = 'http://schemas.microsoft.com/office/word/2010/wordml'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
NS = f'xmlns:mc="{MC}" xmlns:r="{R}" xmlns:w="{W}" xmlns:w14="{W14}" mc:Ignorable="w14"'
CT = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'


def separators(kind):
    return (f'<w:{kind} w:type="separator" w:id="-1"><w:p><w:pPr><w:spacing w:after="0" w:line="240" '
            f'w:lineRule="auto"/></w:pPr><w:r><w:separator/></w:r></w:p></w:{kind}>'
            f'<w:{kind} w:type="continuationSeparator" w:id="0"><w:p><w:pPr><w:spacing w:after="0" w:line="240" '
            f'w:lineRule="auto"/></w:pPr><w:r><w:continuationSeparator/></w:r></w:p></w:{kind}>')


def note(kind, ref, text):
    return (f'<w:{kind} w:id="1"><w:p><w:pPr><w:pStyle w:val="{kind.capitalize()}Text"/></w:pPr><w:r><w:rPr>'
            f'<w:rStyle w:val="{kind.capitalize()}Reference"/></w:rPr><w:{ref}/></w:r><w:r>'
            f'<w:t xml:space="preserve"> {text}</w:t></w:r></w:p></w:{kind}>')


def package():
    body = ('<w:p><w:r><w:t xml:space="preserve">A page of colour, hyphenated by itself</w:t></w:r><w:r>'
            '<w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="1"/></w:r>'
            '<w:r><w:t xml:space="preserve"> and an endnote</w:t></w:r><w:r><w:rPr>'
            '<w:rStyle w:val="EndnoteReference"/></w:rPr><w:endnoteReference w:id="1"/></w:r></w:p>'
            '<w:sectPr><w:endnotePr><w:numRestart w:val="eachSect"/></w:endnotePr>'
            '<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" w:bottom="1134" w:left="1417" '
            'w:header="708" w:footer="708" w:gutter="0"/><w:cols w:space="708"/></w:sectPr>')
    document = (f'{DECL}<w:document {NS}><w:background w:color="FFF2CC" w:themeColor="accent4" '
                f'w:themeTint="33"/><w:body>{body}</w:body></w:document>')
    settings = (f'{DECL}<w:settings {NS}><w:zoom w:percent="100"/><w:displayBackgroundShape/>'
                '<w:defaultTabStop w:val="708"/><w:autoHyphenation/><w:hyphenationZone w:val="425"/>'
                '<w:characterSpacingControl w:val="doNotCompress"/><w:footnotePr><w:numRestart w:val="eachPage"/>'
                '<w:footnote w:id="-1"/><w:footnote w:id="0"/></w:footnotePr><w:endnotePr><w:endnote w:id="-1"/>'
                '<w:endnote w:id="0"/></w:endnotePr><w:compat><w:compatSetting w:name="compatibilityMode" '
                'w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat>'
                '<w:decimalSymbol w:val=","/><w:listSeparator w:val=";"/></w:settings>')
    footnotes = f'{DECL}<w:footnotes {NS}>{separators("footnote")}{note("footnote", "footnoteRef", "Foot.")}</w:footnotes>'
    endnotes = f'{DECL}<w:endnotes {NS}>{separators("endnote")}{note("endnote", "endnoteRef", "End.")}</w:endnotes>'
    types = (f'{DECL}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             f'<Override PartName="/word/document.xml" ContentType="{CT}document.main+xml"/>'
             f'<Override PartName="/word/settings.xml" ContentType="{CT}settings+xml"/>'
             f'<Override PartName="/word/footnotes.xml" ContentType="{CT}footnotes+xml"/>'
             f'<Override PartName="/word/endnotes.xml" ContentType="{CT}endnotes+xml"/></Types>')

    def rels(*items):
        return (f'{DECL}<Relationships xmlns="{RELS}">'
                + ''.join(f'<Relationship Id="{i}" Type="{OD}{t}" Target="{g}"/>' for i, t, g in items)
                + '</Relationships>')

    return {'[Content_Types].xml': types, '_rels/.rels': rels(('rId1', 'officeDocument', 'word/document.xml')),
            'word/_rels/document.xml.rels': rels(('rId1', 'settings', 'settings.xml'),
                                                 ('rId2', 'footnotes', 'footnotes.xml'),
                                                 ('rId3', 'endnotes', 'endnotes.xml')),
            'word/document.xml': document, 'word/settings.xml': settings, 'word/footnotes.xml': footnotes,
            'word/endnotes.xml': endnotes}


if __name__ == '__main__':
    write_package('document-properties.docx', package())
