#!/usr/bin/env python3
"""Files that grow in one count, for the growth checks (Bench/growth_checks.py).

  growth_files.py KIND N OUT

writes OUT, a file holding N of what KIND names (N may be 0) and little else, so that the work of
reading, laying out and writing it grows with N alone. Standard library only; the DOCX packages
hold only the parts the count needs.
"""
import io
import struct
import sys
import zipfile
import zlib

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" ' \
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
DRAWING_NS = 'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" ' \
    'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" ' \
    'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
SECT = '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>' \
    '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>' \
    '</w:sectPr>'

PARTS = {
    # part: (relationship type, content type, root element)
    "footnotes.xml": ("footnotes", "footnotes", "footnotes"),
    "comments.xml": ("comments", "comments", "comments"),
    "styles.xml": ("styles", "styles", "styles"),
    "numbering.xml": ("numbering", "numbering", "numbering"),
    "header1.xml": ("header", "header", "hdr"),
}


def para(text, props=""):
    return '<w:p>%s<w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (
        "<w:pPr>%s</w:pPr>" % props if props else "", text)


def png(seed):
    """A distinct 2×2 picture: its colour is made of SEED."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rgb = bytes(((seed * 37) & 255, (seed >> 8) & 255, (seed * 11 + 5) & 255))
    raw = b"".join(b"\0" + rgb * 2 for _ in range(2))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def docx(body, parts=None, rels=None, media=None, ns=""):
    """A package of BODY (the body's content before its section) and PARTS ({name: inner XML})."""
    parts = parts or {}
    rels = list(rels or [])
    types = ['<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
             '<Default Extension="xml" ContentType="application/xml"/>',
             '<Default Extension="png" ContentType="image/png"/>',
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/>']
    for name in parts:
        kind, content, _ = PARTS[name]
        rid = "rPart%s" % name.split(".")[0]
        rels.append('<Relationship Id="%s" Type="%s%s" Target="%s"/>' % (rid, REL, kind, name))
        types.append('<Override PartName="/word/%s" ContentType="application/vnd.openxmlformats-officedocument.'
                     'wordprocessingml.%s+xml"/>' % (name, content))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">%s</Types>' %
                   "".join(types))
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="%sofficeDocument" Target="word/document.xml"/>'
                   '</Relationships>' % REL)
        z.writestr("word/document.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<w:document %s %s><w:body>%s%s</w:body></w:document>' % (W, ns, body, SECT if "<w:sectPr>" not in
                                                                             body[-400:] else ""))
        z.writestr("word/_rels/document.xml.rels", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s'
                   '</Relationships>' % "".join(rels))
        for name, inner in parts.items():
            root = PARTS[name][2]
            z.writestr("word/" + name, '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                       '<w:%s %s>%s</w:%s>' % (root, W, inner, root))
        for name, data in (media or {}).items():
            z.writestr("word/media/" + name, data)
    return out.getvalue()


def words(n):
    return " ".join("word%d" % (i % 1000) for i in range(n))


def k_paragraphs(n):
    return docx("".join(para("Paragraph %d holds a few words of text." % i) for i in range(n)))


def k_paragraphs_html(n):
    return ("<html><body>%s</body></html>" % "".join("<p>Paragraph %d holds a few words of text.</p>" % i
                                                      for i in range(n))).encode()


def k_paragraphs_rtf(n):
    return ("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 %s}" % "".join(
        "Paragraph %d holds a few words of text.\\par\n" % i for i in range(n))).encode()


def k_run_length(n):
    """One paragraph of one run of N words."""
    return docx(para(words(n)))


def run_chars(n, props=""):
    """One paragraph of one run of N characters: words of six letters, the last one Hebrew."""
    hebrew = "\u05E9\u05DC\u05D5\u05DD"
    latin = "".join(chr(ord("a") + i % 26) if i % 7 != 6 else " " for i in range(max(0, n - len(hebrew) - 1)))
    text = (latin + " " + hebrew)[-n:] if n else ""
    return docx('<w:p><w:r>%s<w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (
        "<w:rPr>%s</w:rPr>" % props if props else "", text))


def k_run_chars(n):
    """One run of N characters over some N / 3000 pages; a letter of a complex script at its end."""
    return run_chars(n)


def k_run_chars_cs(n):
    """The same run with complex-script bold and size of its own: whether the text is complex is asked."""
    return run_chars(n, '<w:bCs/><w:sz w:val="22"/><w:szCs w:val="28"/>')


def k_run_chars_cs_pages(n):
    """The same run set large (its complex-script values of their own), some 60 characters a page:
    the pages grow with N as fast as the run does, so a look at the whole run for each page painted
    costs the square of N."""
    return run_chars(n, '<w:bCs/><w:sz w:val="120"/><w:szCs w:val="128"/>')


