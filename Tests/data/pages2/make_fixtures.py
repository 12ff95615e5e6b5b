#!/usr/bin/python3
"""Re-makes the fixtures of Tests/KDN/layout/test_KDNPagesAsLibreOffice.cpp (run from any folder).
Letter pages with 1 in margins (a body 648 pt high), header and footer 0.5 in from the edges,
Liberation Serif 12 pt, no space after paragraphs; with --reference also the words of LibreOffice's
PDF of each (pdftotext -bbox), one "page N" line per page and "X0 Y0 X1 Y1 WORD" lines, as
<name>.words.

exact_rows.docx: "Opening", then a table of two columns and 60 rows "RowN ValueN", every row exactly
14.2 pt high (hRule exact, 284 twips) with single borders; every fifth row's second cell holds a
second paragraph "CutN" that does not fit in the row and is cut. The rows stand 14.2 pt apart, 44 on
page 1 below the opening paragraph (a row moves whole to the next page), the rest on page 2.

title_sections.docx: three sections that start on new pages, each of 60 paragraphs "SnPm" (a page
and a bit). The first names a default header and footer ("DefaultHead", "DefaultFoot") and first-page
ones ("FirstHead", "FirstFoot") and has a title page; the second names none and has none; the
third names the first's first-page ones again and has a title page. The second and third go on
with the first's default header and footer: FirstHead on pages 1 and 5, DefaultHead on the others,
as the footers.

bare_first_section.docx: two sections that start on new pages, of 60 paragraphs "SnPm" each; the
first names no header, the second (the last) a default one, "LaterHead": the first section's pages
show no header, the second's show LaterHead.

cover_section.docx: two sections that start on new pages, of 60 paragraphs "SnPm" each; the first
names a default header "RunHead" and a first-page one "CoverHead" and has a title page, the second
(the last) names none and has none: CoverHead on page 1, RunHead on every other page.

kept_table.docx: 40 paragraphs "FillN", then a caption "Caption" kept with the next paragraph, then
a table whose first row holds five paragraphs "CellN" in its first cell: the caption and the row
do not fit below the fillers; the row may go on over the page, so the caption stays on page 1 with the
row's first line.

kept_rows.docx: 42 paragraphs "FillN", then a caption "Caption" whose style keeps it with the next
paragraph, then a table whose first two rows (two lines each, "TopNa", "TopNb", "SideN") have all
their paragraphs kept with the next and so go with the row after them ("Low3"): the caption, the two
rows and that row's first line do not fit below the fillers, so they all go to page 2."""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import OD, RELS, W, first_parts, write_package  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
NS = f'xmlns:w="{W}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'

STYLES = (
    f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="{W}">'
    '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/>'
    '<w:sz w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" '
    'w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
    '<w:style w:type="paragraph" w:styleId="Kept"><w:name w:val="Kept"/><w:basedOn w:val="Normal"/>'
    '<w:pPr><w:keepNext/></w:pPr></w:style>'
    '</w:styles>')

PAGE = ('<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>')


def para(text, ppr=''):
    return f'<w:p>{f"<w:pPr>{ppr}</w:pPr>" if ppr else ""}<w:r><w:t>{text}</w:t></w:r></w:p>'


def cell(paras, width=3000):
    return f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/></w:tcPr>{"".join(paras)}</w:tc>'


def table(rows, borders=True):
    edge = ''.join(f'<w:{e} w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
                   for e in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
    return ('<w:tbl><w:tblPr><w:tblW w:w="6000" w:type="dxa"/>' +
            (f'<w:tblBorders>{edge}</w:tblBorders>' if borders else '') +
            '</w:tblPr><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>' + ''.join(rows) +
            '</w:tbl>')


def package(path, body, extra_parts=None, rels=''):
    parts = first_parts()
    overrides = ('<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
                 'officedocument.wordprocessingml.styles+xml"/>')
    for name in (extra_parts or {}):
        kind = 'header' if 'header' in name else 'footer'
        overrides += (f'<Override PartName="/{name}" ContentType="application/vnd.openxmlformats-'
                      f'officedocument.wordprocessingml.{kind}+xml"/>')
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace('</Types>', overrides + '</Types>')
    parts['word/_rels/document.xml.rels'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
        f'<Relationship Id="rId1" Type="{OD}styles" Target="styles.xml"/>{rels}</Relationships>')
    parts['word/styles.xml'] = STYLES
    parts['word/document.xml'] = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {NS}>'
                                  f'<w:body>{body}</w:body></w:document>')
    parts.update(extra_parts or {})
    write_package(path, parts)


def exact_rows():
    rows = []
    for n in range(1, 61):
        second = [para(f'Value{n}')] + ([para(f'Cut{n}')] if n % 5 == 0 else [])
        rows.append('<w:tr><w:trPr><w:trHeight w:val="284" w:hRule="exact"/></w:trPr>' +
                    cell([para(f'Row{n}')]) + cell(second) + '</w:tr>')
    body = para('Opening') + table(rows) + para('Closing') + f'<w:sectPr>{PAGE}</w:sectPr>'
    package(os.path.join(HERE, 'exact_rows.docx'), body)


