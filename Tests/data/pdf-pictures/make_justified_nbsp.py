"""Makes justified_nbsp.docx and justified_nbsp.rtf (standard library only; run from any folder): a
justified paragraph at 12 points, every third word joined to the next by a no-break space, set over
two lines; in Times New Roman and in Arial. LibreOffice stretches the blanks and leaves each no-break
space at its width (pdftotext -bbox of its PDF: 3.0 pt beside 7.0), its full lines from the left
margin to the right one (72.1 to 523.4 pt)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import W, first_parts, write_package  # noqa: E402

WORDS = ('Several words of a justified line that runs across the page and on to the next one long enough to be '
         'set over two lines of the page at twelve points').split()
FONTS = ['Times New Roman', 'Arial']
HERE = os.path.dirname(os.path.abspath(__file__))


def joined(nbsp):
    return ''.join(w + (nbsp if i % 3 == 0 else ' ') for i, w in enumerate(WORDS)).rstrip(nbsp + ' ')


def main():
    parts = first_parts()
    parts['word/document.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>' + ''.join(
            f'<w:p><w:pPr><w:jc w:val="both"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii="{f}" w:hAnsi="{f}"/>'
            f'<w:sz w:val="24"/></w:rPr><w:t xml:space="preserve">{joined(chr(0xA0))}</w:t></w:r></w:p>'
            for f in FONTS) +
        '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>')
    write_package(os.path.join(HERE, 'justified_nbsp.docx'), parts)
    rtf = ('{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}'
           '{\\f1\\fswiss\\fcharset0 Arial;}}\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\n' +
           ''.join('\\pard\\qj\\f%d\\fs24 %s\\par\n' % (f, joined('\\~')) for f in range(len(FONTS))) + '}')
    with open(os.path.join(HERE, 'justified_nbsp.rtf'), 'w', encoding='ascii', newline='\n') as out:
        out.write(rtf)


if __name__ == '__main__':
    main()
