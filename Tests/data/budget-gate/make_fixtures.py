#!/usr/bin/env python3
"""Makes the budget gate's fixtures: one small document per reader, each with many kinds of
string (names, values, text) as the writing programs put them. The gate inflates each string
in turn; what matters is that every kind of slot a reader takes is here once at least.
Run from this folder: ./make_fixtures.py"""
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
WNS = ('xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas" '
       'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
       'xmlns:o="urn:schemas-microsoft-com:office:office" '
       f'xmlns:r="{R}" '
       'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" '
       'xmlns:v="urn:schemas-microsoft-com:vml" '
       'xmlns:w10="urn:schemas-microsoft-com:office:word" '
       f'xmlns:w="{W}" '
       'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" '
       'xmlns:wne="http://schemas.microsoft.com/office/word/2006/wordml" '
       'mc:Ignorable="w14"')

# Runs that take their font from the document's defaults: a name used by many runs. Enough that a
# copy of the name per run would take the process many times past the budget, few enough that the
# gate, which inflates every slot of the file in turn, inflates each of these too in its time.
RUNS = 8
MANY_RUNS = "".join(f'<w:r><w:t xml:space="preserve">word{i} </w:t></w:r>' for i in range(RUNS))

DOCUMENT = DECL + f'''<w:document {WNS}><w:body>
<w:p w14:paraId="1A2B3C4D" w14:textId="77777777"><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Title text</w:t></w:r></w:p>
<w:p><w:pPr><w:jc w:val="both"/><w:spacing w:after="120" w:line="276" w:lineRule="auto"/><w:ind w:left="720" w:hanging="360"/></w:pPr>
<w:bookmarkStart w:id="0" w:name="mark_one"/><w:r><w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New" w:cs="Courier New" w:eastAsia="MS Mincho"/><w:b/><w:color w:val="FF0000"/><w:sz w:val="28"/><w:lang w:val="en-GB"/></w:rPr><w:t xml:space="preserve">Own font </w:t></w:r><w:bookmarkEnd w:id="0"/>
<w:hyperlink r:id="rId10" w:tooltip="a tip" w:history="1"><w:r><w:rPr><w:rStyle w:val="Hyperlink"/></w:rPr><w:t>link</w:t></w:r></w:hyperlink>
<w:hyperlink w:anchor="mark_one"><w:r><w:t>inner</w:t></w:r></w:hyperlink>
<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> DATE \\@ "dd.MM.yyyy" </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>01.01.2020</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>
<w:fldSimple w:instr=" PAGE "><w:r><w:t>1</w:t></w:r></w:fldSimple>
<w:commentRangeStart w:id="0"/><w:r><w:t>commented</w:t></w:r><w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r>
<w:r><w:footnoteReference w:id="1"/></w:r>
<w:ins w:id="5" w:author="An Author" w:date="2020-01-01T00:00:00Z"><w:r><w:t>inserted</w:t></w:r></w:ins>
<w:del w:id="6" w:author="An Author" w:date="2020-01-01T00:00:00Z"><w:r><w:delText>deleted</w:delText></w:r></w:del>
<w:r><w:sym w:font="Symbol" w:char="F0B7"/></w:r>
<w:sdt><w:sdtPr><w:alias w:val="A control"/><w:tag w:val="tag1"/><w:id w:val="12345"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>in a control</w:t></w:r></w:sdtContent></w:sdt>
</w:p>
<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>listed</w:t></w:r></w:p>
<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="5000" w:type="pct"/><w:tblLook w:val="04A0"/></w:tblPr><w:tblGrid><w:gridCol w:w="4500"/><w:gridCol w:w="4500"/></w:tblGrid>
<w:tr><w:tc><w:tcPr><w:tcW w:w="4500" w:type="dxa"/><w:shd w:val="clear" w:color="auto" w:fill="D9D9D9"/></w:tcPr><w:p><w:r><w:t>cell one</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:tcW w:w="4500" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>cell two</w:t></w:r></w:p></w:tc></w:tr></w:tbl>
<w:p>{MANY_RUNS}</w:p>
<w:sectPr><w:headerReference w:type="default" r:id="rId11"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/><w:cols w:space="708"/><w:docGrid w:linePitch="360"/></w:sectPr>
</w:body></w:document>'''

