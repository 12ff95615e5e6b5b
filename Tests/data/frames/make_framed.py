#!/usr/bin/env python3
"""Re-makes the framed paragraphs of Tests/vcl/test_FloatingObjects.cpp (run from any folder).

framed.docx: nine Letter pages (1 in margins, Liberation Serif 12 pt), each "CaseN starts here." then
a paragraph in a frame ("FrameN words stand apart in it.") and three paragraphs of 70 words the
frame's place may reach. The frames take every pair of these, as Word writes them (w:framePr of its
own attributes, the document element declaring Word's namespaces and mc:Ignorable="w14 w15 wp14"):
    across from   the column (text), the margin, the page;
    down from     the paragraph (text), the margin, the page;
    offset        none given; given (w:x, w:y; Word's w:y="1" below the paragraph); an alignment
                  (w:xAlign="right", and w:yAlign="center" from the margin or page);
    wrap          around (w:hSpace="180"), notBeside, none given (auto);
(an orthogonal array of nine rows over the four); frames 144 pt wide (w:w="2880") but for cases 3
and 6, which give no width.

framed.rtf: the same nine pages as RTF files give them (\\pard with \\absw, \\phcol, \\phmrg, \\phpg,
\\pvpara, \\pvmrg, \\pvpg, \\posx, \\posy, \\posxr, \\posyc, \\wraparound with \\dxfrtext180,
\\nowrap, or no wrap given).

seethrough.docx: "Underword" and more words, and over them a rectangle 144 x 36 pt at the column's top
left, in front of the text, filled red at 50 % opacity (a:alpha 50000) with no line: the page shows
pink (255, 128, 128) where it covers only paper, and the words under it.

watermark_tall.docx: "Body text here." and in the header a Word watermark ("DRAFT CONTRACT", silver at 50 %
opacity) in a box 100 pt wide and 500 pt high centred on the margins: LibreOffice keeps the letters'
shape, the text 100 pt wide and some 11 pt high in the middle of the box (ink from 256 to 355 across,
390 to 401 down), not stretched down the box.

framed-word.rtf: the same nine pages as Word saves them as RTF (see framed_word_rtf). LibreOffice
sets no text beside any frame of it (a file with a style sheet), unlike the same frames of
framed.docx and framed.rtf: its reference is framed.words, the pages of the document it is saved
from.

With --reference also LibreOffice's RTF and Word 97-2003 files of it (framed-lo.rtf, framed-lo.doc)
(which set the frames as text boxes) and the words of LibreOffice's PDF of each (framed.words,
framed-rtf.words, framed-lo-rtf.words, framed-lo-doc.words:
"page N" lines, then "X0 Y0 X1 Y1 WORD").
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import PAGE, W, WORD_NS, XML, first_parts, write_package  # noqa: E402
from letter_fixture import styles, write_pdf_words  # noqa: E402
from office_fixture import LibreOffice  # noqa: E402

WORDS = ('alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau '
         'upsilon phi chi psi omega').split()

# The orthogonal array: across, down, offset, wrap (each 0, 1, 2).
CASES = [(0, 0, 0, 0), (0, 1, 1, 1), (0, 2, 2, 2), (1, 0, 1, 2), (1, 1, 2, 0), (1, 2, 0, 1), (2, 0, 2, 1),
         (2, 1, 0, 2), (2, 2, 1, 0)]
ANCHORS = ('text', 'margin', 'page')


def para(text, ppr='', ident=0):
    pid = f' w14:paraId="{0x10000000 + ident:08X}" w14:textId="77777777" w:rsidR="00A1B2C3" w:rsidRDefault="00A1B2C3"'
    return f'<w:p{pid}>{f"<w:pPr>{ppr}</w:pPr>" if ppr else ""}<w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def frame_pr(case):
    across, down, offset, wrap = CASES[case]
    attrs = []
    if case not in (2, 5):
        attrs.append('w:w="2880"')
    if wrap == 0:
        attrs += ['w:hSpace="180"', 'w:wrap="around"']
    elif wrap == 1:
        attrs.append('w:wrap="notBeside"')
    attrs += [f'w:vAnchor="{ANCHORS[down]}"', f'w:hAnchor="{ANCHORS[across]}"']
    if offset == 1:
        attrs.append('w:x="2880"' if across != 2 else 'w:x="4320"')
        attrs.append('w:y="1"' if down == 0 else 'w:y="2880"')
    elif offset == 2:
        attrs.append('w:xAlign="right"')
        attrs.append('w:y="1"' if down == 0 else 'w:yAlign="center"')
    return f'<w:framePr {" ".join(attrs)}/>'


def framed():
    body = ''
    ident = 0
    for case in range(len(CASES)):
        n = case + 1
        brk = '<w:pageBreakBefore/>' if case else ''
        body += para(f'Case{n} starts here.', brk, ident := ident + 1)
        body += para(f'Frame{n} words stand apart in it.', frame_pr(case), ident := ident + 1)
        for k in range(3):
            text = ' '.join(WORDS[(i + 7 * k) % len(WORDS)] for i in range(70))
            body += para(f'Body{n}{"abc"[k]} {text}', '', ident := ident + 1)
    parts = first_parts()
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/settings.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/></Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'{XML}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" '
        'Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/settings" Target="settings.xml"/></Relationships>')
    parts['word/styles.xml'] = styles()
    parts['word/settings.xml'] = (
        f'{XML}<w:settings xmlns:w="{W}" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" '
        'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="w14">'
        '<w:defaultTabStop w:val="720"/><w:characterSpacingControl w:val="doNotCompress"/><w:compat>'
        '<w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/>'
        '</w:compat></w:settings>')
    parts['word/document.xml'] = (f'{XML}<w:document {WORD_NS}><w:body>{body}'
                                  f'<w:sectPr w:rsidR="00A1B2C3">{PAGE}</w:sectPr></w:body></w:document>')
    write_package(os.path.join(HERE, 'framed.docx'), parts)


def framed_rtf():
    text = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\paperw12240\\paperh15840'
            '\\margl1440\\margr1440\\margt1440\\margb1440\n')
    for case, (across, down, offset, wrap) in enumerate(CASES):
        n = case + 1
        frame = ('\\absw2880' if case not in (2, 5) else '') + ('\\phcol', '\\phmrg', '\\phpg')[across]
        frame += ('\\pvpara', '\\pvmrg', '\\pvpg')[down]
        if offset == 1:
            frame += '\\posx%d\\posy%d' % (2880 if across != 2 else 4320, 1 if down == 0 else 2880)
        elif offset == 2:
            frame += '\\posxr' + ('\\posy1' if down == 0 else '\\posyc')
        frame += ('\\wraparound\\dxfrtext180', '\\nowrap', '')[wrap]
        text += '\\pard\\plain%s\\f0\\fs24 Case%d starts here.\\par\n' % ('\\pagebb' if case else '', n)
        text += '\\pard\\plain%s\\f0\\fs24 Frame%d words stand apart in it.\\par\n' % (frame, n)
        for k in range(3):
            words = ' '.join(WORDS[(i + 7 * k) % len(WORDS)] for i in range(70))
            text += '\\pard\\plain\\f0\\fs24 Body%d%s %s\\par\n' % (n, 'abc'[k], words)
    with open(os.path.join(HERE, 'framed.rtf'), 'w', newline='') as f:
        f.write(text + '}\n')


def framed_word_rtf():
    """framed-word.rtf: the nine pages of framed.docx as Word saves them as RTF: every paragraph's
    words in Word's order, an ordinary paragraph saying \\wrapdefault, a framed one its place, then
    its room from the text (\\dxfrtext, \\dfrmtxtx, \\dfrmtxty) and its wrap (\\wraparound,
    \\nowrap, \\wrapdefault), each run its associated properties after \\rtlch and its own after
    \\ltrch."""
    text = ('{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\stshfloch0\\stshfhich0'
            '\\stshfbi0\\deflang1033\\deflangfe1033\\themelang1033\\themelangfe0\\themelangcs0'
            '{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Liberation Serif;}}'
            '{\\colortbl;\\red0\\green0\\blue0;}'
            '{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0'
            '\\itap0 \\rtlch\\fcs1 \\af0\\afs24\\alang1025 \\ltrch\\fcs0 \\f0\\fs24\\lang1033\\langfe1033\\cgrid'
            '\\langnp1033\\langfenp1033 \\snext0 \\sqformat \\spriority0 Normal;}}\n'
            '\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\gutter0\\ltrsect\n'
            '\\widowctrl\\ftnbj\\aenddoc\\formshade\\horzdoc\\dgmargin\\dghspace180\\dgvspace180\\dghorigin1440'
            '\\dgvorigin1440\\dghshow1\\dgvshow1\\jexpand\\viewkind1\\viewscale100\\pgbrdrhead\\pgbrdrfoot\\splytwnine'
            '\\ftnlytwnine\\htmautsp\\nolnhtadjtbl\\useltbaln\\alntblind\\lytcalctblwd\\lyttblrtgr\\lnbrkrule\\nobrkwrptbl'
            '\\snaptogridincell\\allowfieldendsel\\wrppunct\\asianbrkrule\\rsidroot10624451\\newtblstyruls\\nogrowautofit\n'
            '\\sectd \\ltrsect\\linex0\\endnhere\\sectlinegrid360\\sectdefaultcl\\sftnbj\n')
    run = ('\\rtlch\\fcs1 \\af0\\afs24\\alang1025 \\ltrch\\fcs0 \\f0\\fs24\\lang1033\\langfe1033\\cgrid'
           '\\langnp1033\\langfenp1033 {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid10624451 %s}'
           '{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid10624451 \\par }')
    tail = '\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0\\pararsid10624451 '
    for case, (across, down, offset, wrap) in enumerate(CASES):
        n = case + 1
        frame = ('\\phcol', '\\phmrg', '\\phpg')[across] + ('\\pvpara', '\\pvmrg', '\\pvpg')[down]
        if offset == 1:
            frame += '\\posx%d\\posy%d' % (2880 if across != 2 else 4320, 1 if down == 0 else 2880)
        elif offset == 2:
            frame += '\\posxr' + ('\\posy1' if down == 0 else '\\posyc')
        frame += '\\absw2880' if case not in (2, 5) else ''
        frame += ('\\dxfrtext180\\dfrmtxtx180\\dfrmtxty0\\wraparound', '\\dfrmtxtx0\\dfrmtxty0\\nowrap',
                  '\\dfrmtxtx0\\dfrmtxty0\\wrapdefault')[wrap]
        plain = '\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\widctlpar'
        text += '%s%s\\wrapdefault%s%s\n' % (plain, '\\pagebb' if case else '', tail, run % f'Case{n} starts here.')
        text += '%s%s%s%s\n' % (plain, frame, tail, run % f'Frame{n} words stand apart in it.')
        for k in range(3):
            words = ' '.join(WORDS[(i + 7 * k) % len(WORDS)] for i in range(70))
            text += '%s\\wrapdefault%s%s\n' % (plain, tail, run % f'Body{n}{"abc"[k]} {words}')
    with open(os.path.join(HERE, 'framed-word.rtf'), 'w', newline='') as f:
        f.write(text + '}\n')


def seethrough():
    shape = ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
             'relativeHeight="251659264" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
             '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset>'
             '</wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
             f'<wp:extent cx="{144 * 12700}" cy="{36 * 12700}"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/>'
             '<wp:docPr id="1" name="Rectangle 1"/><wp:cNvGraphicFramePr/><a:graphic '
             'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData '
             'uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr/><wps:spPr>'
             f'<a:xfrm><a:off x="0" y="0"/><a:ext cx="{144 * 12700}" cy="{36 * 12700}"/></a:xfrm>'
             '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="FF0000"><a:alpha val="50000"/>'
             '</a:srgbClr></a:solidFill><a:ln><a:noFill/></a:ln></wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData>'
             '</a:graphic></wp:anchor></w:drawing></w:r>')
    body = ('<w:p><w:r><w:t xml:space="preserve">Underword stands under the box. </w:t></w:r>' + shape + '</w:p>')
    parts = first_parts()
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.wordprocessingml.styles+xml"/></Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'{XML}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" '
        'Target="styles.xml"/></Relationships>')
    parts['word/styles.xml'] = styles()
    parts['word/document.xml'] = (f'{XML}<w:document {WORD_NS}><w:body>{body}'
                                  f'<w:sectPr>{PAGE}</w:sectPr></w:body></w:document>')
    write_package(os.path.join(HERE, 'seethrough.docx'), parts)


def watermark_tall():
    header = (f'{XML}<w:hdr {WORD_NS}><w:p><w:pPr><w:pStyle w:val="Header"/></w:pPr><w:r><w:pict>'
              '<v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" adj="10800" '
              'path="m@7,l@8,m@5,21600l@6,21600e"><v:path textpathok="t" o:connecttype="custom"/>'
              '<v:textpath on="t" fitshape="t"/></v:shapetype>'
              '<v:shape id="PowerPlusWaterMarkObject1" o:spid="_x0000_s2049" type="#_x0000_t136" '
              'style="position:absolute;margin-left:0;margin-top:0;width:100pt;height:500pt;z-index:-251657216;'
              'mso-position-horizontal:center;mso-position-horizontal-relative:margin;mso-position-vertical:center;'
              'mso-position-vertical-relative:margin" o:allowincell="f" fillcolor="silver" stroked="f">'
              '<v:fill opacity=".5"/><v:textpath style="font-family:&quot;Liberation Sans&quot;;font-size:1pt" '
              'string="DRAFT CONTRACT"/><w10:wrap anchorx="margin" anchory="margin"/></v:shape></w:pict></w:r></w:p>'
              '</w:hdr>')
    parts = first_parts()
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/header1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/></Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'{XML}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" '
        'Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/header" Target="header1.xml"/></Relationships>')
    parts['word/styles.xml'] = styles()
    parts['word/header1.xml'] = header
    parts['word/document.xml'] = (f'{XML}<w:document {WORD_NS}><w:body><w:p><w:r><w:t>Body text here.</w:t></w:r>'
                                  '</w:p><w:sectPr><w:headerReference w:type="default" r:id="rId2"/>'
                                  f'{PAGE}</w:sectPr></w:body></w:document>')
    write_package(os.path.join(HERE, 'watermark_tall.docx'), parts)


def main():
    framed()
    watermark_tall()
    seethrough()
    framed_rtf()
    framed_word_rtf()
    if '--reference' in sys.argv:
        docx = os.path.join(HERE, 'framed.docx')
        with LibreOffice() as lo:
            for ext in ('rtf', 'doc'):
                made = lo.convert(docx, ext if ext == 'rtf' else 'doc:MS Word 97')
                shutil.copyfile(made, os.path.join(HERE, f'framed-lo.{ext}'))
        write_pdf_words(docx, os.path.join(HERE, 'framed.words'))
        write_pdf_words(os.path.join(HERE, 'framed.rtf'), os.path.join(HERE, 'framed-rtf.words'))
        for ext in ('rtf', 'doc'):
            write_pdf_words(os.path.join(HERE, f'framed-lo.{ext}'), os.path.join(HERE, f'framed-lo-{ext}.words'))


if __name__ == '__main__':
    main()
