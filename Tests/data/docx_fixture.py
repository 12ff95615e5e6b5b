"""What the scripts that re-make the small DOCX fixtures share (standard library only): the
namespaces, the two parts every package begins with, the document part around a body, the parts
the document refers to with their content types and relationships, a PNG of one colour, DrawingML
inline graphics and pictures, and the package writer (entries dated 2020-01-01 so that a file
re-made from the same parts has the same bytes). What the Word 97-2003 and ODT scripts share
besides (LibreOffice's conversions, the .doc's streams, the ODT package) is in office_fixture."""
import struct
import zipfile
import zlib

EMU = 12700
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
WP = 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing'
A = 'http://schemas.openxmlformats.org/drawingml/2006/main'
PIC = 'http://schemas.openxmlformats.org/drawingml/2006/picture'
C = 'http://schemas.openxmlformats.org/drawingml/2006/chart'
CX1 = 'http://schemas.microsoft.com/office/drawing/2015/9/8/chartex'
MC = 'http://schemas.openxmlformats.org/markup-compatibility/2006'
RELS = 'http://schemas.openxmlformats.org/package/2006/relationships'
OD = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
CT = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
# The namespaces Word 2010 and later declare on a document element, the 2010 and 2012 extensions
# marked ignorable (for document(..., xmlns=WORD_NAMESPACES)).
WORD_NAMESPACES = (
    ' xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"'
    ' xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'
    ' xmlns:o="urn:schemas-microsoft-com:office:office"'
    ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    ' xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"'
    ' xmlns:v="urn:schemas-microsoft-com:vml"'
    ' xmlns:wp14="http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"'
    ' xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"'
    ' xmlns:w10="urn:schemas-microsoft-com:office:word"'
    ' xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"'
    ' xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml"'
    ' xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"'
    ' xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"'
    ' mc:Ignorable="w14 w15 wp14"')
