#!/usr/bin/env python3
"""Makes the DOCX files whose load and save cost must grow linearly with one count.

    make_growth.py KIND N OUT.docx

KIND: footnotes (N paragraphs, each with a footnote), links (N paragraphs, each with a link to
its own address, in the body; a header holding as many links of its own), pictures (N distinct
pictures, each in its own paragraph). Standard library only; the files are made, not committed.
"""
import struct
import sys
import zipfile
import zlib

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
RT = R + '/'
NS = (f'xmlns:w="{W}" xmlns:r="{R}" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"')


def png(seed):
    """A distinct 2x2 RGB picture."""
    raw = b''.join(b'\0' + bytes([(seed >> 16) & 255, (seed >> 8) & 255, seed & 255] * 2) for _ in range(2))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def rels(items):
    body = ''.join(f'<Relationship Id="{i}" Type="{RT}{t}" Target="{target}"{extra}/>'
                   for i, t, target, extra in items)
    return f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{body}</Relationships>'


def para(inner):
    return f'<w:p>{inner}</w:p>'


def run(text):
    return f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r>'


def make(kind, n, out):
    parts = {}
    doc_rels = [('rIdStyles', 'styles', 'styles.xml', '')]
    types = ['<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
             '<Default Extension="xml" ContentType="application/xml"/>',
             '<Default Extension="png" ContentType="image/png"/>',
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/>']
    body = []
    sect = ''
    if kind == 'footnotes':
        notes = ['<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>']
        for i in range(1, n + 1):
            body.append(para(run(f'Paragraph {i}') + f'<w:r><w:footnoteReference w:id="{i}"/></w:r>'))
            notes.append(f'<w:footnote w:id="{i}">' + para('<w:r><w:footnoteRef/></w:r>' + run(f' Note {i}')) +
                         '</w:footnote>')
        parts['word/footnotes.xml'] = f'<w:footnotes {NS}>' + ''.join(notes) + '</w:footnotes>'
        doc_rels.append(('rIdNotes', 'footnotes', 'footnotes.xml', ''))
    elif kind == 'links':
        head = []
        head_rels = []
        for i in range(1, n + 1):
            doc_rels.append((f'rIdL{i}', 'hyperlink', f'https://example.com/{i}', ' TargetMode="External"'))
            body.append(para(f'<w:hyperlink r:id="rIdL{i}">' + run(f'link {i}') + '</w:hyperlink>'))
            head_rels.append((f'rIdH{i}', 'hyperlink', f'https://example.com/h{i}', ' TargetMode="External"'))
            head.append(para(f'<w:hyperlink r:id="rIdH{i}">' + run(f'head {i}') + '</w:hyperlink>'))
        parts['word/header1.xml'] = f'<w:hdr {NS}>' + ''.join(head) + '</w:hdr>'
        parts['word/_rels/header1.xml.rels'] = rels(head_rels)
        doc_rels.append(('rIdHead', 'header', 'header1.xml', ''))
        sect = '<w:sectPr><w:headerReference w:type="default" r:id="rIdHead"/></w:sectPr>'
    elif kind == 'pictures':
        for i in range(1, n + 1):
            parts[f'word/media/p{i}.png'] = png(i * 7919)
            doc_rels.append((f'rIdP{i}', 'image', f'media/p{i}.png', ''))
            body.append(para(
                '<w:r><w:drawing><wp:inline><wp:extent cx="127000" cy="127000"/>'
                f'<wp:docPr id="{i}" name="P{i}"/><a:graphic><a:graphicData '
                'uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
                f'<pic:cNvPr id="{i}" name="p{i}.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>'
                f'<a:blip r:embed="rIdP{i}"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic>'
                '</wp:inline></w:drawing></w:r>'))
    else:
        raise SystemExit('unknown kind ' + kind)
    parts['word/document.xml'] = f'<w:document {NS}><w:body>' + ''.join(body) + sect + '</w:body></w:document>'
    parts['word/styles.xml'] = f'<w:styles {NS}/>'
    parts['word/_rels/document.xml.rels'] = rels(doc_rels)
    parts['_rels/.rels'] = rels([('rId1', 'officeDocument', 'word/document.xml', '')])
    parts['[Content_Types].xml'] = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
                                    ''.join(types) + '</Types>')
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name in ['[Content_Types].xml', '_rels/.rels'] + [k for k in parts if k not in
                                                              ('[Content_Types].xml', '_rels/.rels')]:
            data = parts[name]
            z.writestr(name, data if isinstance(data, bytes) else data.encode('utf-8'))


if __name__ == '__main__':
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    make(sys.argv[1], int(sys.argv[2]), sys.argv[3])