def k_paragraph_runs(n):
    """One paragraph of N runs of a word each, every other one bold, all underlined."""
    runs = "".join('<w:r><w:rPr>%s<w:u w:val="single"/></w:rPr><w:t xml:space="preserve">word%d </w:t></w:r>' %
                   ("<w:b/>" if i % 2 else "", i % 1000) for i in range(n))
    return docx("<w:p>%s</w:p>" % runs)


def k_word_length(n):
    """One word of N characters."""
    return docx(para("".join(chr(ord("a") + i % 26) for i in range(n))))


def table(rows, cols):
    grid = "".join('<w:gridCol w:w="%d"/>' % max(1, 9000 // cols) for _ in range(cols))
    cell = '<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr>%s</w:tc>'
    body = "".join("<w:tr>%s</w:tr>" % "".join(cell % (max(1, 9000 // cols), para("r%dc%d" % (r, c)))
                                                 for c in range(cols)) for r in range(rows))
    return '<w:tbl><w:tblPr><w:tblW w:w="9000" w:type="dxa"/></w:tblPr><w:tblGrid>%s</w:tblGrid>%s</w:tbl>%s' % (
        grid, body, para(""))


def k_table_rows(n):
    """A table of N rows of 4 cells."""
    return docx(table(n, 4) if n else para(""))


def k_table_cells(n):
    """N cells in tables of one row each of 40 cells (a row no wider than a file may make it)."""
    body = "".join(table(1, 40) for _ in range(n // 40))
    return docx(body or para(""))


def k_notes(n):
    notes = '<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>' + \
        "".join('<w:footnote w:id="%d">%s</w:footnote>' % (i + 1, para("Note %d." % i)) for i in range(n))
    body = "".join('<w:p><w:r><w:t>Text %d</w:t></w:r><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'
                   '<w:footnoteReference w:id="%d"/></w:r></w:p>' % (i, i + 1) for i in range(n))
    return docx(body or para(""), {"footnotes.xml": notes})


def k_comments(n):
    comments = "".join('<w:comment w:id="%d" w:author="A%d" w:initials="A">%s</w:comment>' % (i, i % 7, para(
        "Comment %d." % i)) for i in range(n))
    body = "".join('<w:p><w:commentRangeStart w:id="%d"/><w:r><w:t>Text %d</w:t></w:r><w:commentRangeEnd w:id="%d"/>'
                   '<w:r><w:commentReference w:id="%d"/></w:r></w:p>' % (i, i, i, i) for i in range(n))
    return docx(body or para(""), {"comments.xml": comments})


def k_bookmarks(n):
    body = "".join('<w:p><w:bookmarkStart w:id="%d" w:name="mark%d"/><w:r><w:t>Text %d</w:t></w:r>'
                   '<w:bookmarkEnd w:id="%d"/></w:p>' % (i, i, i, i) for i in range(n))
    return docx(body or para(""))


def k_links(n):
    rels = ['<Relationship Id="rLink%d" Type="%shyperlink" Target="https://example.org/page%d" '
            'TargetMode="External"/>' % (i, REL, i) for i in range(n)]
    body = "".join('<w:p><w:hyperlink r:id="rLink%d"><w:r><w:t>Link %d</w:t></w:r></w:hyperlink></w:p>' % (i, i)
                   for i in range(n))
    return docx(body or para(""), rels=rels)


def k_pictures(n):
    """N distinct pictures, one a paragraph."""
    rels = ['<Relationship Id="rPic%d" Type="%simage" Target="media/p%d.png"/>' % (i, REL, i) for i in range(n)]
    pic = ('<w:p><w:r><w:drawing><wp:inline><wp:extent cx="91440" cy="91440"/><wp:docPr id="%d" name="P%d"/>'
           '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>'
           '<pic:nvPicPr><pic:cNvPr id="%d" name="p%d.png"/><pic:cNvPicPr/></pic:nvPicPr>'
           '<pic:blipFill><a:blip r:embed="rPic%d"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
           '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="91440" cy="91440"/></a:xfrm>'
           '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>'
           '</wp:inline></w:drawing></w:r></w:p>')
    body = "".join(pic % (i + 1, i, i + 1, i, i) for i in range(n))
    return docx(body or para(""), rels=rels, media={"p%d.png" % i: png(i) for i in range(n)}, ns=DRAWING_NS)


def k_sections(n):
    """N one-page sections, each a paragraph closed by its section's properties, under one header."""
    sect = '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" ' \
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>'
    body = "".join(para("Section %d." % i, sect) for i in range(n))
    last = '<w:sectPr><w:headerReference w:type="default" r:id="rPartheader1"/><w:pgSz w:w="12240" w:h="15840"/>' \
        '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" ' \
        'w:gutter="0"/></w:sectPr>'
    return docx(body + para("The last section.") + last, {"header1.xml": para("Running head")})


def k_revisions(n):
    """N paragraphs, each holding an insertion and a deletion."""
    body = "".join('<w:p><w:r><w:t xml:space="preserve">Text %d </w:t></w:r>'
                   '<w:ins w:id="%d" w:author="A%d" w:date="2024-01-01T00:00:00Z"><w:r><w:t>added</w:t></w:r></w:ins>'
                   '<w:del w:id="%d" w:author="A%d" w:date="2024-01-01T00:00:00Z"><w:r><w:delText>gone</w:delText>'
                   '</w:r></w:del></w:p>' % (i, 2 * i + 1, i % 5, 2 * i + 2, i % 5) for i in range(n))
    return docx(body or para(""))


def k_style_chains(n):
    """N paragraph styles in chains 8 deep, each used by a paragraph of its own."""
    styles = '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
    for i in range(n):
        base = "Normal" if i % 8 == 0 else "S%d" % (i - 1)
        styles += ('<w:style w:type="paragraph" w:styleId="S%d"><w:name w:val="Style %d"/><w:basedOn w:val="%s"/>'
                   '<w:pPr><w:ind w:left="%d"/></w:pPr><w:rPr><w:sz w:val="%d"/></w:rPr></w:style>' %
                   (i, i, base, (i % 8) * 20, 20 + i % 8))
    body = "".join(para("Styled %d." % i, '<w:pStyle w:val="S%d"/>' % i) for i in range(n))
    return docx(body or para(""), {"styles.xml": styles})


def k_list_items(n):
    levels = "".join('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%s"/>'
                     '<w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr></w:lvl>' %
                     (lv, ".".join("%%%d" % (k + 1) for k in range(lv + 1)), 720 * (lv + 1)) for lv in range(3))
    numbering = '<w:abstractNum w:abstractNumId="0">%s</w:abstractNum><w:num w:numId="1"><w:abstractNumId ' \
        'w:val="0"/></w:num>' % levels
    body = "".join(para("Item %d." % i, '<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="1"/></w:numPr>' % (i % 3))
                   for i in range(n))
    return docx(body or para(""), {"numbering.xml": numbering})


def k_tab_stops(n):
    """Paragraphs of 40 tab stops and 20 tabs, N stops in all: each stop is read, each tab set."""
    paras = n // 40
    stops = "".join('<w:tab w:val="left" w:pos="%d"/>' % (200 * (k + 1)) for k in range(40))
    run = "".join("<w:r><w:tab/></w:r><w:r><w:t>t%d</w:t></w:r>" % k for k in range(20))
    body = "".join("<w:p><w:pPr><w:tabs>%s</w:tabs></w:pPr>%s</w:p>" % (stops, run) for _ in range(paras))
    return docx(body or para(""))


def k_tab_stops_rtf(n):
    """One paragraph of N tab stops, each read."""
    stops = "".join("\\tx%d" % (10 * (k + 1)) for k in range(n))
    return ("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\pard%s a\\tab b\\par}" % stops).encode()


def k_field_pieces(n):
    """One field whose instruction comes in N pieces."""
    pieces = "".join('<w:r><w:instrText xml:space="preserve"> p%d</w:instrText></w:r>' % i for i in range(n))
    body = ('<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve">QUOTE'
            '</w:instrText></w:r>%s<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>shown</w:t></w:r>'
            '<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>' % pieces)
    return docx(body)


def font_names(first, n):
    """An RTF page naming N families no other file names (numbered from FIRST), in four styles each."""
    table = "".join("{\\f%d Growth Family %d;}" % (i + 1, first + i) for i in range(n))
    body = "".join("\\pard\\f%d plain \\b bold\\b0  \\i italic\\i0  \\b\\i both\\b0\\i0\\par\n" % (i + 1)
                   for i in range(n))
    return ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}%s}\n%s}" % (table, body)).encode()


KINDS = {name[2:].replace("_", "-"): f for name, f in globals().items() if name.startswith("k_")}


def main(argv):
    if len(argv) != 4 or argv[1] not in KINDS:
        print(__doc__ + "\nkinds: " + " ".join(sorted(KINDS)), file=sys.stderr)
        return 2
    with open(argv[3], "wb") as f:
        f.write(KINDS[argv[1]](int(argv[2])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
