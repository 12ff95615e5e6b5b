"""What the scripts that re-make the fixtures of pages laid out as LibreOffice lays them out share
(standard library only, besides docx_fixture and office_fixture): a DOCX package of Letter pages in
Liberation Serif 12 pt without space after paragraphs, and LibreOffice's PDF words of a fixture."""
import os
import re

from docx_fixture import OD, RELS, W, first_parts, write_package
from office_fixture import LibreOffice, pdftotext

# The namespaces of a part's root element.
NS = f'xmlns:w="{W}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'


def styles(extra=''):
    """The styles part: the defaults and the Normal paragraph style, then the styles of extra."""
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
            '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/>'
            '<w:sz w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" '
            'w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
            '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
            f'{extra}</w:styles>')


def package(path, body, extra_parts=None, rels='', style_part=None):
    """Writes the package of a document of body content (its last section's properties included);
    extra_parts (name -> text) are parts of the kind their name says ("word/header2.xml": a
    header), which the document's relationships rels name after the styles' rId1; style_part is the
    styles part (styles() when None)."""
    parts = first_parts()
    overrides = ('<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
                 'officedocument.wordprocessingml.styles+xml"/>')
    for name in (extra_parts or {}):
        kind = re.sub(r'[0-9]*\.xml$', '', name.split('/')[-1])
        overrides += (f'<Override PartName="/{name}" ContentType="application/vnd.openxmlformats-'
                      f'officedocument.wordprocessingml.{kind}+xml"/>')
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace('</Types>', overrides + '</Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}styles" Target="styles.xml"/>{rels}</Relationships>')
    parts['word/styles.xml'] = style_part or styles()
    parts['word/document.xml'] = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {NS}>'
                                  f'<w:body>{body}</w:body></w:document>')
    parts.update(extra_parts or {})
    write_package(path, parts)


def write_pdf_words(source, words):
    """Writes the words of LibreOffice's PDF of the file source (pdftotext -bbox) to the file words:
    a "page N" line per page, then an "X0 Y0 X1 Y1 WORD" line per word of the page."""
    with LibreOffice('pdftotext') as lo:
        html = pdftotext(lo.convert(source, 'pdf'), '-bbox')
    out, page = [], 0
    for line in html.splitlines():
        line = line.strip()
        if line.startswith('<page '):
            page += 1
            out.append(f'page {page}')
        elif line.startswith('<word '):
            attrs = dict(re.findall(r'(\w+)="([^"]*)"', line[:line.index('>')]))
            word = line[line.index('>') + 1:line.rindex('</word>')]
            out.append(' '.join(f'{float(attrs[k]):.2f}' for k in ('xMin', 'yMin', 'xMax', 'yMax')) + ' ' + word)
    with open(words, 'w') as f:
        f.write('\n'.join(out) + '\n')


def as_doc(source, doc):
    """Writes LibreOffice's Word 97-2003 file of the file source as doc."""
    with LibreOffice() as lo:
        os.replace(lo.convert(source, 'doc'), doc)
