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
W_EXT = 'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" ' \
    'xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml"'
DRAWING_NS = 'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" ' \
    'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" ' \
    'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
SECT = '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>' \
    '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>' \
    '</w:sectPr>'

PARTS = {
    # part: (relationship type, content type, root element); a relationship type or content type of
    # a whole address stands as it is.
    "footnotes.xml": ("footnotes", "footnotes", "footnotes"),
    "endnotes.xml": ("endnotes", "endnotes", "endnotes"),
    "commentsExtended.xml": ("http://schemas.microsoft.com/office/2011/relationships/commentsExtended",
                             "commentsExtended", "w15:commentsEx"),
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


def part_of(name):
    """PARTS' entry of a part; headerN.xml and footerN.xml are headers and footers."""
    for kind in ("header", "footer"):
        if name.startswith(kind) and name not in PARTS:
            return kind, kind, "hdr" if kind == "header" else "ftr"
    return PARTS[name]


def docx(body, parts=None, rels=None, media=None, ns="", extra_types=None):
    """A package of BODY (the body's content before its section) and PARTS ({name: inner XML})."""
    parts = parts or {}
    rels = list(rels or [])
    types = ['<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
             '<Default Extension="xml" ContentType="application/xml"/>',
             '<Default Extension="png" ContentType="image/png"/>',
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/>']
    for name in parts:
        kind, content, _ = part_of(name)
        rid = "rPart%s" % name.split(".")[0]
        rels.append('<Relationship Id="%s" Type="%s" Target="%s"/>' % (rid, kind if ":" in kind else REL + kind, name))
        types.append('<Override PartName="/word/%s" ContentType="application/vnd.openxmlformats-officedocument.'
                     'wordprocessingml.%s+xml"/>' % (name, content))
    types += extra_types or []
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
            root = part_of(name)[2]
            root = root if ":" in root else "w:" + root
            z.writestr("word/" + name, '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                       '<%s %s %s>%s</%s>' % (root, W, W_EXT, inner, root))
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


def k_script_runs(n):
    """One paragraph of N runs in three scripts in turn (Latin, Chinese, Hebrew), each naming its
    own East-Asian and complex-script faces: each run's face is chosen by the script its text holds.
    One run of each script stands before them at every size, so that the faces' fonts are loaded
    (and embedded) in the work taken off as well."""
    fonts = '<w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:eastAsia="WenQuanYi Zen Hei" ' \
        'w:cs="DejaVu Sans"/>'
    props = (fonts, fonts + '<w:sz w:val="22"/>', fonts + '<w:bCs/><w:szCs w:val="26"/>')
    texts = ("word%d ", "\u4E2D\u6587\u5B57%d\u3002", "\u05E9\u05DC\u05D5\u05DD %d ")
    runs = "".join('<w:r><w:rPr>%s</w:rPr><w:t xml:space="preserve">%s</w:t></w:r>' % (
        props[i % 3], texts[i % 3] % (i % 1000)) for i in range(-3, n))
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


def k_links_dense(n):
    """N links, 20 a paragraph: the work a link takes, without a paragraph's each."""
    rels = ['<Relationship Id="rLink%d" Type="%shyperlink" Target="https://example.org/page%d" '
            'TargetMode="External"/>' % (i, REL, i) for i in range(n)]
    links = ['<w:hyperlink r:id="rLink%d"><w:r><w:t xml:space="preserve">L%d </w:t></w:r></w:hyperlink>' % (i, i)
             for i in range(n)]
    body = "".join("<w:p>%s</w:p>" % "".join(links[k:k + 20]) for k in range(0, n, 20))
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


def k_list_instances(n):
    """N list instances of one list definition, each naming it again, a paragraph in each."""
    level = ('<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/>'
             '<w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>')
    numbering = '<w:abstractNum w:abstractNumId="0">%s</w:abstractNum>' % level + "".join(
        '<w:num w:numId="%d"><w:abstractNumId w:val="0"/></w:num>' % (i + 1) for i in range(n))
    body = "".join(para("Item %d." % i, '<w:numPr><w:ilvl w:val="0"/><w:numId w:val="%d"/></w:numPr>' % (i + 1))
                   for i in range(n))
    return docx(body or para(""), {"numbering.xml": numbering})


def k_tab_stops_rtf(n):
    """One paragraph of N tab stops, each read."""
    stops = "".join("\\tx%d" % (10 * (k + 1)) for k in range(n))
    return ("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\pard%s a\\tab b\\par}" % stops).encode()


def k_page_breaks_rtf(n):
    """One paragraph that begins with N page breaks: each page it begins is laid out."""
    return ("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\pard\\sb240 %s a\\par}" % ("\\page " * n)).encode()


def k_field_pieces(n):
    """One field whose instruction comes in N pieces."""
    pieces = "".join('<w:r><w:instrText xml:space="preserve"> p%d</w:instrText></w:r>' % i for i in range(n))
    body = ('<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve">QUOTE'
            '</w:instrText></w:r>%s<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>shown</w:t></w:r>'
            '<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>' % pieces)
    return docx(body)


def k_content_types(n):
    """One paragraph in a package whose content types list N overrides besides its own parts."""
    extra = ['<Override PartName="/word/extra%d.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.extra%d+xml"/>' % (i, i) for i in range(n)]
    return docx(para("One line."), extra_types=extra)


def k_section_parts(n):
    """N one-page sections, each with a header and a footer part of its own."""
    parts, rels, body = {}, [], []
    for i in range(n):
        for kind in ("header", "footer"):
            parts["%s%d.xml" % (kind, i + 1)] = para("%s %d" % (kind, i))
        body.append(para("Section %d." % i, '<w:sectPr><w:headerReference w:type="default" r:id="rPartheader%d"/>'
                         '<w:footerReference w:type="default" r:id="rPartfooter%d"/><w:pgSz w:w="12240" w:h="15840"/>'
                         '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" '
                         'w:footer="720" w:gutter="0"/></w:sectPr>' % (i + 1, i + 1)))
    return docx("".join(body) + para("The last section."), parts)


def k_section_page_numbers(n):
    """N one-page sections, each naming one footer showing the page's number (a PAGE field), every
    other section numbered in roman from 1 again."""
    sect = '<w:sectPr>%s<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" ' \
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>%s</w:sectPr>'
    ref = '<w:footerReference w:type="default" r:id="rPartfooter1"/>'
    body = "".join(para("Section %d." % i, sect % (ref, '<w:pgNumType w:fmt="lowerRoman" w:start="1"/>' if i % 2
                                                    else "")) for i in range(n))
    footer = '<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>' \
        '<w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/>' \
        '</w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>'
    return docx(body + para("The last section.") + sect % (ref, ""), {"footer1.xml": footer})


def k_comment_replies(n):
    """N comments in one thread, each answering the one before it (a 2012 extension's part)."""
    comments = "".join('<w:comment w:id="%d" w:author="A%d" w:initials="A"><w:p w14:paraId="%08X" '
                       'w14:textId="77777777"><w:r><w:t>Comment %d.</w:t></w:r></w:p></w:comment>' %
                       (i, i % 7, 0x10000001 + i, i) for i in range(n))
    ex = "".join('<w15:commentEx w15:paraId="%08X"%s w15:done="0"/>' % (
        0x10000001 + i, ' w15:paraIdParent="%08X"' % (0x10000000 + i) if i else "") for i in range(n))
    body = "".join('<w:p><w:commentRangeStart w:id="%d"/><w:r><w:t>Text %d</w:t></w:r><w:commentRangeEnd w:id="%d"/>'
                   '<w:r><w:commentReference w:id="%d"/></w:r></w:p>' % (i, i, i, i) for i in range(n))
    return docx(body or para(""), {"comments.xml": comments, "commentsExtended.xml": ex})


def k_endnotes(n):
    notes = '<w:endnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:endnote>' + \
        "".join('<w:endnote w:id="%d">%s</w:endnote>' % (i + 1, para("Note %d." % i)) for i in range(n))
    body = "".join('<w:p><w:r><w:t>Text %d</w:t></w:r><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'
                   '<w:endnoteReference w:id="%d"/></w:r></w:p>' % (i, i + 1) for i in range(n))
    return docx(body or para(""), {"endnotes.xml": notes})


TEXT_BOX_NS = DRAWING_NS + ' xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"'


def k_text_boxes(n):
    """N paragraphs, each holding a text box of a paragraph, in line."""
    box = ('<w:p><w:r><w:t xml:space="preserve">Before %d </w:t></w:r><w:r><w:drawing><wp:inline distT="0" distB="0" '
           'distL="0" distR="0"><wp:extent cx="914400" cy="274320"/><wp:docPr id="%d" name="Box %d"/>'
           '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
           '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="274320"/>'
           '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx><w:txbxContent>%s'
           '</w:txbxContent></wps:txbx><wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" '
           'rIns="91440" bIns="45720" anchor="t"/></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing>'
           '</w:r></w:p>')
    return docx("".join(box % (i, i + 1, i, para("Box %d." % i)) for i in range(n)) or para(""), ns=TEXT_BOX_NS)


def k_content_controls(n):
    """N content controls around a paragraph each, every other one holding one in its text too."""
    block = ('<w:sdt><w:sdtPr><w:alias w:val="Control %d"/><w:tag w:val="t%d"/><w:id w:val="%d"/></w:sdtPr>'
             '<w:sdtContent><w:p>%s<w:r><w:t xml:space="preserve">Control %d </w:t></w:r></w:p></w:sdtContent></w:sdt>')
    inline = ('<w:sdt><w:sdtPr><w:id w:val="%d"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>inner</w:t></w:r>'
              '</w:sdtContent></w:sdt>')
    return docx("".join(block % (i, i, 1000 + i, inline % (500000 + i) if i % 2 else "", i) for i in range(n)) or
                para(""))


MATH_NS = 'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"'


def k_equations(n):
    """N paragraphs, each holding an equation (a fraction and a power)."""
    eq = ('<w:p><w:r><w:t xml:space="preserve">Eq %d </w:t></w:r><m:oMath><m:f><m:num><m:r><m:t>a%d</m:t></m:r>'
          '</m:num><m:den><m:r><m:t>b</m:t></m:r></m:den></m:f><m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sup>'
          '<m:r><m:t>2</m:t></m:r></m:sup></m:sSup></m:oMath></w:p>')
    return docx("".join(eq % (i, i) for i in range(n)) or para(""), ns=MATH_NS)


def k_kept_items(n):
    """A table of N rows whose rows and cells hold properties the model does not hold (kept as
    read for a save)."""
    rows = "".join('<w:tr><w:trPr><w:cantSplit/><w:hidden w:val="0"/></w:trPr><w:tc><w:tcPr><w:tcW w:w="4500" '
                   'w:type="dxa"/><w:noWrap/><w:tcFitText/><w:hideMark/></w:tcPr>%s</w:tc><w:tc><w:tcPr><w:tcW '
                   'w:w="4500" w:type="dxa"/><w:textDirection w:val="btLr"/></w:tcPr>%s</w:tc></w:tr>' %
                   (para("k%d" % i), para("v%d" % i)) for i in range(n))
    return docx('<w:tbl><w:tblPr><w:tblW w:w="9000" w:type="dxa"/><w:tblLayout w:type="fixed"/>'
                '<w:tblOverlap w:val="never"/></w:tblPr><w:tblGrid><w:gridCol w:w="4500"/><w:gridCol w:w="4500"/>'
                '</w:tblGrid>%s</w:tbl>%s' % (rows, para("")) if n else para(""))


def k_tab_stops_one(n):
    """One paragraph of N tab stops and 20 tabs: each stop is read, each tab set."""
    stops = "".join('<w:tab w:val="left" w:pos="%d"/>' % (5 * (k + 1)) for k in range(n))
    run = "".join("<w:r><w:tab/></w:r><w:r><w:t>t%d</w:t></w:r>" % k for k in range(20))
    return docx("<w:p><w:pPr><w:tabs>%s</w:tabs></w:pPr>%s</w:p>" % (stops, run))


def k_table_rows_html(n):
    """An HTML table of N rows of 4 cells."""
    rows = "".join("<tr>%s</tr>" % "".join("<td>r%dc%d</td>" % (r, c) for c in range(4)) for r in range(n))
    return ("<html><body><table border=\"1\">%s</table><p>end</p></body></html>" % rows).encode()


def k_table_rows_rtf(n):
    """An RTF table of N rows of 4 cells."""
    row = "\\trowd\\trgaph108" + "".join("\\cellx%d" % (2000 * (c + 1)) for c in range(4))
    rows = "".join(row + "".join("\\pard\\intbl r%dc%d\\cell " % (r, c) for c in range(4)) + "\\row\n"
                   for r in range(n))
    return ("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 %s\\pard end\\par}" % rows).encode()


ODT_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
          'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
          'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
          'xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3"')


def odt(body, auto="", master=""):
    """An ODT package of BODY (office:text's content), its automatic styles and master pages."""
    manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:'
                'opendocument:xmlns:manifest:1.0" manifest:version="1.3"><manifest:file-entry manifest:full-path="/" '
                'manifest:media-type="application/vnd.oasis.opendocument.text"/><manifest:file-entry '
                'manifest:full-path="content.xml" manifest:media-type="text/xml"/><manifest:file-entry '
                'manifest:full-path="styles.xml" manifest:media-type="text/xml"/></manifest:manifest>')
    styles = ('<?xml version="1.0" encoding="UTF-8"?><office:document-styles %s><office:automatic-styles>'
              '<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="8.5in" '
              'fo:page-height="11in" fo:margin-top="1in" fo:margin-bottom="1in" fo:margin-left="1in" '
              'fo:margin-right="1in"/></style:page-layout></office:automatic-styles><office:master-styles>'
              '<style:master-page style:name="Standard" style:page-layout-name="pm1"/>%s</office:master-styles>'
              '</office:document-styles>' % (ODT_NS, master))
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s><office:automatic-styles>%s'
               '</office:automatic-styles><office:body><office:text>%s</office:text></office:body>'
               '</office:document-content>' % (ODT_NS, auto, body or "<text:p/>"))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        for name, data in (("content.xml", content), ("styles.xml", styles), ("META-INF/manifest.xml", manifest)):
            z.writestr(name, data, zipfile.ZIP_DEFLATED)
    return out.getvalue()