STYLES = DECL + f'''<w:styles {WNS}><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:eastAsia="Calibri" w:hAnsi="Calibri" w:cs="Times New Roman"/><w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="en-US" w:eastAsia="en-US" w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:latentStyles w:defLockedState="0" w:defUIPriority="99" w:defSemiHidden="0" w:defUnhideWhenUsed="0" w:defQFormat="0" w:count="376"><w:lsdException w:name="Normal" w:uiPriority="0" w:qFormat="1"/></w:latentStyles>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:link w:val="Heading1Char"/><w:uiPriority w:val="9"/><w:qFormat/><w:pPr><w:keepNext/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri Light" w:hAnsi="Calibri Light"/><w:sz w:val="32"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/><w:rPr><w:color w:val="0563C1"/><w:u w:val="single"/></w:rPr></w:style>
<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr></w:style>
</w:styles>'''

FONTS = DECL + f'''<w:fonts {WNS}><w:font w:name="Calibri"><w:panose1 w:val="020F0502020204030204"/><w:charset w:val="00"/><w:family w:val="swiss"/><w:pitch w:val="variable"/><w:sig w:usb0="E4002EFF" w:usb1="C000247B" w:usb2="00000009" w:usb3="00000000" w:csb0="000001FF" w:csb1="00000000"/></w:font><w:font w:name="Courier New"><w:altName w:val="Courier"/><w:family w:val="modern"/><w:pitch w:val="fixed"/></w:font></w:fonts>'''

NUMBERING = DECL + f'''<w:numbering {WNS}><w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="hybridMultilevel"/><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr><w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol"/></w:rPr></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>'''

COMMENTS = DECL + f'''<w:comments {WNS}><w:comment w:id="0" w:author="A Reader" w:date="2020-01-01T00:00:00Z" w:initials="AR"><w:p><w:r><w:t>A remark</w:t></w:r></w:p></w:comment></w:comments>'''

FOOTNOTES = DECL + f'''<w:footnotes {WNS}><w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote><w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> A note</w:t></w:r></w:p></w:footnote></w:footnotes>'''

HEADER = DECL + f'''<w:hdr {WNS}><w:p><w:r><w:t>Head line</w:t></w:r></w:p></w:hdr>'''

SETTINGS = DECL + f'''<w:settings {WNS}><w:zoom w:percent="100"/><w:defaultTabStop w:val="708"/><w:characterSpacingControl w:val="doNotCompress"/><w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat><w:themeFontLang w:val="en-US"/></w:settings>'''

CORE = DECL + '''<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>A title</dc:title><dc:subject>A subject</dc:subject><dc:creator>An Author</dc:creator><cp:keywords>some words</cp:keywords><dc:description>A description</dc:description><cp:lastModifiedBy>An Author</cp:lastModifiedBy><cp:revision>2</cp:revision><dcterms:created xsi:type="dcterms:W3CDTF">2020-01-01T00:00:00Z</dcterms:created><dcterms:modified xsi:type="dcterms:W3CDTF">2020-01-01T00:00:00Z</dcterms:modified></cp:coreProperties>'''

APP = DECL + '''<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><Template>Normal.dotm</Template><TotalTime>1</TotalTime><Pages>1</Pages><Company>A Company</Company><AppVersion>16.0000</AppVersion></Properties>'''

CT = DECL + '''<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/><Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/><Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/><Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/><Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/><Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/><Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/><Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>'''

RELS = DECL + '''<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'''

DOC_RELS = DECL + f'''<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{R}/styles" Target="styles.xml"/><Relationship Id="rId2" Type="{R}/settings" Target="settings.xml"/><Relationship Id="rId3" Type="{R}/fontTable" Target="fontTable.xml"/><Relationship Id="rId4" Type="{R}/numbering" Target="numbering.xml"/><Relationship Id="rId5" Type="{R}/comments" Target="comments.xml"/><Relationship Id="rId6" Type="{R}/footnotes" Target="footnotes.xml"/><Relationship Id="rId10" Type="{R}/hyperlink" Target="http://example.org/page" TargetMode="External"/><Relationship Id="rId11" Type="{R}/header" Target="header1.xml"/></Relationships>'''


def write_zip(name, entries):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for part, data in entries:
            kind = zipfile.ZIP_STORED if part == "mimetype" else zipfile.ZIP_DEFLATED
            z.writestr(zipfile.ZipInfo(part, (1980, 1, 1, 0, 0, 0)), data, compress_type=kind)