def title_sections():
    def hdrftr(kind, text):
        tag = 'hdr' if kind == 'header' else 'ftr'
        return f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:{tag} {NS}>{para(text)}</w:{tag}>'

    parts = {'word/header1.xml': hdrftr('header', 'DefaultHead'), 'word/header2.xml': hdrftr('header', 'FirstHead'),
             'word/footer1.xml': hdrftr('footer', 'DefaultFoot'), 'word/footer2.xml': hdrftr('footer', 'FirstFoot')}
    rels = ''.join(f'<Relationship Id="rId{i + 2}" Type="{OD}{name.split("/")[1][:6]}" '
                   f'Target="{name.split("/")[1]}"/>' for i, name in enumerate(parts))
    refs = ('<w:headerReference w:type="default" r:id="rId2"/><w:headerReference w:type="first" r:id="rId3"/>'
            '<w:footerReference w:type="default" r:id="rId4"/><w:footerReference w:type="first" r:id="rId5"/>')
    body = ''
    # The third names the first-page ones again: LibreOffice does not carry a first-page header over
    # to a later section that leaves it out (the formats' rule would).
    again = '<w:headerReference w:type="first" r:id="rId3"/><w:footerReference w:type="first" r:id="rId5"/>'
    sections = [(refs, True), ('', False), (again, True)]
    for s, (ref, title) in enumerate(sections, 1):
        paras = [para(f'S{s}P{m}') for m in range(1, 61)]
        sect = f'<w:sectPr>{ref}<w:type w:val="nextPage"/>{PAGE}{"<w:titlePg/>" if title else ""}</w:sectPr>'
        if s < len(sections):
            paras[-1] = para(f'S{s}P60', sect)
            body += ''.join(paras)
        else:
            body += ''.join(paras) + sect
    package(os.path.join(HERE, 'title_sections.docx'), body, parts, rels)


def bare_first_section():
    parts = {'word/header1.xml': f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>'
                                 f'{para("LaterHead")}</w:hdr>'}
    rels = f'<Relationship Id="rId2" Type="{OD}header" Target="header1.xml"/>'
    paras = [para(f'S1P{m}') for m in range(1, 61)]
    paras[-1] = para('S1P60', f'<w:sectPr><w:type w:val="nextPage"/>{PAGE}</w:sectPr>')
    body = (''.join(paras) + ''.join(para(f'S2P{m}') for m in range(1, 61)) +
            f'<w:sectPr><w:headerReference w:type="default" r:id="rId2"/><w:type w:val="nextPage"/>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'bare_first_section.docx'), body, parts, rels)


def cover_section():
    parts = {'word/header1.xml': f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>'
                                 f'{para("RunHead")}</w:hdr>',
             'word/header2.xml': f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>'
                                 f'{para("CoverHead")}</w:hdr>'}
    rels = (f'<Relationship Id="rId2" Type="{OD}header" Target="header1.xml"/>'
            f'<Relationship Id="rId3" Type="{OD}header" Target="header2.xml"/>')
    refs = '<w:headerReference w:type="default" r:id="rId2"/><w:headerReference w:type="first" r:id="rId3"/>'
    paras = [para(f'S1P{m}') for m in range(1, 61)]
    paras[-1] = para('S1P60', f'<w:sectPr>{refs}<w:type w:val="nextPage"/>{PAGE}<w:titlePg/></w:sectPr>')
    body = (''.join(paras) + ''.join(para(f'S2P{m}') for m in range(1, 61)) +
            f'<w:sectPr><w:type w:val="nextPage"/>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'cover_section.docx'), body, parts, rels)


def kept_table():
    first = cell([para(f'Cell{n}') for n in range(1, 6)])
    rows = ['<w:tr>' + first + cell([para('Side')]) + '</w:tr>',
            '<w:tr>' + cell([para('Next')]) + cell([para('Row')]) + '</w:tr>']
    body = (''.join(para(f'Fill{n}') for n in range(1, 41)) + para('Caption', '<w:keepNext/>') + table(rows) +
            para('Closing') + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'kept_table.docx'), body)


def kept_rows():
    kept = '<w:keepNext/>'
    rows = ['<w:tr>' + cell([para(f'Top{n}a', kept), para(f'Top{n}b', kept)]) + cell([para(f'Side{n}', kept)]) +
            '</w:tr>' for n in (1, 2)]
    rows += ['<w:tr>' + cell([para(f'Low{n}')]) + cell([para(f'Right{n}')]) + '</w:tr>' for n in (3, 4, 5)]
    body = (''.join(para(f'Fill{n}') for n in range(1, 43)) + para('Caption', '<w:pStyle w:val="Kept"/>') +
            table(rows, borders=False) + para('Closing') + f'<w:sectPr>{PAGE}</w:sectPr>')
    package(os.path.join(HERE, 'kept_rows.docx'), body)


def reference(name):
    """LibreOffice's PDF of a fixture, its words read with pdftotext -bbox."""
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(['soffice', f'-env:UserInstallation=file://{tmp}/lo', '--headless', '--norestore',
                        '--convert-to', 'pdf', '--outdir', tmp, os.path.join(HERE, name)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        html = subprocess.run(['pdftotext', '-bbox', os.path.join(tmp, name.replace('.docx', '.pdf')), '-'],
                              check=True, capture_output=True, text=True).stdout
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
    with open(os.path.join(HERE, name.replace('.docx', '.words')), 'w') as f:
        f.write('\n'.join(out) + '\n')


def main():
    exact_rows()
    title_sections()
    kept_table()
    kept_rows()
    bare_first_section()
    cover_section()
    if '--reference' in sys.argv:
        for name in ('exact_rows.docx', 'title_sections.docx', 'kept_table.docx', 'kept_rows.docx',
                     'bare_first_section.docx', 'cover_section.docx'):
            reference(name)


if __name__ == '__main__':
    main()
