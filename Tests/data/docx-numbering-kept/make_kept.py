#!/usr/bin/env python3
"""Re-makes the fixture of what a save keeps of lists, and its expected labels.

Writes numbering-kept.docx here (WordprocessingML as Word writes it: declared namespaces, ignorable
prefixes, template codes and tentative levels, standard library only) and, when LibreOffice is
installed, numbering-kept-expected.txt: the text LibreOffice makes of it, list labels included,
one paragraph a line, blanks around each line dropped.

The lists: one plain list (numId 1) with a second plain instance of it (numId 2) and an instance
that starts it again (numId 5); one list a numbering style defines (numId 3, its style's), named
by an instance of an entry that only links to that style (numId 4). Levels carry a hint beside
their fonts, legal numbering, a level restart, a linked paragraph style and an empty text.
picture-bullet.docx: a list whose level shows a picture bullet, related from the numbering part.
ids-again.docx: as a converter writes it, a second list and a second instance under ids given
before (each with what Word's lists carry), a level of a custom number format, and a section's
properties with a type attribute no schema gives them.
overrides-kept.docx: as LibreOffice writes it, an instance of a list that starts the list's second
level again and names its first alone (a level override with nothing of its own).
Run from this folder: /usr/bin/python3 make_kept.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import WORD_2016_NS as NS  # noqa: E402

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
INDENT = '<w:pPr><w:ind w:left="{left}" w:hanging="360"/></w:pPr>'


def lvl(ilvl, fmt, text, tplc, tentative=False, inner='', rpr='<w:rPr><w:rFonts w:hint="default"/></w:rPr>'):
    tent = ' w:tentative="1"' if tentative else ''
    return (f'<w:lvl w:ilvl="{ilvl}" w:tplc="{tplc}"{tent}><w:start w:val="1"/><w:numFmt w:val="{fmt}"/>{inner}'
            f'<w:lvlText w:val="{text}"/><w:lvlJc w:val="left"/>' + INDENT.format(left=720 * (ilvl + 1)) +
            f'{rpr}</w:lvl>')


SYMBOL = '<w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol" w:hint="default"/></w:rPr>'

NUMBERING = (
    # A list with Word's template codes: its second level a tentative bullet whose fonts carry a
    # hint; its third legal numbering that restarts after the first level, linked to a style; its
    # fourth shows no label (an empty text).
    '<w:abstractNum w:abstractNumId="0" w15:restartNumberingAfterBreak="0"><w:nsid w:val="1A2B3C4D"/>'
    '<w:multiLevelType w:val="hybridMultilevel"/><w:tmpl w:val="0409000F"/>' +
    lvl(0, 'decimal', '%1.', '0409000F') +
    lvl(1, 'bullet', '\uf0b7', '04090001', True, rpr=SYMBOL) +
    lvl(2, 'decimal', '%1.%2.%3', '0409001B', True, '<w:lvlRestart w:val="1"/><w:pStyle w:val="Heading3"/><w:isLgl/>') +
    lvl(3, 'none', '', '0409000F', True, '<w:suff w:val="nothing"/>') +
    '</w:abstractNum>'
    # The list a numbering style defines, and an entry that only links to that style.
    '<w:abstractNum w:abstractNumId="1" w15:restartNumberingAfterBreak="0"><w:nsid w:val="5E6F7A8B"/>'
    '<w:multiLevelType w:val="multilevel"/><w:tmpl w:val="2C3D4E5F"/><w:styleLink w:val="OutlineList"/>' +
    lvl(0, 'upperLetter', '%1)', '04090017') +
    '</w:abstractNum>'
    '<w:abstractNum w:abstractNumId="2" w15:restartNumberingAfterBreak="0"><w:nsid w:val="6A7B8C9D"/>'
    '<w:multiLevelType w:val="multilevel"/><w:tmpl w:val="2C3D4E5F"/><w:numStyleLink w:val="OutlineList"/>'
    '</w:abstractNum>'
    '<w:num w:numId="1" w16cid:durableId="101"><w:abstractNumId w:val="0"/></w:num>'
    '<w:num w:numId="2" w16cid:durableId="102"><w:abstractNumId w:val="0"/></w:num>'
    '<w:num w:numId="3" w16cid:durableId="103"><w:abstractNumId w:val="1"/></w:num>'
    '<w:num w:numId="4" w16cid:durableId="104"><w:abstractNumId w:val="2"/></w:num>'
    '<w:num w:numId="5" w16cid:durableId="105"><w:abstractNumId w:val="0"/>'
    '<w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>'
    '<w:numIdMacAtCleanup w:val="3"/>')

STYLES = (
    '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme="minorHAnsi" w:eastAsiaTheme="minorHAnsi" '
    'w:hAnsiTheme="minorHAnsi" w:cstheme="minorBidi"/><w:sz w:val="22"/><w:szCs w:val="22"/>'
    '<w:lang w:val="en-US" w:eastAsia="en-US" w:bidi="ar-SA"/></w:rPr></w:rPrDefault>'
    '<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault>'
    '</w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
    '<w:style w:type="paragraph" w:styleId="Heading3"><w:name w:val="heading 3"/><w:basedOn w:val="Normal"/>'
    '<w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/><w:pPr><w:keepNext/><w:outlineLvl w:val="2"/>'
    '</w:pPr></w:style>'
    '<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/>'
    '<w:basedOn w:val="Normal"/><w:uiPriority w:val="34"/><w:qFormat/><w:pPr><w:ind w:left="720"/>'
    '<w:contextualSpacing/></w:pPr></w:style>'
    '<w:style w:type="numbering" w:default="1" w:styleId="NoList"><w:name w:val="No List"/>'
    '<w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/></w:style>'
    '<w:style w:type="numbering" w:customStyle="1" w:styleId="OutlineList"><w:name w:val="Outline List"/>'
    '<w:uiPriority w:val="99"/><w:pPr><w:numPr><w:numId w:val="3"/></w:numPr></w:pPr></w:style>')


def item(text, nid, ilvl=0):
    return (f'<w:p><w:pPr><w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="{ilvl}"/>'
            f'<w:numId w:val="{nid}"/></w:numPr></w:pPr><w:r><w:t>{text}</w:t></w:r></w:p>')


def para(text):
    return f'<w:p><w:r><w:t>{text}</w:t></w:r></w:p>'


BODY = (para('Plain') + item('alpha', 1) + item('beta', 1) + item('bullet', 1, 1) + item('gamma', 2) +
        para('Styled') + item('delta', 4) + item('epsilon', 4) +
        para('Again') + item('zeta', 5) + item('eta', 5))


def package():
    rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    ct = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
    return {
        '[Content_Types].xml':
            DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            f'<Override PartName="/word/document.xml" ContentType="{ct}document.main+xml"/>'
            f'<Override PartName="/word/numbering.xml" ContentType="{ct}numbering+xml"/>'
            f'<Override PartName="/word/styles.xml" ContentType="{ct}styles+xml"/>'
            '</Types>',
        '_rels/.rels':
            DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{rel}officeDocument" Target="word/document.xml"/>'
            '</Relationships>',
        'word/_rels/document.xml.rels':
            DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{rel}numbering" Target="numbering.xml"/>'
            f'<Relationship Id="rId2" Type="{rel}styles" Target="styles.xml"/>'
            '</Relationships>',
        'word/document.xml':
            DECL + f'<w:document {NS}><w:body>{BODY}'
            '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/><w:cols w:space="720"/>'
            '<w:docGrid w:linePitch="360"/></w:sectPr></w:body></w:document>',
        'word/numbering.xml': DECL + f'<w:numbering {NS}>{NUMBERING}</w:numbering>',
        'word/styles.xml': DECL + f'<w:styles {NS}>{STYLES}</w:styles>',
    }


def png():
    """A 2x2 red picture, as a picture bullet's."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b''.join(b'\x00' + b'\xff\x00\x00' * 2 for _ in range(2))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


