#!/usr/bin/python3
"""Re-makes the fixtures of the page-top spacing test of Tests/KDN/layout/test_KDNPagesAsLibreOffice.cpp
(run from any folder); with --reference also the words of LibreOffice's PDF of each (pdftotext
-bbox), one "page N" line per page and "X0 Y0 X1 Y1 WORD" lines, as <name>-<extension>.words.
Letter pages with 1 in margins, Liberation Serif 12 pt, no space after paragraphs unless said.

breaks.docx: "Opening"; a paragraph of a page break alone, 12 pt after it (as a word processor
writes a page break typed between paragraphs); "Heading", 24 pt before, atop page 2; "Second";
"Chapter", a page break before it and 18 pt before, atop page 3; "Third", ending a section whose
next one starts a new page; "Section", 12 pt before, atop page 4; a paragraph of 15 pt before that
begins with a page break and goes on "Leading", atop page 5; "Ending" and a page break in one
paragraph; "Tail", 9 pt before, atop page 6; then 50 paragraphs "SpacedN" of 10 pt before, which
fill page 6 and go on over page 7, whose first one stands at the page's top without its space.
LibreOffice keeps the space before of each paragraph a break puts atop a page, and drops the
break paragraph's space after there.

breaks.rtf: the same without "Ending" and "Tail" (LibreOffice reads a page break that ends a
paragraph of RTF text as a paragraph of its own, an empty line atop the next page), written as a
word processor writes RTF: \\page, \\pagebb, \\sect (a new page by default), \\sb."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import PAGE  # noqa: E402
import letter_fixture  # noqa: E402
from letter_fixture import write_pdf_words  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BREAK = '<w:r><w:br w:type="page"/></w:r>'


def para(runs, before=None, after=None, ppr=''):
    spacing = ''.join(f' w:{k}="{v}"' for k, v in (('before', before), ('after', after)) if v is not None)
    pr = ppr + (f'<w:spacing{spacing}/>' if spacing else '')
    return f'<w:p>{f"<w:pPr>{pr}</w:pPr>" if pr else ""}{runs}</w:p>'


def run(text):
    return f'<w:r><w:t>{text}</w:t></w:r>'


def breaks_docx():
    body = (para(run('Opening')) + para(BREAK, after=240) + para(run('Heading'), before=480) + para(run('Second')) +
            para(run('Chapter'), before=360, ppr='<w:pageBreakBefore/>') +
            para(run('Third'), ppr=f'<w:sectPr><w:type w:val="nextPage"/>{PAGE}</w:sectPr>') +
            para(run('Section'), before=240) + para(BREAK + run('Leading'), before=300) +
            para(run('Ending') + BREAK) + para(run('Tail'), before=180) +
            ''.join(para(run(f'Spaced{n}'), before=200) for n in range(1, 51)) + f'<w:sectPr>{PAGE}</w:sectPr>')
    letter_fixture.package(os.path.join(HERE, 'breaks.docx'), body)


def breaks_rtf():
    def par(text, props=''):
        return f'\\pard\\plain \\ltrpar\\ql\\widctlpar{props}\\f0\\fs24 {text}\\par\n'
    rtf = ('{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2 Liberation Serif;}}\n'
           '\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\n' +
           par('Opening') + par('\\page ', '\\sa240') + par('Heading', '\\sb480') + par('Second') +
           par('Chapter', '\\pagebb\\sb360') +
           '\\pard\\plain \\ltrpar\\ql\\widctlpar\\f0\\fs24 Third\\sect \\sectd\n' +
           par('Section', '\\sb240') + par('\\page Leading', '\\sb300') +
           ''.join(par(f'Spaced{n}', '\\sb200') for n in range(1, 51)) + '}\n')
    with open(os.path.join(HERE, 'breaks.rtf'), 'w') as f:
        f.write(rtf)


def main():
    breaks_docx()
    breaks_rtf()
    if '--reference' in sys.argv:
        for name in ('breaks.docx', 'breaks.rtf'):
            write_pdf_words(os.path.join(HERE, name), os.path.join(HERE, name.replace('.', '-') + '.words'))


if __name__ == '__main__':
    main()
