#!/usr/bin/python3
"""Re-makes the DOCX fixture of the style sheet tests (Tests/KDN/docx/test_DocxStyleSheetKept.cpp).

styles-kept.docx  a style sheet as Word writes one (its styles element declares the 2010 and 2012
                  extensions ignorable, mc:Ignorable="w14 w15"):
                  - document defaults naming the theme's body fonts, a language, 11 points and
                    spacing of 8 points after, line 259/240 (the defaults Word gives a new document);
                  - latent style definitions;
                  - "Normal", the default paragraph style, 12 points with 6 points before and after
                    (so that the defaults and it differ);
                  - "Heading 1", resting on Normal, its next style Normal, linked to its character
                    style "Heading 1 Char" (which links back), numbered by list 1 at level 0;
                  - "Plain", a custom paragraph style resting on no style, priority 0, shown
                    (semiHidden off), its text takes the defaults; a second style of its id after
                    it (bold), as a file that merged two sheets gives one;
                  - "Quiet", a paragraph style of empty paragraph and run properties;
                  - "Normal Table", the default table style, with a zero indent and cell margins;
                  - "Grid", a custom table style with band sizes, cell spacing, a row kept on one
                    page, a first-row condition with cell borders (diagonals too), a theme-coloured
                    shading and a repeated header row, a last row's condition of cells shaded by a
                    pattern (a quarter of yellow over white; the table's look shows no last row),
                    and a corner cell's condition of borders of no line;
                  - "No List", the default numbering style, and "Outline", a numbering style
                    standing for list 2;
                  with a theme (body font Calibri, headings Calibri Light), settings (Word 2013 and later's
                  layout), a numbering part of lists 1 and 2 (list 2 linked to the "Outline" style), and
                  a document of a heading, a plain paragraph, a paragraph of no style and a table
                  in the "Grid" style.

Usage: make_styles_kept.py   (writes beside itself; standard library only)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import MC, W, XML, add_parts, document, first_parts, write_package  # noqa: E402

W14 = 'http://schemas.microsoft.com/office/word/2010/wordml'
W15 = 'http://schemas.microsoft.com/office/word/2012/wordml'

LATENT = ('<w:latentStyles w:defLockedState="0" w:defUIPriority="99" w:defSemiHidden="0" '
          'w:defUnhideWhenUsed="0" w:defQFormat="0" w:count="376">'
          '<w:lsdException w:name="Normal" w:uiPriority="0" w:qFormat="1"/>'
          '<w:lsdException w:name="heading 1" w:uiPriority="9" w:qFormat="1"/>'
          '<w:lsdException w:name="Table Grid" w:uiPriority="39"/></w:latentStyles>')

BORDER = 'w:val="single" w:sz="4" w:space="0" w:color="000000" w:themeColor="text1"'

STYLES = (
    f'{XML}<w:styles xmlns:mc="{MC}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
    f'xmlns:w="{W}" xmlns:w14="{W14}" xmlns:w15="{W15}" mc:Ignorable="w14 w15">'
    '<w:docDefaults><w:rPrDefault><w:rPr>'
    '<w:rFonts w:asciiTheme="minorHAnsi" w:eastAsiaTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi" w:cstheme="minorBidi"/>'
    '<w:kern w:val="2"/><w:sz w:val="22"/><w:szCs w:val="22"/>'
    '<w:lang w:val="en-US" w:eastAsia="en-US" w:bidi="ar-SA"/></w:rPr></w:rPrDefault>'
    '<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault>'
    '</w:docDefaults>' + LATENT +
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/>'
    '<w:pPr><w:spacing w:before="120" w:after="120"/></w:pPr><w:rPr><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr>'
    '</w:style>'
    '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>'
    '<w:next w:val="Normal"/><w:link w:val="Heading1Char"/><w:uiPriority w:val="9"/><w:qFormat/>'
    '<w:pPr><w:keepNext/><w:keepLines/><w:numPr><w:numId w:val="1"/></w:numPr><w:spacing w:before="240" w:after="0"/>'
    '<w:outlineLvl w:val="0"/></w:pPr>'
    '<w:rPr><w:rFonts w:asciiTheme="majorHAnsi" w:eastAsiaTheme="majorEastAsia" w:hAnsiTheme="majorHAnsi" '
    'w:cstheme="majorBidi"/><w:color w:val="2F5496" w:themeColor="accent1" w:themeShade="BF"/>'
    '<w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr></w:style>'
    '<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/>'
    '<w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>'
    '<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>'
    '<w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/>'
    '<w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/>'
    '<w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>'
    '<w:style w:type="numbering" w:default="1" w:styleId="NoList"><w:name w:val="No List"/>'
    '<w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/></w:style>'
    '<w:style w:type="character" w:customStyle="1" w:styleId="Heading1Char"><w:name w:val="Heading 1 Char"/>'
    '<w:basedOn w:val="DefaultParagraphFont"/><w:link w:val="Heading1"/><w:uiPriority w:val="9"/>'
    '<w:rPr><w:rFonts w:asciiTheme="majorHAnsi" w:eastAsiaTheme="majorEastAsia" w:hAnsiTheme="majorHAnsi" '
    'w:cstheme="majorBidi"/><w:color w:val="2F5496" w:themeColor="accent1" w:themeShade="BF"/>'
    '<w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr></w:style>'
    '<w:style w:type="paragraph" w:customStyle="1" w:styleId="Plain"><w:name w:val="Plain"/>'
    '<w:uiPriority w:val="0"/><w:semiHidden w:val="0"/><w:rsid w:val="00B54924"/>'
    '<w:pPr><w:ind w:left="360"/></w:pPr><w:rPr><w:i/></w:rPr></w:style>'
    '<w:style w:type="paragraph" w:customStyle="1" w:styleId="Plain"><w:name w:val="Plain bold"/>'
    '<w:rPr><w:b/></w:rPr></w:style>'
    '<w:style w:type="paragraph" w:customStyle="1" w:styleId="Quiet"><w:name w:val="Quiet"/>'
    '<w:basedOn w:val="Normal"/><w:pPr/><w:rPr/></w:style>'
    '<w:style w:type="table" w:customStyle="1" w:styleId="Grid"><w:name w:val="Grid"/>'
    '<w:basedOn w:val="TableNormal"/><w:uiPriority w:val="39"/>'
    '<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
    '<w:tblPr><w:tblStyleRowBandSize w:val="1"/><w:tblStyleColBandSize w:val="1"/>'
    '<w:tblCellSpacing w:w="15" w:type="dxa"/>'
    f'<w:tblBorders><w:top {BORDER}/><w:left {BORDER}/><w:bottom {BORDER}/><w:right {BORDER}/>'
    f'<w:insideH {BORDER}/><w:insideV {BORDER}/></w:tblBorders></w:tblPr>'
    '<w:trPr><w:cantSplit/></w:trPr>'
    '<w:tblStylePr w:type="firstRow"><w:rPr><w:b/><w:bCs/></w:rPr>'
    '<w:tblPr/><w:trPr><w:tblHeader/></w:trPr>'
    f'<w:tcPr><w:tcBorders><w:top {BORDER}/><w:bottom w:val="double" w:sz="4" w:space="0" w:color="000000"/>'
    '<w:tl2br w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:tr2bl w:val="nil"/></w:tcBorders>'
    '<w:shd w:val="clear" w:color="auto" w:fill="D9E2F3" w:themeFill="accent1" w:themeFillTint="33"/></w:tcPr>'
    '</w:tblStylePr>'
    '<w:tblStylePr w:type="lastRow"><w:tcPr><w:shd w:val="pct25" w:color="FFFF00" w:fill="FFFFFF"/></w:tcPr>'
    '</w:tblStylePr>'
    '<w:tblStylePr w:type="neCell"><w:tblPr/><w:tcPr><w:tcBorders>'
    '<w:left w:val="none" w:sz="0" w:space="0" w:color="auto"/><w:tl2br w:val="none" w:sz="0" w:space="0" w:color="auto"/>'
    '</w:tcBorders></w:tcPr></w:tblStylePr></w:style>'
    '<w:style w:type="numbering" w:customStyle="1" w:styleId="Outline"><w:name w:val="Outline"/>'
    '<w:uiPriority w:val="99"/><w:pPr><w:numPr><w:numId w:val="2"/></w:numPr></w:pPr></w:style>'
    '</w:styles>')


A = 'http://schemas.openxmlformats.org/drawingml/2006/main'


def theme():
    """A theme as Word's default one is made: its colours, the heading and body fonts (Calibri Light
    and Calibri), three fills, lines and effects and two background fills."""
    colours = (('dk1', '<a:sysClr val="windowText" lastClr="000000"/>'),
               ('lt1', '<a:sysClr val="window" lastClr="FFFFFF"/>'),
               ('dk2', '<a:srgbClr val="44546A"/>'), ('lt2', '<a:srgbClr val="E7E6E6"/>'),
               ('accent1', '<a:srgbClr val="4472C4"/>'), ('accent2', '<a:srgbClr val="ED7D31"/>'),
               ('accent3', '<a:srgbClr val="A5A5A5"/>'), ('accent4', '<a:srgbClr val="FFC000"/>'),
               ('accent5', '<a:srgbClr val="5B9BD5"/>'), ('accent6', '<a:srgbClr val="70AD47"/>'),
               ('hlink', '<a:srgbClr val="0563C1"/>'), ('folHlink', '<a:srgbClr val="954F72"/>'))
    fill = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
    line = '<a:ln w="6350" cap="flat" cmpd="sng" algn="ctr">' + fill + '<a:prstDash val="solid"/><a:miter lim="800000"/></a:ln>'
    return (f'{XML}<a:theme xmlns:a="{A}" name="Office Theme"><a:themeElements>'
            '<a:clrScheme name="Office">' + ''.join(f'<a:{n}>{c}</a:{n}>' for n, c in colours) + '</a:clrScheme>'
            '<a:fontScheme name="Office"><a:majorFont><a:latin typeface="Calibri Light" panose="020F0302020204030204"/>'
            '<a:ea typeface=""/><a:cs typeface=""/></a:majorFont><a:minorFont>'
            '<a:latin typeface="Calibri" panose="020F0502020204030204"/><a:ea typeface=""/><a:cs typeface=""/>'
            '</a:minorFont></a:fontScheme>'
            '<a:fmtScheme name="Office"><a:fillStyleLst>' + fill * 3 + '</a:fillStyleLst>'
            '<a:lnStyleLst>' + line * 3 + '</a:lnStyleLst>'
            '<a:effectStyleLst>' + '<a:effectStyle><a:effectLst/></a:effectStyle>' * 3 + '</a:effectStyleLst>'
            '<a:bgFillStyleLst>' + fill * 3 + '</a:bgFillStyleLst></a:fmtScheme>'
            '</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>')


def level(ilvl, fmt, text, indent):
    return (f'<w:lvl w:ilvl="{ilvl}"><w:start w:val="1"/><w:numFmt w:val="{fmt}"/><w:lvlText w:val="{text}"/>'
            f'<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="{indent}"/></w:pPr></w:lvl>')


NUMBERING = (
    f'{XML}<w:numbering xmlns:w="{W}">'
    '<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="multilevel"/>'
    + level(0, 'decimal', '%1.', 432) + '</w:abstractNum>'
    '<w:abstractNum w:abstractNumId="1"><w:multiLevelType w:val="multilevel"/><w:styleLink w:val="Outline"/>'
    + level(0, 'upperRoman', '%1.', 720) + '</w:abstractNum>'
    '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'
    '<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>'
    '</w:numbering>')

SETTINGS = (
    f'{XML}<w:settings xmlns:mc="{MC}" xmlns:w="{W}" xmlns:w14="{W14}" xmlns:w15="{W15}" mc:Ignorable="w14 w15">'
    '<w:zoom w:percent="100"/><w:defaultTabStop w:val="720"/><w:characterSpacingControl w:val="doNotCompress"/>'
    '<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/>'
    '<w:compatSetting w:name="overrideTableStyleFontSizeAndJustification" w:uri="http://schemas.microsoft.com/office/word" w:val="1"/>'
    '<w:compatSetting w:name="enableOpenTypeFeatures" w:uri="http://schemas.microsoft.com/office/word" w:val="1"/>'
    '<w:compatSetting w:name="doNotFlipMirrorIndents" w:uri="http://schemas.microsoft.com/office/word" w:val="1"/>'
    '<w:compatSetting w:name="differentiateMultirowTableHeaders" w:uri="http://schemas.microsoft.com/office/word" w:val="1"/>'
    '</w:compat><w:themeFontLang w:val="en-US"/><w:decimalSymbol w:val="."/><w:listSeparator w:val=","/></w:settings>')

CELL = '<w:tc><w:tcPr><w:tcW w:w="4680" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>{}</w:t></w:r></w:p></w:tc>'

BODY = (
    '<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Heading</w:t></w:r></w:p>'
    '<w:p><w:pPr><w:pStyle w:val="Plain"/></w:pPr><w:r><w:t>Plain text</w:t></w:r></w:p>'
    '<w:p><w:r><w:t>Text of no style</w:t></w:r></w:p>'
    '<w:tbl><w:tblPr><w:tblStyle w:val="Grid"/><w:tblW w:w="0" w:type="auto"/>'
    '<w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" '
    'w:noVBand="1"/></w:tblPr><w:tblGrid><w:gridCol w:w="4680"/><w:gridCol w:w="4680"/></w:tblGrid>'
    '<w:tr>' + CELL.format('A') + CELL.format('B') + '</w:tr>'
    '<w:tr>' + CELL.format('C') + CELL.format('D') + '</w:tr></w:tbl>'
    '<w:p/>')


def main():
    parts = first_parts()
    parts['word/document.xml'] = document(BODY)
    add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES),
                      ('rId2', 'numbering', 'numbering.xml', 'numbering', NUMBERING),
                      ('rId4', 'settings', 'settings.xml', 'settings', SETTINGS),
                      ('rId3', 'theme', 'theme/theme1.xml', 'application/vnd.openxmlformats-officedocument.theme+xml',
                       theme())])
    write_package(os.path.join(HERE, 'styles-kept.docx'), parts)


if __name__ == '__main__':
    main()