write_zip("gate.docx", [("[Content_Types].xml", CT), ("_rels/.rels", RELS), ("docProps/core.xml", CORE),
                        ("docProps/app.xml", APP), ("word/document.xml", DOCUMENT), ("word/styles.xml", STYLES),
                        ("word/settings.xml", SETTINGS), ("word/fontTable.xml", FONTS),
                        ("word/numbering.xml", NUMBERING), ("word/comments.xml", COMMENTS),
                        ("word/footnotes.xml", FOOTNOTES), ("word/header1.xml", HEADER),
                        ("word/_rels/document.xml.rels", DOC_RELS)])

ONS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
       'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
       'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
       'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
       'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
       'xmlns:xlink="http://www.w3.org/1999/xlink" '
       'xmlns:dc="http://purl.org/dc/elements/1.1/" '
       'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
       'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
       'xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0" '
       'office:version="1.3"')
ODT_RUNS = "".join(f'<text:span text:style-name="T1">word{i} </text:span>' for i in range(RUNS))
CONTENT = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document-content {ONS}><office:font-face-decls><style:font-face style:name="Liberation Serif" svg:font-family="&apos;Liberation Serif&apos;" style:font-family-generic="roman" style:font-pitch="variable"/></office:font-face-decls><office:automatic-styles><style:style style:name="P1" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="justify" fo:margin-left="0.5in"/><style:text-properties style:font-name="Liberation Serif" fo:font-size="14pt" fo:font-weight="bold"/></style:style><style:style style:name="T1" style:family="text"><style:text-properties fo:color="#ff0000" style:font-name="Liberation Serif"/></style:style><style:style style:name="Table1" style:family="table"><style:table-properties style:width="6in" table:align="margins"/></style:style></office:automatic-styles><office:body><office:text>
<text:h text:style-name="Heading_20_1" text:outline-level="1">A heading</text:h>
<text:p text:style-name="P1">Plain text <text:span text:style-name="T1">styled</text:span> <text:a xlink:type="simple" xlink:href="http://example.org/page" office:name="a link">link</text:a> <text:bookmark text:name="mark_one"/><text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>A note</text:p></text:note-body></text:note><office:annotation><dc:creator>A Reader</dc:creator><dc:date>2020-01-01T00:00:00</dc:date><text:p>A remark</text:p></office:annotation> end<text:tab/>tabbed<text:s text:c="3"/>spaced</text:p>
<text:list text:style-name="L1"><text:list-item><text:p>listed</text:p></text:list-item></text:list>
<table:table table:name="Table1" table:style-name="Table1"><table:table-column table:number-columns-repeated="2"/><table:table-row><table:table-cell office:value-type="string"><text:p>cell one</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>cell two</text:p></table:table-cell></table:table-row></table:table>
<text:p text:style-name="Standard">{ODT_RUNS}</text:p>
</office:text></office:body></office:document-content>'''
OSTYLES = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles {ONS}><office:font-face-decls><style:font-face style:name="Liberation Sans" svg:font-family="&apos;Liberation Sans&apos;" style:font-family-generic="swiss"/></office:font-face-decls><office:styles><style:default-style style:family="paragraph"><style:text-properties style:font-name="Liberation Sans" fo:font-size="12pt" fo:language="en" fo:country="US"/></style:default-style><style:style style:name="Standard" style:family="paragraph" style:class="text"/><style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Standard" style:next-style-name="Standard"><style:text-properties fo:font-size="130%" fo:font-weight="bold"/></style:style><text:list-style style:name="L1"><text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:space-before="0.25in" text:min-label-width="0.25in"/></text:list-level-style-bullet></text:list-style></office:styles><office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="0.7874in" fo:margin-left="0.7874in"/></style:page-layout></office:automatic-styles><office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>Head line</text:p></style:header></style:master-page></office:master-styles></office:document-styles>'''
META = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.3"><office:meta><dc:title>A title</dc:title><dc:creator>An Author</dc:creator><meta:keyword>word</meta:keyword><meta:generator>A writer</meta:generator></office:meta></office:document-meta>'''
MANIFEST = '''<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3"><manifest:file-entry manifest:full-path="/" manifest:version="1.3" manifest:media-type="application/vnd.oasis.opendocument.text"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/><manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/><manifest:file-entry manifest:full-path="meta.xml" manifest:media-type="text/xml"/></manifest:manifest>'''
write_zip("gate.odt", [("mimetype", "application/vnd.oasis.opendocument.text"), ("content.xml", CONTENT),
                       ("styles.xml", OSTYLES), ("meta.xml", META), ("META-INF/manifest.xml", MANIFEST)])

