#!/usr/bin/env python3
"""Makes the fixtures of Tests/KDN/layout/test_KDNParagraphsFromFiles.cpp (run from this folder).

Letter pages with 1 inch margins, one-line paragraphs of a style "Spaced" with 24 points before and
after them.
own-spacing.docx: the document begins with a paragraph of "Unspaced", a style based on "Spaced"
that sets both spaces back to 0; then paragraphs of "Spaced" that give their own space before,
after or both as 0, beside paragraphs that keep their style's.
inherited-spacing.docx: the document's defaults give 6 points before and 8 after; the document
begins with a paragraph of "Inheriting", a style based on "Spaced" that sets no spacing of its own
(so it has the 24 points of "Spaced"), then more of them and of "Spaced".

The fixtures of automatic spacing of Tests/KDN/layout/test_KDNPagesAsLibreOffice.cpp, Liberation
Serif 12 pt, with --reference also the words of LibreOffice's PDF of each as <name>-<extension>.words
(letter_fixture's write_pdf_words): "Alpha"; "Bravo" with automatic spacing before that says 24 pt
besides; "Charlie" with automatic spacing after that says 0 pt besides; "Delta". auto-web.docx and
auto-web.rtf keep the spacing of web pages (the package's settings do not turn it off, the RTF file
says \htmautsp), which makes automatic spacing 14 pt; auto-plain.docx and auto-plain.rtf turn it
off (w:doNotUseHTMLParagraphAutoSpacing, no \htmautsp), which makes it 5 pt.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import OD, PAGE, RELS, W, first_parts, write_package  # noqa: E402
import letter_fixture  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

ZERO = '<w:spacing w:before="0" w:after="0"/>'
SPACED = ("Spaced", "Normal", '<w:spacing w:before="480" w:after="480"/>')


def spacing_docx(path, defaults, styles, paras):
    """defaults: the w:spacing of the document's defaults; styles: (id, based on, spacing) each;
    paras: (style, own spacing or None, word) each."""
    xml = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
           '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" '
           'w:hAnsi="Liberation Serif"/><w:sz w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>'
           f'{defaults}</w:pPr></w:pPrDefault></w:docDefaults>'
           '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>')
    for name, based, spacing in styles:
        xml += (f'<w:style w:type="paragraph" w:styleId="{name}"><w:name w:val="{name}"/>'
                f'<w:basedOn w:val="{based}"/><w:pPr>{spacing}</w:pPr></w:style>')
    xml += '</w:styles>'
    body = ""
    for style, own, word in paras:
        body += f'<w:p><w:pPr><w:pStyle w:val="{style}"/>{own or ""}</w:pPr><w:r><w:t>{word}</w:t></w:r></w:p>'
    parts = first_parts()
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        '</Types>', '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.wordprocessingml.styles+xml"/></Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}styles" Target="styles.xml"/></Relationships>')
    parts['word/styles.xml'] = xml
    parts['word/document.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}'
        '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')
    write_package(path, parts)


spacing_docx("own-spacing.docx", '<w:spacing w:after="0" w:line="240" w:lineRule="auto"/>',
             (SPACED, ("Unspaced", "Spaced", ZERO)),
             (("Unspaced", None, "Alpha"), ("Spaced", ZERO, "Bravo"), ("Spaced", None, "Charlie"),
              ("Spaced", ZERO, "Delta"), ("Spaced", ZERO, "Echo"), ("Unspaced", None, "Foxtrot"),
              ("Spaced", '<w:spacing w:before="0"/>', "Golf"), ("Spaced", '<w:spacing w:after="0"/>', "Hotel"),
              ("Spaced", None, "India")))
spacing_docx("inherited-spacing.docx", '<w:spacing w:before="120" w:after="160" w:line="240" w:lineRule="auto"/>',
             (SPACED, ("Inheriting", "Spaced", "")),
             (("Inheriting", None, "Alpha"), ("Inheriting", None, "Bravo"), ("Spaced", ZERO, "Charlie"),
              ("Inheriting", None, "Delta"), ("Spaced", None, "Echo")))


def auto_spacing():
    for web in (True, False):
        name = os.path.join(HERE, 'auto-web' if web else 'auto-plain')
        compat = '' if web else '<w:doNotUseHTMLParagraphAutoSpacing/>'
        settings = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:settings xmlns:w="{W}">'
                    f'<w:compat>{compat}</w:compat></w:settings>')

        def para(word, spacing=''):
            return f'<w:p>{f"<w:pPr>{spacing}</w:pPr>" if spacing else ""}<w:r><w:t>{word}</w:t></w:r></w:p>'
        body = (para('Alpha') + para('Bravo', '<w:spacing w:before="480" w:beforeAutospacing="1"/>') +
                para('Charlie', '<w:spacing w:after="0" w:afterAutospacing="1"/>') + para('Delta') +
                f'<w:sectPr>{PAGE}</w:sectPr>')
        letter_fixture.package(name + '.docx', body, {'word/settings.xml': settings},
                               f'<Relationship Id="rId2" Type="{OD}settings" Target="settings.xml"/>')

        def rtf_para(word, props=''):
            return f'\\pard\\plain \\ltrpar\\ql\\widctlpar{props}\\f0\\fs24 {word}\\par\n'
        with open(name + '.rtf', 'w') as f:
            f.write('{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033'
                    '{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2 Liberation Serif;}}\n'
                    '\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440'
                    + ('\\htmautsp' if web else '') + '\\sectd\n' + rtf_para('Alpha') +
                    rtf_para('Bravo', '\\sb480\\sbauto1') + rtf_para('Charlie', '\\sa0\\saauto1') +
                    rtf_para('Delta') + '}\n')
        if '--reference' in sys.argv:
            for ext in ('docx', 'rtf'):
                letter_fixture.write_pdf_words(f'{name}.{ext}', f'{name}-{ext}.words')


auto_spacing()
