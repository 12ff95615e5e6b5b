"""Makes rtl_sizes.docx (standard library only; run from any folder): right-to-left paragraphs
(w:bidi) of one right-to-left run (w:rtl) each in DejaVu Sans, which has both scripts, whose Latin
and complex-script properties differ: 16 points (w:sz 32) but 10 (w:szCs 20) for Hebrew and Arabic,
then a Hebrew run that gives no complex size (the styles' default, 11 points, stands), then bold (w:b) without
complex-script bold and complex-script bold (w:bCs) alone, and last a Latin run of the same
properties, which keeps the Latin size. LibreOffice sets each run in its complex-script values."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import OD, RELS, W, first_parts, write_package  # noqa: E402

HEBREW = 'המחיר הוא 250 ש"ח עבור 3 יחידות, כלומר 83.33 ליחידה.'
ARABIC = 'السعر هو 250 ريال مقابل 3 وحدات، أي 83.33 للوحدة.'
LATIN = 'The price is 250 for 3 units.'

# The text of each paragraph and its run's properties after the font and w:rtl.
PARAGRAPHS = [
    (HEBREW, '<w:sz w:val="32"/><w:szCs w:val="20"/>'),
    (ARABIC, '<w:sz w:val="32"/><w:szCs w:val="20"/>'),
    (HEBREW, '<w:sz w:val="32"/>'),
    (HEBREW, '<w:b/><w:sz w:val="20"/><w:szCs w:val="20"/>'),
    (HEBREW, '<w:bCs/><w:sz w:val="20"/><w:szCs w:val="20"/>'),
    (LATIN, '<w:sz w:val="32"/><w:szCs w:val="20"/>'),
]


def paragraph(text, props):
    text = text.replace('&', '&amp;').replace('<', '&lt;').replace('"', '&quot;')
    rtl = '<w:rtl/>' if text != LATIN else ''
    return ('<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:rPr><w:rFonts w:ascii="DejaVu Sans" w:hAnsi="DejaVu Sans" '
            f'w:cs="DejaVu Sans"/>{rtl}{props}</w:rPr><w:t xml:space="preserve">{text}</w:t></w:r></w:p>')


def main():
    parts = first_parts()
    parts['word/document.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>' +
        ''.join(paragraph(t, p) for t, p in PARAGRAPHS) +
        '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>')
    # The run defaults: 12 points, complex-script text 11.
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.'
        'wordprocessingml.styles+xml"/></Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}styles" Target="styles.xml"/></Relationships>')
    parts['word/styles.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}"><w:docDefaults>'
        '<w:rPrDefault><w:rPr><w:sz w:val="24"/><w:szCs w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>'
        '</w:styles>')
    write_package(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'rtl_sizes.docx'), parts)


if __name__ == '__main__':
    main()
