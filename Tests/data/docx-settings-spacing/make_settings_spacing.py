#!/usr/bin/env python3
"""Re-makes the documents whose paragraph spacing the settings of our saves must keep, one for each
route into a save that is not a DOCX package (run from anywhere; needs LibreOffice headless for
the Word 97-2003 file):

- wordpad.rtf: paragraphs spaced before and after in points (\\sb, \\sa), a page broken before
  one, with the header words a rich-edit control writes (no word on how spacing meets): the space
  after one paragraph and the space before the next add up;
- word.rtf: the same as a word processor writes it, with its style sheet and its document words,
  among them \\htmautsp (the larger of the two spaces, not their sum), two paragraphs of a style
  with contextual spacing (\\contextualspace) and two with automatic spacing, as web pages space
  them (\\sbauto, \\saauto: the word processor's 14 points under \\htmautsp, whatever \\sb and
  \\sa say);
- margins.html: paragraphs with top and bottom margins in points;
- margins.odt: paragraphs with fo:margin-top and fo:margin-bottom, as LibreOffice writes them, and
  one broken onto a page of its own (fo:break-before);
- margins.doc: LibreOffice's Word 97-2003 file of margins.odt, whose compatibility options ask for
  the sum of the two spaces;
- word.doc: the same file with the options as a word processor of that time sets them by default
  (that bit clear: the larger of the two spaces).

Every paragraph holds one word of its own, so that the test finds each on our pages and on
LibreOffice's pages of our saves. The first paragraph has room above it at the page's top, a page
broken before a paragraph keeps that paragraph's room above it.
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from office_fixture import ODT_NS, LibreOffice, WordFile, odt_content, write_odt  # noqa: E402

# Each paragraph: its word, its space before and after in points, a page broken before it.
PARAS = [('Opening', 24, 0, False), ('Alpha', 0, 18, False), ('Bravo', 12, 0, False), ('Charlie', 0, 0, False),
         ('Delta', 6, 30, False), ('Echo', 20, 0, False), ('Broken', 24, 0, True), ('Foxtrot', 0, 0, False)]


def wordpad_rtf():
    text = ('{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Liberation '
            'Serif;}}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n')
    for word, before, after, broken in PARAS:
        text += '\\pard%s\\sb%d\\sa%d\\f0\\fs24\\lang9 %s\\par\r\n' % ('\\pagebb' if broken else '', before * 20,
                                                                      after * 20, word)
    with open(os.path.join(HERE, 'wordpad.rtf'), 'w', newline='') as f:
        f.write(text + '}\r\n')


def word_rtf():
    normal = ('\\ql \\li0\\ri0\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 '
              '\\rtlch\\fcs1 \\af0\\afs24\\alang1025 \\ltrch\\fcs0 \\f0\\fs24\\lang1033\\langfe1033\\cgrid'
              '\\langnp1033\\langfenp1033 ')
    text = ('{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\stshfloch0\\stshfhich0'
            '\\stshfbi0\\deflang1033\\deflangfe1033\\themelang1033\\themelangfe0\\themelangcs0'
            '{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Liberation Serif;}}'
            '{\\colortbl;\\red0\\green0\\blue0;}'
            '{\\stylesheet{' + normal + '\\snext0 \\sqformat \\spriority0 Normal;}'
            '{\\s15\\ql \\li0\\ri0\\sb240\\sa360\\contextualspace\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto'
            '\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af0\\afs24\\alang1025 \\ltrch\\fcs0 \\f0\\fs24'
            '\\lang1033\\langfe1033\\cgrid\\langnp1033\\langfenp1033 \\sbasedon0 \\snext15 \\sqformat \\spriority34 '
            'Tight;}}\n'
            '\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\gutter0\\ltrsect\n'
            '\\widowctrl\\ftnbj\\aenddoc\\trackmoves0\\trackformatting1\\donotembedsysfont1\\relyonvml0'
            '\\donotembedlingdata0\\grfdocevents0\\validatexml1\\showplaceholdtext0\\ignoremixedcontent0'
            '\\saveinvalidxml0\\showxmlerrors1\\noxlattoyen\\expshrtn\\noultrlspc\\dntblnsbdb\\nospaceforul'
            '\\formshade\\horzdoc\\dgmargin\\dghspace180\\dgvspace180\\dghorigin1440\\dgvorigin1440\\dghshow1'
            '\\dgvshow1\\jexpand\\viewkind1\\viewscale100\\pgbrdrhead\\pgbrdrfoot\\splytwnine\\ftnlytwnine\\htmautsp'
            '\\nolnhtadjtbl\\useltbaln\\alntblind\\lytcalctblwd\\lyttblrtgr\\lnbrkrule\\nobrkwrptbl\\snaptogridincell'
            '\\allowfieldendsel\\wrppunct\\asianbrkrule\\rsidroot10624451\\newtblstyruls\\nogrowautofit\n'
            '\\sectd \\ltrsect\\linex0\\endnhere\\sectlinegrid360\\sectdefaultcl\\sftnbj\n')
    run = ('\\rtlch\\fcs1 \\af0\\afs24\\alang1025 \\ltrch\\fcs0 \\f0\\fs24\\lang1033\\langfe1033\\cgrid'
           '\\langnp1033\\langfenp1033 {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid10624451 %s}'
           '{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid10624451 \\par }\n')
    tail = '\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0\\pararsid10624451 '
    paras = (PARAS[:4] + [('TightOne', None, None, False), ('TightTwo', None, None, False),
                          ('AutoOne', 'auto', None, False), ('AutoTwo', 'auto', None, False)] + PARAS[4:])
    for word, before, after, broken in paras:
        if before is None:
            text += '\\pard\\plain \\ltrpar\\s15\\ql \\li0\\ri0\\sb240\\sa360\\contextualspace\\widctlpar\\wrapdefault'
        elif before == 'auto':
            text += '\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sb100\\sa100\\sbauto1\\saauto1\\widctlpar\\wrapdefault'
        else:
            text += '\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sb%d\\sa%d%s\\widctlpar\\wrapdefault' % (
                before * 20, after * 20, '\\pagebb' if broken else '')
        text += tail + run % word
    with open(os.path.join(HERE, 'word.rtf'), 'w', newline='') as f:
        f.write(text + '}\n')


def margins_html():
    text = ('<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>Margins</title>\n'
            '<style>\nbody { font-family: "Liberation Serif"; font-size: 12pt; }\n</style>\n</head>\n<body>\n')
    for word, before, after, broken in PARAS:
        if broken:
            continue
        text += '<p style="margin-top:%dpt;margin-bottom:%dpt">%s</p>\n' % (before, after, word)
    with open(os.path.join(HERE, 'margins.html'), 'w', newline='') as f:
        f.write(text + '</body>\n</html>\n')


def margins_odt():
    path = os.path.join(HERE, 'margins.odt')
    styles = (f'<?xml version="1.0" encoding="UTF-8"?><office:document-styles {ODT_NS}><office:styles>'
              '<style:default-style style:family="paragraph"><style:paragraph-properties '
              'style:writing-mode="page"/><style:text-properties style:font-name="Liberation Serif" '
              'fo:font-family="\'Liberation Serif\'" fo:font-size="12pt" fo:language="en" fo:country="US"/>'
              '</style:default-style><style:style style:name="Standard" style:family="paragraph" '
              'style:class="text"/></office:styles><office:automatic-styles><style:page-layout style:name="pm1">'
              '<style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="1in" '
              'fo:margin-bottom="1in" fo:margin-left="1in" fo:margin-right="1in"/></style:page-layout>'
              '</office:automatic-styles><office:master-styles><style:master-page style:name="Standard" '
              'style:page-layout-name="pm1"/></office:master-styles></office:document-styles>')
    auto, body = '', ''
    for n, (word, before, after, broken) in enumerate(PARAS, 1):
        brk = ' fo:break-before="page"' if broken else ''
        auto += (f'<style:style style:name="P{n}" style:family="paragraph" style:parent-style-name="Standard">'
                 f'<style:paragraph-properties fo:margin-top="{before / 72 * 2.54:.4f}cm" '
                 f'fo:margin-bottom="{after / 72 * 2.54:.4f}cm" style:contextual-spacing="false"{brk}/>'
                 '</style:style>')
        body += f'<text:p text:style-name="P{n}">{word}</text:p>'
    write_odt(path, odt_content(auto, '<text:sequence-decls/>' + body), styles)
    return path


def main():
    wordpad_rtf()
    word_rtf()
    margins_html()
    odt = margins_odt()
    with LibreOffice() as lo:
        shutil.copyfile(lo.convert(odt, 'doc:MS Word 97'), os.path.join(HERE, 'margins.doc'))
    word = os.path.join(HERE, 'word.doc')
    shutil.copyfile(os.path.join(HERE, 'margins.doc'), word)
    with WordFile(word) as doc:
        # The document properties (fcDop, lcbDop); the fifth byte of their compatibility options
        # (from byte 508 on) holds the bit that asks for the sum.
        at, size = doc.fib(31)
        assert size > 512 and doc.table[at + 512] & 0x04, 'LibreOffice no longer asks for the sum'
        doc.table[at + 512] &= ~0x04 & 0xFF


if __name__ == '__main__':
    main()
