#!/usr/bin/python3
"""Writes counts.tsv: structure counts of each corpus DOCX as python3-docx and xml.etree see them.

Run as: /usr/bin/python3 Tests/data/docx-structure/make_counts.py ../shared/corpus/docx > counts.tsv
Columns: file, paragraphs and tables of the body's top level (python3-docx), rows and cells of
those tables (direct w:tr / w:tc), pictures of the body (inline pictures with a blip and VML
image data inside w:pict), footnotes (normal notes with id > 0), comments, bookmarks (distinct
names in the body), hyperlinks (w:hyperlink elements of the body with text).
A file python3-docx cannot open is left out.
"""
import os
import sys
import zipfile
import xml.etree.ElementTree as ET

import docx

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
WP = "{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}"
V = "{urn:schemas-microsoft-com:vml}"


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


def counts(path):
    d = docx.Document(path)
    paras = len(d.paragraphs)
    tables = d.tables
    rows = sum(len(t._tbl.findall(W + "tr")) for t in tables)
    cells = sum(len(tr.findall(W + "tc")) for t in tables for tr in t._tbl.findall(W + "tr"))
    with zipfile.ZipFile(path) as z:
        name = main_part_name(z)
        doc = part(z, name)
        body = doc.find(W + "body")
        pictures = sum(1 for i in body.iter(WP + "inline") if any(True for _ in i.iter(A + "blip")))
        pictures += sum(1 for p in body.iter(W + "pict") if any(True for _ in p.iter(V + "imagedata")))
        folder = os.path.dirname(name)
        notes = part(z, folder + "/footnotes.xml")
        footnotes = 0
        if notes is not None:
            for n in notes.findall(W + "footnote"):
                if int(n.get(W + "id", "0")) > 0 and n.get(W + "type", "normal") == "normal":
                    footnotes += 1
        comm = part(z, folder + "/comments.xml")
        comments = len(comm.findall(W + "comment")) if comm is not None else 0
        bookmarks = len({b.get(W + "name") for b in body.iter(W + "bookmarkStart")})
        links = sum(1 for h in body.iter(W + "hyperlink") if any(True for _ in h.iter(W + "t")))
    return [paras, len(tables), rows, cells, pictures, footnotes, comments, bookmarks, links]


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
