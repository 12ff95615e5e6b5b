"""Makes rtl_numbers.docx (standard library only; run from any folder): a Hebrew and an Arabic
paragraph, each right to left (w:bidi) with one right-to-left run (w:rtl) at 16 points, whose
numbers stand between words and whose last word ends in a full stop; twice, in Calibri, which has
neither script (the letters are drawn in a fallback face), then in Arial, which kerns Hebrew.
LibreOffice sets the spaces of each paragraph alike, 3.5 to 3.9 pt in Calibri (pdftotext -bbox)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import W, first_parts, write_package  # noqa: E402

TEXTS = [
    'המחיר הוא 250 ש"ח עבור 3 יחידות, כלומר 83.33 ליחידה.',
    'السعر هو 250 ريال مقابل 3 وحدات، أي 83.33 للوحدة.',
]


def paragraph(text, font):
    text = text.replace('&', '&amp;').replace('<', '&lt;').replace('"', '&quot;')
    return (f'<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:rPr><w:rFonts w:ascii="{font}" w:hAnsi="{font}" w:cs="{font}"/>'
            '<w:rtl/><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr>'
            f'<w:t xml:space="preserve">{text}</w:t></w:r></w:p>')


def main():
    parts = first_parts()
    parts['word/document.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>' +
        ''.join(paragraph(t, f) for f in ('Calibri', 'Arial') for t in TEXTS) +
        '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>')
    write_package(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'rtl_numbers.docx'), parts)


if __name__ == '__main__':
    main()