# A list whose first level shows a picture (Word's picture bullet: an image related from the
# numbering part), its text bullet beside it for readers without pictures.
PICTURE_NUMBERING = (
    '<w:numPicBullet w:numPicBulletId="0"><w:pict><v:shapetype id="_x0000_t75" coordsize="21600,21600" '
    'o:spt="75" o:preferrelative="t" path="m@4@5l@4@11@9@11@9@5xe" filled="f" stroked="f">'
    '<v:stroke joinstyle="miter"/><v:path o:extrusionok="f" gradientshapeok="t" o:connecttype="rect"/>'
    '<o:lock v:ext="edit" aspectratio="t"/></v:shapetype><v:shape id="_x0000_i1025" type="#_x0000_t75" '
    'style="width:9pt;height:9pt" o:bullet="t"><v:imagedata r:id="rId1" o:title="bullet"/></v:shape>'
    '</w:pict></w:numPicBullet>'
    '<w:abstractNum w:abstractNumId="0" w15:restartNumberingAfterBreak="0"><w:nsid w:val="3C4D5E6F"/>'
    '<w:multiLevelType w:val="hybridMultilevel"/><w:tmpl w:val="7A8B9C0D"/>' +
    lvl(0, 'bullet', '\uf0b7', '04090001', inner='<w:lvlPicBulletId w:val="0"/>', rpr=SYMBOL) +
    '</w:abstractNum><w:num w:numId="1" w16cid:durableId="201"><w:abstractNumId w:val="0"/></w:num>')


