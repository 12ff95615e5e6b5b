#!/usr/bin/python3
"""Writes counts.tsv: structure counts of each corpus DOCX as python3-docx and xml.etree see them.

Run as: /usr/bin/python3 Tests/data/docx-structure/make_counts.py ../shared/corpus/docx > counts.tsv
Columns: file, paragraphs and tables of the body's top level, rows and cells of those tables,
pictures of the body, footnotes (normal notes with id > 0), comments, bookmarks (distinct names
in the body), hyperlinks (w:hyperlink elements of the body with text).
Block, row and cell content controls (w:sdt) and custom XML elements show their content, so the
paragraphs, tables, rows and cells inside them count as their container's. Pictures are the
DrawingML pictures (pic:pic with a blip), in line or anchored, and the VML image data inside
w:pict. Of markup-compatibility alternatives only the first choice counts: the fallback repeats
it. The bookmark "_GoBack" (the last edit position a word processor keeps) is not counted.
A file python3-docx cannot open is left out.
"""
import os
import sys
import zipfile
import xml.etree.ElementTree as ET

import docx

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
PIC = "{http://schemas.openxmlformats.org/drawingml/2006/picture}"
V = "{urn:schemas-microsoft-com:vml}"
MC = "{http://schemas.openxmlformats.org/markup-compatibility/2006}"


def part(z, name):
    try:
        return ET.fromstring(z.read(name))
    except (KeyError, ET.ParseError):
        return None


def main_part_name(z):
    rels = part(z, "_rels/.rels")
    if rels is not None:
        for r in rels:
            if r.get("Type", "").endswith("/officeDocument"):
                return r.get("Target").lstrip("/")
    return "word/document.xml"


def shown(element, tag):
    """The children of element with the tag, looking through content controls and custom XML."""
    for child in element:
        if child.tag == tag:
            yield child
        elif child.tag == W + "sdt":
            content = child.find(W + "sdtContent")
            if content is not None:
                yield from shown(content, tag)
        elif child.tag == W + "customXml":
            yield from shown(child, tag)


def walk(element):
    """element and everything below it but the fallbacks of markup-compatibility alternatives."""
    yield element
    for child in element:
        if child.tag != MC + "Fallback":
            yield from walk(child)


def counts(path):
    docx.Document(path)  # the file must open for python3-docx
    with zipfile.ZipFile(path) as z:
        name = main_part_name(z)
        doc = part(z, name)
        body = doc.find(W + "body")
        paras = sum(1 for _ in shown(body, W + "p"))
        tables = list(shown(body, W + "tbl"))
        rows = [tr for t in tables for tr in shown(t, W + "tr")]
        cells = sum(1 for tr in rows for _ in shown(tr, W + "tc"))
        everything = list(walk(body))
        pictures = sum(1 for e in everything
                       if e.tag == PIC + "pic" and any(True for _ in e.iter(A + "blip")))
        pictures += sum(1 for p in everything if p.tag == W + "pict" and any(True for _ in p.iter(V + "imagedata")))
        folder = os.path.dirname(name)
        notes = part(z, folder + "/footnotes.xml")
        footnotes = 0
        if notes is not None:
            for n in notes.findall(W + "footnote"):
                if int(n.get(W + "id", "0")) > 0 and n.get(W + "type", "normal") == "normal":
                    footnotes += 1
        comm = part(z, folder + "/comments.xml")
        comments = len(comm.findall(W + "comment")) if comm is not None else 0
        bookmarks = len({b.get(W + "name") for b in everything
                         if b.tag == W + "bookmarkStart" and b.get(W + "name") != "_GoBack"})
        links = sum(1 for h in everything if h.tag == W + "hyperlink" and any(True for _ in h.iter(W + "t")))
    return [paras, len(tables), len(rows), cells, pictures, footnotes, comments, bookmarks, links]


def main():
    folder = sys.argv[1]
    print("file\tparagraphs\ttables\trows\tcells\tpictures\tfootnotes\tcomments\tbookmarks\thyperlinks")
    for f in sorted(os.listdir(folder)):
        if not f.endswith(".docx"):
            continue
        try:
            c = counts(os.path.join(folder, f))
        except Exception:  # a file the oracle cannot open has no row
            continue
        print("\t".join([f] + [str(x) for x in c]))


if __name__ == "__main__":
    main()
