#!/usr/bin/python3
"""Re-makes the DOCX fixture of the run and paragraph properties tests
(Tests/KDN/docx/test_DocxRunPropsKept.cpp).

props-kept.docx  a document as Word writes one (its parts declare Word's namespaces, the 2010 and
                 2012 extensions ignorable; paragraphs and runs carry revision ids and paragraph
                 ids; the defaults and styles Word gives a new document):
                 - a paragraph of a hanging indent (left 1 inch, hanging half an inch) long enough
                   to break into lines;
                 - a numbered paragraph whose own indent hangs its label (left 0.75 inch, hanging
                   0.5 inch) and a paragraph of a first-line indent, for the other measure;
                 - a paragraph in a bold character style whose second run turns bold off
                   (w:b w:val="0"), and runs that say outright values that are no setting
                   (capitals, small capitals, hidden and right-to-left off, no underline, automatic
                   colour, no kerning, a language, a script hint, a style's size said again);
                 - a paragraph of automatic spacing as a web page gives it (before and after, with
                   the points beside them) and one whose automatic spacing is said off;
                 - a heading whose style is bold, one of its runs not bold.
                 The styles element holds a style of empty paragraph and run properties, and a
                 heading style whose fonts are references to the theme's heading faces; the package
                 has no theme part (as LibreOffice writes one), so the references name no face
                 until a save gives the package a theme.

Usage: make_props_kept.py   (writes beside itself; standard library only)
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
    '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>'
    '<w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/>'
    '<w:spacing w:before="240" w:after="0"/><w:outlineLvl w:val="0"/></w:pPr>'
    '<w:rPr><w:rFonts w:asciiTheme="majorHAnsi" w:eastAsiaTheme="majorEastAsia" w:hAnsiTheme="majorHAnsi" '
    'w:cstheme="majorBidi"/><w:b/><w:bCs/><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr></w:style>'
    '<w:style w:type="paragraph" w:customStyle="1" w:styleId="Plain"><w:name w:val="Plain"/>'
    '<w:basedOn w:val="Normal"/><w:pPr/><w:rPr/></w:style>'
    '<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/>'
    '<w:basedOn w:val="Normal"/><w:uiPriority w:val="34"/><w:qFormat/><w:pPr><w:ind w:left="720"/>'
    '<w:contextualSpacing/></w:pPr></w:style>'
    '<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont">'
    '<w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>'
    '<w:style w:type="character" w:styleId="Strong"><w:name w:val="Strong"/>'
    '<w:basedOn w:val="DefaultParagraphFont"/><w:uiPriority w:val="22"/><w:qFormat/>'
    '<w:rPr><w:b/><w:bCs/></w:rPr></w:style>'
    '</w:styles>')

NUMBERING = (
    f'{XML}<w:numbering xmlns:w="{W}"{WORD_NAMESPACES}>'
    '<w:abstractNum w:abstractNumId="0" w15:restartNumberingAfterBreak="0">'
    '<w:nsid w:val="1F2A3B4C"/><w:multiLevelType w:val="hybridMultilevel"/><w:tmpl w:val="0409000F"/>'
    '<w:lvl w:ilvl="0" w:tplc="0409000F"><w:start w:val="1"/><w:numFmt w:val="decimal"/>'
    '<w:lvlText w:val="%1."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr>'
    '</w:lvl></w:abstractNum>'
    '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>')

SETTINGS = (
    f'{XML}<w:settings xmlns:w="{W}"{WORD_NAMESPACES}>'
    '<w:zoom w:percent="100"/><w:defaultTabStop w:val="720"/><w:characterSpacingControl w:val="doNotCompress"/>'
    '<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" '
    'w:val="15"/></w:compat><w:rsids><w:rsidRoot w:val="00A1B2C3"/><w:rsid w:val="00A1B2C3"/></w:rsids>'
    '<w:themeFontLang w:val="en-US"/></w:settings>')

WORDS = ('Hanging lines: the first line starts half an inch left of the lines after it, which wrap '
         'at the paragraph\'s left indent of one inch, as many lines as it takes to show them.')


def para(n, ppr, runs):
    return (f'<w:p w14:paraId="1A2B3C{n:02X}" w14:textId="4D5E6F{n:02X}" w:rsidR="00A1B2C3" '
            f'w:rsidRDefault="00A1B2C3">{f"<w:pPr>{ppr}</w:pPr>" if ppr else ""}{runs}</w:p>')


def run(text, rpr=''):
    rpr = f'<w:rPr>{rpr}</w:rPr>' if rpr else ''
    space = ' xml:space="preserve"' if text != text.strip() else ''
    return f'<w:r w:rsidRPr="00A1B2C3">{rpr}<w:t{space}>{text}</w:t></w:r>'


BODY = ''.join([
    para(1, '<w:ind w:left="1440" w:hanging="720"/>', run(WORDS)),
    para(2, '<w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>'
            '<w:ind w:left="1080" w:hanging="720"/>', run('Label hangs half an inch')),
    para(3, '<w:ind w:left="720" w:firstLine="720"/>', run('First line half an inch in')),
    para(4, '', run('Strong', '<w:rStyle w:val="Strong"/>') +
         run(' not bold', '<w:rStyle w:val="Strong"/><w:b w:val="0"/><w:bCs w:val="0"/>')),
    para(5, '', run('Plain', '<w:caps w:val="0"/><w:smallCaps w:val="0"/><w:vanish w:val="0"/><w:rtl w:val="0"/>') +
         run(' words', '<w:u w:val="none"/><w:color w:val="auto"/><w:kern w:val="0"/>') +
         run(' said', '<w:rFonts w:hint="default"/><w:lang w:val="en-US"/><w:sz w:val="22"/><w:szCs w:val="22"/>')),
    para(6, '<w:spacing w:before="100" w:beforeAutospacing="1" w:after="100" w:afterAutospacing="1"/>',
         run('Web spacing')),
    para(7, '<w:spacing w:before="100" w:beforeAutospacing="0" w:after="100" w:afterAutospacing="0"/>',
         run('Web spacing off')),
    para(8, '<w:pStyle w:val="Heading1"/>', run('Heading') + run(' plain', '<w:b w:val="0"/><w:bCs w:val="0"/>')),
    para(9, '<w:pStyle w:val="Plain"/>', run('Plain style')),
])


def main():
    parts = first_parts()
    parts['word/document.xml'] = (f'{XML}<w:document xmlns:w="{W}"{WORD_NAMESPACES}><w:body>{BODY}'
                                  f'<w:sectPr w:rsidR="00A1B2C3">{PAGE}<w:cols w:space="720"/>'
                                  '<w:docGrid w:linePitch="360"/></w:sectPr></w:body></w:document>')
    add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES),
                      ('rId2', 'numbering', 'numbering.xml', 'numbering', NUMBERING),
                      ('rId3', 'settings', 'settings.xml', 'settings', SETTINGS)])
    write_package(os.path.join(HERE, 'props-kept.docx'), parts)


if __name__ == '__main__':
    main()