def picture_package():
    files = package()
    rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    files['[Content_Types].xml'] = files['[Content_Types].xml'].replace(
        '<Default Extension="xml"', '<Default Extension="png" ContentType="image/png"/><Default Extension="xml"')
    files['word/numbering.xml'] = DECL + f'<w:numbering {NS}>{PICTURE_NUMBERING}</w:numbering>'
    files['word/_rels/numbering.xml.rels'] = (
        DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{rel}image" Target="media/image1.png"/></Relationships>')
    files['word/document.xml'] = (
        DECL + f'<w:document {NS}><w:body>' + item('pictured', 1) + item('again', 1) +
        '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')
    files['word/media/image1.png'] = png()
    return files


# A level of a custom number format, as Word writes it: the format in alternate content, a standard
# one as the fallback for other readers.
CUSTOM_LEVEL = lvl(1, 'decimal', '%2.', '04090019').replace(
    '<w:numFmt w:val="decimal"/>',
    '<mc:AlternateContent><mc:Choice Requires="w14"><w:numFmt w:val="custom" w:format="001, 002, 003, ..."/>'
    '</mc:Choice><mc:Fallback><w:numFmt w:val="decimal"/></mc:Fallback></mc:AlternateContent>')

# A converter's numbering: the list and the instance of id 990 and 1000 given twice, the second of
# each with another id of its own (nsid, durable id) that nothing names; the first list's second
# level of a custom number format.
AGAIN_NUMBERING = (
    '<w:abstractNum w:abstractNumId="990" w15:restartNumberingAfterBreak="0"><w:nsid w:val="6B2BD1BD"/>'
    '<w:multiLevelType w:val="multilevel"/>' + lvl(0, 'bullet', '\u2022', '04090001') +
    CUSTOM_LEVEL + '</w:abstractNum>'
    '<w:abstractNum w:abstractNumId="990" w15:restartNumberingAfterBreak="0"><w:nsid w:val="2B7EE3DF"/>'
    '<w:multiLevelType w:val="multilevel"/><w:tmpl w:val="79124D86"/>' + lvl(0, 'decimal', '%1.', '0409000F') +
    '</w:abstractNum>'
    '<w:num w:numId="1000" w16cid:durableId="301"><w:abstractNumId w:val="990"/></w:num>'
    '<w:num w:numId="1000" w16cid:durableId="302"><w:abstractNumId w:val="990"/></w:num>')


def again_package():
    files = package()
    files['word/numbering.xml'] = DECL + f'<w:numbering {NS}>{AGAIN_NUMBERING}</w:numbering>'
    files['word/document.xml'] = (
        DECL + f'<w:document {NS}><w:body>' + item('first', 1000) + item('second', 1000) + item('custom', 1000, 1) +
        '<w:sectPr w:type="nextPage"><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" '
        'w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/><w:cols w:space="720"/>'
        '</w:sectPr></w:body></w:document>')
    return files


# LibreOffice's numbering: a list of nine levels, and an instance of it that starts the second level
# again at 5 and names the first alone (an override with neither a start nor a level of its own),
# as LibreOffice writes an instance whose levels it overrides.
LO_NUMBERING_NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
                   'xmlns:o="urn:schemas-microsoft-com:office:office" '
                   'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
                   'xmlns:v="urn:schemas-microsoft-com:vml" '
                   'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
                   'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" mc:Ignorable="w14"')
