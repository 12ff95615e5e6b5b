#!/usr/bin/env python3
"""Counts of the WordprocessingML parts of the shared corpus, found with xml.etree, for the
corpus test of the schema classes. Run: wml_corpus_counts.py CORPUS/docx > wml_corpus_counts.txt

Content kept verbatim by the binding (drawings, VML pictures and objects), alternate-content
fallbacks and elements of ignorable prefixes are not counted. The text is every w:t's text in
document order, given as its UTF-8 length and FNV-1a 64 hash."""
import glob, io, os, re, sys, zipfile
import xml.etree.ElementTree as ET

W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
MC = '{http://schemas.openxmlformats.org/markup-compatibility/2006}'
PARTS = re.compile(r'^word/(document|header\d*|footer\d*|footnotes|endnotes|comments)\.xml$')
SKIP = {W + 'drawing', W + 'pict', W + 'object', MC + 'Fallback'}


def fnv(data):
    h = 0xcbf29ce484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def counts(xml):
    prefixes = {}
    for ev, (p, uri) in ET.iterparse(io.BytesIO(xml), events=['start-ns']):
        prefixes.setdefault(p, uri)
    root = ET.fromstring(xml)
    ign = set()
    for p in root.get(MC + 'Ignorable', '').split():
        if p in prefixes:
            ign.add('{' + prefixes[p] + '}')
    c = dict(p=0, r=0, tbl=0, tc=0, bookmarkStart=0, ins=0, dele=0)
    text = []

    def walk(e):
        if e.tag in SKIP or any(e.tag.startswith(u) for u in ign):
            return
        if e.tag.startswith(W):
            l = e.tag[len(W):]
            if l == 'del':
                c['dele'] += 1
            elif l in c:
                c[l] += 1
            if l == 't':
                text.append(e.text or '')
        for k in e:
            walk(k)

    walk(root)
    t = ''.join(text).encode('utf-8')
    return c, len(t), fnv(t)


def main(folder):
    for f in sorted(glob.glob(os.path.join(folder, '*.docx'))):
        try:
            z = zipfile.ZipFile(f)
        except zipfile.BadZipFile:
            continue
        for n in sorted(z.namelist()):
            if not PARTS.match(n):
                continue
            try:
                c, n_len, h = counts(z.read(n))
            except ET.ParseError:
                continue
            print(os.path.basename(f), n, c['p'], c['r'], c['tbl'], c['tc'], c['bookmarkStart'], c['ins'], c['dele'],
                  n_len, '%016x' % h)


if __name__ == '__main__':
    main(sys.argv[1])