# The namespaces Word declares on the root element of a part it writes, in its order, with
# mc:Ignorable naming those a reader may skip (for f'<w:document {WORD_NS}>'); WORD_2016_NS as Word
# 2016 and later write them, with the comment ids' and symbol extensions' namespaces besides.
_WORD_DECLARED = (
    ('wpc', 'http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas'),
    ('mc', MC),
    ('o', 'urn:schemas-microsoft-com:office:office'),
    ('r', R),
    ('m', 'http://schemas.openxmlformats.org/officeDocument/2006/math'),
    ('v', 'urn:schemas-microsoft-com:vml'),
    ('wp14', 'http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing'),
    ('wp', WP),
    ('w10', 'urn:schemas-microsoft-com:office:word'),
    ('w', W),
    ('w14', 'http://schemas.microsoft.com/office/word/2010/wordml'),
    ('w15', 'http://schemas.microsoft.com/office/word/2012/wordml'),
    ('w16cid', 'http://schemas.microsoft.com/office/word/2016/wordml/cid'),
    ('w16se', 'http://schemas.microsoft.com/office/word/2015/wordml/symex'),
    ('wpg', 'http://schemas.microsoft.com/office/word/2010/wordprocessingGroup'),
    ('wpi', 'http://schemas.microsoft.com/office/word/2010/wordprocessingInk'),
    ('wne', 'http://schemas.microsoft.com/office/word/2006/wordml'),
    ('wps', 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape'))


def _word_declarations(newer):
    skipped = ('w16cid', 'w16se') if not newer else ()
    ignorable = 'w14 w15 w16se w16cid wp14' if newer else 'w14 w15 wp14'
    return ''.join(f'xmlns:{prefix}="{uri}" ' for prefix, uri in _WORD_DECLARED if prefix not in skipped) + \
        f'mc:Ignorable="{ignorable}"'


WORD_NS = _word_declarations(newer=False)
WORD_2016_NS = _word_declarations(newer=True)
# A Letter page with one-inch margins, headers and footers half an inch from its edges.
PAGE = ('<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
        'w:header="720" w:footer="720" w:gutter="0"/>')


def png(width, height, rgb):
    raw = b''.join(b'\x00' + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def inline(pt_w, pt_h, doc_id, uri, graphic, declare_a=False):
    """An inline drawing; declare_a puts the DrawingML namespace on a:graphic instead of leaving it
    to the document element."""
    a = f' xmlns:a="{A}"' if declare_a else ''
    return (f'<w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
            f'<wp:extent cx="{pt_w * EMU}" cy="{pt_h * EMU}"/><wp:docPr id="{doc_id}" name="Graphic {doc_id}"/>'
            f'<a:graphic{a}><a:graphicData uri="{uri}">{graphic}</a:graphicData></a:graphic>'
            '</wp:inline></w:drawing>')


def picture(pt_w, pt_h, doc_id, rid, declare_a=False):
    return inline(pt_w, pt_h, doc_id, PIC,
                  f'<pic:pic xmlns:pic="{PIC}"><pic:nvPicPr><pic:cNvPr id="0" name="fallback.png"/><pic:cNvPicPr/>'
                  f'</pic:nvPicPr><pic:blipFill><a:blip r:embed="{rid}"/><a:stretch><a:fillRect/></a:stretch>'
                  f'</pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{pt_w * EMU}" cy="{pt_h * EMU}"/>'
                  '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>', declare_a)


def first_parts():
    """The content types (relationships, XML, the main document) and the package's relationship to
    word/document.xml: the parts a package's other parts follow."""
    return {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            'wordprocessingml.document.main+xml"/></Types>',
        '_rels/.rels':
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{RELS}">'
            f'<Relationship Id="rId1" Type="{OD}officeDocument" Target="word/document.xml"/></Relationships>',
    }


def borders(sides=('top', 'left', 'bottom', 'right', 'insideH', 'insideV')):
    """A table's borders: single black lines of half a point on the sides named."""
    return ('<w:tblBorders>' + ''.join(f'<w:{s} w:val="single" w:sz="4" w:space="0" w:color="000000"/>' for s in sides)
            + '</w:tblBorders>')


def document(body, sect=f'<w:sectPr>{PAGE}</w:sectPr>', xmlns=''):
    """The document part: the body, then the last section's properties; xmlns declares more
    namespaces on the document element (' xmlns:r="..."')."""
    return f'{XML}<w:document xmlns:w="{W}"{xmlns}><w:body>{body}{sect}</w:body></w:document>'


def relationships(rels):
    """A relationships part of (id, type, target); a type without a scheme is one of OD's."""
    return (f'{XML}<Relationships xmlns="{RELS}">'
            + ''.join(f'<Relationship Id="{rid}" Type="{kind if "://" in kind else OD + kind}" Target="{target}"/>'
                      for rid, kind, target in rels) + '</Relationships>')


def add_parts(parts, added):
    """Adds the parts below word/ that the document part refers to, each (relationship id,
    relationship type, name below word/, content type, text or bytes): a relationship type without
    a scheme is one of OD's, a content type without "/" one of CT's ("styles": CT + "styles+xml"),
    None where a Default of the content types covers it. The document's relationships list them in
    that order."""
    types = ''.join(f'<Override PartName="/word/{name}" ContentType="{ct if "/" in ct else CT + ct + "+xml"}"/>'
                    for _, _, name, ct, _ in added if ct)
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace('</Types>', types + '</Types>')
    parts['word/_rels/document.xml.rels'] = relationships((rid, kind, name) for rid, kind, name, _, _ in added)
    for _, _, name, _, data in added:
        parts['word/' + name] = data
    return parts


def add_core_properties(parts, **values):
    """Adds the package's core properties (docProps/core.xml) holding the values given by their
    elements' names, in that order (title, subject, creator, keywords, category ...), with its
    content type and the package's relationship to it."""
    cp = ('keywords', 'category', 'lastModifiedBy', 'revision', 'contentStatus')
    body = ''.join(f'<{"cp" if k in cp else "dc"}:{k}>{v}</{"cp" if k in cp else "dc"}:{k}>' for k, v in values.items())
    parts['docProps/core.xml'] = (
        f'{XML}<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
        f'xmlns:dc="http://purl.org/dc/elements/1.1/">{body}</cp:coreProperties>')
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace('</Types>', (
        '<Override PartName="/docProps/core.xml" '
        'ContentType="application/vnd.openxmlformats-package.core-properties+xml"/></Types>'))
    parts['_rels/.rels'] = parts['_rels/.rels'].replace('</Relationships>', (
        '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/'
        'core-properties" Target="docProps/core.xml"/></Relationships>'))
    return parts


def write_package(path, parts):
    """Writes the parts (name -> text or bytes), deflated, in their order."""
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