LO_DOCUMENT_NS = ('xmlns:o="urn:schemas-microsoft-com:office:office" '
                  'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
                  'xmlns:v="urn:schemas-microsoft-com:vml" '
                  'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
                  'xmlns:w10="urn:schemas-microsoft-com:office:word" '
                  'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
                  'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
                  'xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup" '
                  'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
                  'xmlns:wp14="http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing" '
                  'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" '
                  'xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml" mc:Ignorable="w14 wp14 w15"')


def lo_lvl(ilvl):
    fmt, text = ('lowerLetter', '%2)') if ilvl == 1 else ('decimal', f'%{ilvl + 1}.')
    return (f'<w:lvl w:ilvl="{ilvl}"><w:start w:val="1"/><w:numFmt w:val="{fmt}"/><w:lvlText w:val="{text}"/>'
            f'<w:lvlJc w:val="left"/><w:pPr><w:tabs><w:tab w:val="num" w:pos="{720 * ilvl}"/></w:tabs>'
            f'<w:ind w:left="{720 * (ilvl + 1)}" w:hanging="360"/></w:pPr><w:rPr></w:rPr></w:lvl>')


LO_NUMBERING = (
    '<w:abstractNum w:abstractNumId="1">' + ''.join(lo_lvl(i) for i in range(9)) + '</w:abstractNum>'
    '<w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>'
    '<w:num w:numId="2"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0"/>'
    '<w:lvlOverride w:ilvl="1"><w:startOverride w:val="5"/></w:lvlOverride></w:num>')


def lo_item(text, nid, ilvl):
    return (f'<w:p><w:pPr><w:pStyle w:val="Normal"/><w:numPr><w:ilvl w:val="{ilvl}"/><w:numId w:val="{nid}"/>'
            '</w:numPr><w:bidi w:val="0"/><w:jc w:val="left"/><w:rPr></w:rPr></w:pPr><w:r><w:rPr></w:rPr>'
            f'<w:t>{text}</w:t></w:r></w:p>')


def overrides_package():
    files = package()
    files['word/numbering.xml'] = DECL + f'<w:numbering {LO_NUMBERING_NS}>{LO_NUMBERING}</w:numbering>'
    files['word/document.xml'] = (
        DECL + f'<w:document {LO_DOCUMENT_NS}><w:body>' + lo_item('one', 1, 0) + lo_item('two', 1, 1) +
        lo_item('three', 1, 0) + lo_item('four', 2, 1) + lo_item('five', 2, 1) +
        '<w:sectPr><w:type w:val="nextPage"/><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:left="1440" '
        'w:right="1440" w:gutter="0" w:header="0" w:top="1440" w:footer="0" w:bottom="1440"/>'
        '<w:pgNumType w:fmt="decimal"/><w:formProt w:val="false"/><w:textDirection w:val="lrTb"/>'
        '<w:docGrid w:type="default" w:linePitch="100" w:charSpace="0"/></w:sectPr></w:body></w:document>')
    return files


def write(name, files):
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        for part, text in files.items():
            info = zipfile.ZipInfo(part, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text if isinstance(text, bytes) else text.encode('utf-8'))


def main():
    write('numbering-kept.docx', package())
    write('picture-bullet.docx', picture_package())
    write('ids-again.docx', again_package())
    write('overrides-kept.docx', overrides_package())
    if not shutil.which('soffice'):
        print('LibreOffice missing: fixture written, expected text left as it was')
        return
    work = tempfile.mkdtemp()
    try:
        subprocess.run(['soffice', f'-env:UserInstallation=file://{work}/profile', '--headless',
                        '--convert-to', 'txt:Text (encoded):UTF8', '--outdir', work, 'numbering-kept.docx'],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
        with open(os.path.join(work, 'numbering-kept.txt'), encoding='utf-8-sig') as f:
            lines = [' '.join(line.split()) for line in f.read().splitlines()]
        with open('numbering-kept-expected.txt', 'w', encoding='utf-8') as out:
            out.write('\n'.join(line for line in lines if line) + '\n')
    finally:
        shutil.rmtree(work)


main()