RTF_RUNS = "".join(f"{{word{i} }}" for i in range(RUNS))
RTF = (r"{\rtf1\ansi\ansicpg1252\deff0\deflang1033"
       r"{\fonttbl{\f0\froman\fcharset0\fprq2 Times New Roman{\*\panose 02020603050405020304}{\*\falt Times};}{\f1\fswiss\fcharset0 Arial;}}"
       "\r\n"
       r"{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}"
       "\r\n"
       r"{\stylesheet{\ql \f0\fs24 \snext0 Normal;}{\s1\ql\keepn\b\f1\fs32 \sbasedon0 \snext0 heading 1;}{\*\cs10 \additive Default Paragraph Font;}}"
       "\r\n"
       r"{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23\leveljc0\levelstartat1{\leveltext\'01\u8226 ?;}{\levelnumbers;}\f1\fi-360\li720}\listid1{\listname ;}}}"
       r"{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}"
       "\r\n"
       r"{\info{\title A title}{\subject A subject}{\author An Author}{\operator An Author}{\keywords some words}{\doccomm A comment}{\company A Company}{\creatim\yr2020\mo1\dy1\hr0\min0}}"
       "\r\n"
       r"{\*\generator A writer;}\paperw11906\paperh16838\margl1440\margr1440\margt1440\margb1440"
       "\r\n"
       r"{\header \pard\plain Head line\par}"
       "\r\n"
       r"\pard\plain\s1\keepn\b\f1\fs32 A heading\par"
       "\r\n"
       r"\pard\plain\f0\fs24 Plain {\b bold} {\cf1 red} {\*\bkmkstart mark_one}marked{\*\bkmkend mark_one} "
       r"{\field{\*\fldinst { HYPERLINK \"http://example.org/page\" }}{\fldrslt {\ul\cf2 link}}} "
       r"{\field{\*\fldinst { PAGE }}{\fldrslt 1}} "
       r"{\super\chftn}{\footnote\pard\plain{\super\chftn} A note\par}"
       r"{\*\atnid AR}{\*\atnauthor A Reader}\chatn{\*\annotation{\*\atndate 0}\pard\plain A remark\par} "
       r"\u233?t\'e9 end\par"
       "\r\n"
       r"\pard\plain\ls1\ilvl0\fi-360\li720 listed\par"
       "\r\n"
       r"\trowd\trgaph108\cellx4500\cellx9000\pard\plain\intbl cell one\cell cell two\cell\row"
       "\r\n"
       r"\pard\plain " + RTF_RUNS + r"\par}")
with open("gate.rtf", "w", encoding="ascii", newline="") as f:
    f.write(RTF)

HTML_RUNS = "".join(f"<span>word{i} </span>" for i in range(RUNS))
HTML = f'''<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="author" content="An Author"><title>A title</title>
<style>
body {{ font-family: "Liberation Serif", serif; font-size: 12pt; color: #000000; }}
h1 {{ font-family: Arial; font-weight: bold; margin-top: 12pt; }}
p.note {{ text-indent: 1em; background-color: #eeeeee; border: 1px solid black; }}
a:hover {{ text-decoration: underline; }}
</style></head>
<body>
<h1 id="top" class="title">A heading</h1>
<p class="note" style="font-family: Courier New; color: red; margin-left: 2em">Plain <b>bold</b> <i>italic</i> <span style="font-size: 14pt; text-decoration: underline">styled</span> <a href="http://example.org/page" title="a tip" name="mark_one">link</a> <font face="Times New Roman" color="#0000ff" size="4">font</font> <img src="pic.png" alt="a picture" width="20" height="10"> &eacute;t&#233; end</p>
<ul><li>listed</li></ul>
<table border="1" cellpadding="2" width="100%"><tr><td bgcolor="#d9d9d9" colspan="1">cell one</td><td style="vertical-align: top">cell two</td></tr></table>
<p>{HTML_RUNS}</p>
</body></html>
'''
with open("gate.html", "w", encoding="utf-8", newline="") as f:
    f.write(HTML)
