#!/usr/bin/env python3
"""Re-makes the fixtures of the RTF tests of comments' fields and links and of tracked formatting
changes (Tests/KDN/formats/test_KDNRtfCommentsAndFormatChanges.cpp): small files, two of each kind.
Run from this folder: /usr/bin/python3 make_comments.py

comment_fields.rtf   an annotation on "Commented" holding "Dear ", a merge field Salutation with its
                     result, a bold word and a date field without a result; and one holding a page
comment_nested.rtf   field and an IF field whose instruction holds a merge field.
comment_links.rtf    an annotation holding a link to a page and a link to a bookmark of the
comment_links2.rtf   document; and one whose link's words are bold, over two paragraphs.
comment_fields.docx  the same as a package's comments: a complex field, a simple field, a bold
comment_links.docx   word; and a link by relationship, a link to a bookmark.
format_runs.rtf      runs whose formatting changed: one bold that was plain, one italic red that
                     was bold, by two authors at their times;
format_paras.rtf     and paragraphs: one centred that was left-aligned, one right-aligned and
                     indented that was centred.
format_runs.docx     the same as packages (w:rPrChange, w:pPrChange with the former look).
format_paras.docx
"""
import zipfile

HEAD = (r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman Times New Roman;}}"
        r"{\colortbl;\red255\green0\blue0;}")


def dttm(minute):
    """RTF's packed time of 2026-01-02 03:MINUTE (a Friday), as a signed 32-bit number."""
    value = minute | 3 << 6 | 2 << 11 | 1 << 16 | (2026 - 1900) << 20 | 5 << 29
    return value - (1 << 32) if value >= 1 << 31 else value


def annotation(ref, text, author="Ann", initials="A"):
    return (r"{\*\atrfstart %d}Commented%d{\*\atrfend %d}{\*\atnid %s}{\*\atnauthor %s}\chatn"
            r"{\*\annotation{\*\atnref %d}{\*\atndate %d}\pard\plain %s}"
            % (ref, ref, ref, initials, author, ref, dttm(4), text))


RTF = {
    "comment_fields.rtf": HEAD + r"\pard " + annotation(
        1, r"Dear {\field{\*\fldinst MERGEFIELD Salutation}{\fldrslt \u171 ?Salutation\u187 ?}}"
           r" {\b BoldWord} {\field{\*\fldinst DATE \\@ \"yyyy\"}}") + r" after\par}",
    "comment_nested.rtf": HEAD + r"\pard " + annotation(
        2, r"Page {\field{\*\fldinst PAGE}{\fldrslt 7}} then {\field{\*\fldinst IF "
           r"{\field{\*\fldinst MERGEFIELD Gender}{\fldrslt F}} = \"F\" \"Madam\" \"Sir\"}{\fldrslt Madam}} end",
        "Bob", "B") + r" after\par}",
    "comment_links.rtf": HEAD + r"\pard {\*\bkmkstart Target}Target{\*\bkmkend Target} " + annotation(
        3, r"See {\field{\*\fldinst HYPERLINK \"http://example.com/page\"}{\fldrslt PageLink}} and "
           r"{\field{\*\fldinst HYPERLINK \\l \"Target\"}{\fldrslt MarkLink}} too") + r"\par}",
    "comment_links2.rtf": HEAD + r"\pard " + annotation(
        4, r"First line\par {\field{\*\fldinst HYPERLINK \"http://example.org/x?a=1&b=2\"}"
           r"{\fldrslt {\b BoldLink} words}} end", "Cy", "C") + r"\par}",
    "format_runs.rtf": HEAD + r"{\*\revtbl {Unknown;}{Ann;}{Bob;}}" "\n"
        r"\pard\plain Before {\plain\b\crauth1\crdate%d{\*\oldcprops \plain }BoldNow}"
        r"{\plain  middle }{\plain\i\cf1\crauth2\crdate%d{\*\oldcprops \plain\b }ItalicRedNow}"
        r"\plain  after\par}" % (dttm(4), dttm(5)),
    "format_paras.rtf": HEAD + r"{\*\revtbl {Unknown;}{Ann;}{Bob;}}" "\n"
        r"\pard\plain\qc\prauth1\prdate%d{\*\oldpprops \pard\ql }CentredNow\par"
        r"\pard\plain\qr\li720\prauth2\prdate%d{\*\oldpprops \pard\qc }RightNow\par"
        r"\pard\plain Plain paragraph\par}" % (dttm(4), dttm(5)),
}

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def run(text, props=""):
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % ("<w:rPr>%s</w:rPr>" % props if props else "", text)


