"""Makes rtl_digits.docx and rtl_digits.rtf (standard library only; run from any folder), the same
paragraphs in both: right-to-left paragraphs of Arabic and of Hebrew whose numbers stand between
words, in ASCII digits and in Arabic-Indic digits, at 12 points in Times New Roman (whose stand-in
face lacks Arabic) and in Arial; each as one right-to-left run, then as runs cut where the script
changes (the blanks runs of their own, the digits without the right-to-left mark), then justified
three times over; and a justified left-to-right paragraph whose runs each end in a blank.
LibreOffice sets every blank of a line alike (pdftotext -bbox of its PDF: 2.6 to 3.3 pt apart
where not justified, each stretched alike where justified) and the full justified lines from the
left margin to the right one (72.1 to 523.5 pt)."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import W, first_parts, write_package  # noqa: E402

TEXTS = [
    'السعر 250 ريال و 75 هللة عن 3 قطع',
    'السعر ٢٥٠ ريال و ٧٥ هللة عن ٣ قطع',
    'בשנת 1948 היו 650 אלף תושבים ב 12 ערים',
]
LATIN = ('Several words of a justified line that runs across the page and on to the next one, long enough '
         'to be set over two lines.')
FONTS = ['Times New Roman', 'Arial']
HERE = os.path.dirname(os.path.abspath(__file__))


def pieces(text):
    """The text cut where the script changes: (piece, right to left) with digits left to right."""
    return [(p, not p[0].isdigit()) for p in re.findall(r'\d+| +|[^\d ]+', text)]


def docx_run(text, font, rtl, bold=False):
    return (f'<w:r><w:rPr><w:rFonts w:ascii="{font}" w:hAnsi="{font}" w:cs="{font}"/>{"<w:b/>" if bold else ""}'
            f'{"<w:rtl/>" if rtl else ""}<w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr>'
            f'<w:t xml:space="preserve">{text}</w:t></w:r>')


def docx_paragraphs(font):
    out = []
    for t in TEXTS:
        out.append(f'<w:p><w:pPr><w:bidi/></w:pPr>{docx_run(t, font, True)}</w:p>')
        out.append('<w:p><w:pPr><w:bidi/></w:pPr>' + ''.join(docx_run(p, font, r) for p, r in pieces(t)) + '</w:p>')
        out.append(f'<w:p><w:pPr><w:bidi/><w:jc w:val="both"/></w:pPr>{docx_run(" ".join([t] * 3), font, True)}</w:p>')
    words = LATIN.split()
    out.append('<w:p><w:pPr><w:jc w:val="both"/></w:pPr>' +
               ''.join(docx_run(w + ' ', font, False, i % 2 == 1) for i, w in enumerate(words)) + '</w:p>')
    return out


def rtf_text(text):
    return ''.join(c if ord(c) < 128 else '\\u%d?' % ord(c) for c in text)


def rtf_paragraphs(f):
    out = []
    for t in TEXTS:
        out.append('\\pard\\rtlpar\\qr {\\rtlch\\f%d\\af%d\\fs24\\afs24 %s}\\par\n' % (f, f, rtf_text(t)))
        out.append('\\pard\\rtlpar\\qr ' + ''.join(
            '{%s\\f%d\\af%d\\fs24\\afs24 %s}' % ('\\rtlch' if r else '\\ltrch', f, f, rtf_text(p))
            for p, r in pieces(t)) + '\\par\n')
        out.append('\\pard\\rtlpar\\qj {\\rtlch\\f%d\\af%d\\fs24\\afs24 %s}\\par\n' % (f, f, rtf_text(' '.join([t] * 3))))
    out.append('\\pard\\ltrpar\\qj ' + ''.join(
        '{\\ltrch\\f%d\\fs24%s %s }' % (f, '\\b' if i % 2 else '', w) for i, w in enumerate(LATIN.split())) + '\\par\n')
    return out


def main():
    parts = first_parts()
    parts['word/document.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>' +
        ''.join(p for f in FONTS for p in docx_paragraphs(f)) +
        '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>')
    write_package(os.path.join(HERE, 'rtl_digits.docx'), parts)
    rtf = ['{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}'
           '{\\f1\\fswiss\\fcharset0 Arial;}}\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\n']
    for f in range(len(FONTS)):
        rtf.extend(rtf_paragraphs(f))
    rtf.append('}')
    with open(os.path.join(HERE, 'rtl_digits.rtf'), 'w', encoding='ascii', newline='\n') as out:
        out.write(''.join(rtf))


if __name__ == '__main__':
    main()