def k_paragraphs_odt(n):
    return odt("".join("<text:p>Paragraph %d holds a few words of text.</text:p>" % i for i in range(n)))


def k_paragraph_runs_odt(n):
    """One paragraph of N spans of a word each, every other one bold."""
    auto = '<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/>' \
        '</style:style>'
    spans = "".join('<text:span%s>word%d </text:span>' % (' text:style-name="T1"' if i % 2 else "", i % 1000)
                    for i in range(n))
    return odt("<text:p>%s</text:p>" % spans, auto)


def k_table_rows_odt(n):
    """A table of N rows of 4 cells."""
    rows = "".join("<table:table-row>%s</table:table-row>" % "".join(
        '<table:table-cell office:value-type="string"><text:p>r%dc%d</text:p></table:table-cell>' % (r, c)
        for c in range(4)) for r in range(n))
    return odt('<table:table table:name="T"><table:table-column table:number-columns-repeated="4"/>%s</table:table>'
               '<text:p>end</text:p>' % rows if n else "")


def k_sections_odt(n):
    """N page-sized sections: paragraphs each starting a page of a master page of its own kind (two
    master pages taken in turn), as a page style change starts a section."""
    master = '<style:master-page style:name="Other" style:page-layout-name="pm1"/>'
    auto = "".join('<style:style style:name="P%d" style:family="paragraph" style:master-page-name="%s"/>' % (
        k, name) for k, name in ((0, "Standard"), (1, "Other")))
    return odt("".join('<text:p text:style-name="P%d">Section %d.</text:p>' % (i % 2, i) for i in range(n)), auto,
               master)


def k_notes_odt(n):
    """N paragraphs, each holding a footnote."""
    return odt("".join('<text:p>Text %d<text:note text:id="ftn%d" text:note-class="footnote"><text:note-citation>'
                       '%d</text:note-citation><text:note-body><text:p>Note %d.</text:p></text:note-body></text:note>'
                       '</text:p>' % (i, i, i + 1, i) for i in range(n)))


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


# Word 97-2003 files, written by the tests' own writer (Tests/support/word97.py): the same counts
# as the package formats', each through the DOC reader.
import os  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "Tests", "support"))
import word97  # noqa: E402


def doc_kind(kind):
    """N of what word97.py's KIND names, as a .doc: paragraphs, runs of one paragraph, rows of a
    table of 4 cells, one-page sections, footnotes or endnotes each in a paragraph of its own."""
    return lambda n: word97.KINDS[kind](n).bytes()


KINDS.update({kind + "-doc": doc_kind(kind) for kind in ("paragraphs", "runs", "table-rows", "sections",
                                                          "footnotes", "endnotes")})


if __name__ == "__main__":
    sys.exit(main(sys.argv))