def package(name, body, comments=None, comment_rels=None):
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/>')
    if comments:
        types += ('<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-'
                  'officedocument.wordprocessingml.comments+xml"/>')
    types += "</Types>"
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" '
            'Target="word/document.xml"/></Relationships>' % REL)
    doc_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.'
                'openxmlformats.org/package/2006/relationships">')
    if comments:
        doc_rels += '<Relationship Id="rId9" Type="%s/comments" Target="comments.xml"/>' % REL
    doc_rels += "</Relationships>"
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/_rels/document.xml.rels", doc_rels)
        z.writestr("word/document.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s>'
                   "<w:body>%s</w:body></w:document>" % (NS, body))
        if comments:
            z.writestr("word/comments.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:comments %s>'
                       "%s</w:comments>" % (NS, comments))
        if comment_rels:
            z.writestr("word/_rels/comments.xml.rels", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                       '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s'
                       "</Relationships>" % comment_rels)


def commented(cid, words):
    return ('<w:commentRangeStart w:id="%d"/>%s<w:commentRangeEnd w:id="%d"/><w:r><w:commentReference w:id="%d"/>'
            "</w:r>" % (cid, run(words), cid, cid))


def comment(cid, paras):
    return ('<w:comment w:id="%d" w:author="Ann" w:date="2026-01-02T03:04:00Z" w:initials="A">%s</w:comment>'
            % (cid, "".join("<w:p>%s</w:p>" % p for p in paras)))


def fldchar(kind):
    return '<w:r><w:fldChar w:fldCharType="%s"/></w:r>' % kind


def main():
    for name, text in RTF.items():
        with open(name, "w", newline="\n") as f:
            # The raw strings above escape their quotes.
            f.write(text.replace('\\"', '"') + "\n")
    package("comment_fields.docx", "<w:p>%s</w:p>" % commented(0, "Commented0"),
            comment(0, [run("Dear ") + fldchar("begin") +
                        '<w:r><w:instrText xml:space="preserve"> MERGEFIELD Salutation </w:instrText></w:r>' +
                        fldchar("separate") + run("\u00abSalutation\u00bb") + fldchar("end") + run(" ") +
                        run("BoldWord", "<w:b/>"),
                        run("Total ") + '<w:fldSimple w:instr=" NUMPAGES ">' + run("3") + "</w:fldSimple>"]))
    package("comment_links.docx",
            '<w:p><w:bookmarkStart w:id="1" w:name="Target"/>%s<w:bookmarkEnd w:id="1"/>%s</w:p>'
            % (run("Target "), commented(0, "Commented0")),
            comment(0, [run("See ") + '<w:hyperlink r:id="rId4">' + run("PageLink") + "</w:hyperlink>" + run(" and ") +
                        '<w:hyperlink w:anchor="Target">' + run("MarkLink", "<w:i/>") + "</w:hyperlink>"]),
            '<Relationship Id="rId4" Type="%s/hyperlink" Target="http://example.com/page" TargetMode="External"/>'
            % REL)
    change = 'w:id="%d" w:author="%s" w:date="2026-01-02T03:0%d:00Z"'
    package("format_runs.docx",
            "<w:p>%s<w:r><w:rPr><w:b/><w:rPrChange %s><w:rPr/></w:rPrChange></w:rPr><w:t>BoldNow</w:t></w:r>%s"
            '<w:r><w:rPr><w:i/><w:color w:val="FF0000"/><w:rPrChange %s><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr>'
            "<w:t>ItalicRedNow</w:t></w:r>%s</w:p>"
            % (run("Before "), change % (1, "Ann", 4), run(" middle "), change % (2, "Bob", 5), run(" after")))
    package("format_paras.docx",
            '<w:p><w:pPr><w:jc w:val="center"/><w:pPrChange %s><w:pPr/></w:pPrChange></w:pPr>%s</w:p>'
            '<w:p><w:pPr><w:ind w:left="720"/><w:jc w:val="right"/><w:pPrChange %s><w:pPr><w:jc w:val="center"/>'
            "</w:pPr></w:pPrChange></w:pPr>%s</w:p><w:p>%s</w:p>"
            % (change % (1, "Ann", 4), run("CentredNow"), change % (2, "Bob", 5), run("RightNow"),
               run("Plain paragraph")))


if __name__ == "__main__":
    main()
