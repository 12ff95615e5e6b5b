#!/usr/bin/env python3
"""The census of what a DOCX save keeps: for each DOCX given, the count of every element and
attribute name per part (document, headers, footers, notes, comments, settings, numbering,
styles), original against the save that CONVERTER makes of it (DOCX -> DOCX).

    docx_census.py CONVERTER FILE_OR_FOLDER...   # CONVERTER: a program run as CONVERTER IN OUT

Prints each kind whose count falls, with the files it falls in, and a summary line. Standard
library only: the counts come from a plain tag scan, not from an XML reader the library shares.
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile
from collections import Counter, defaultdict

PART_KINDS = (
    ('document', re.compile(r'^word/document\d*\.xml$')),
    ('header', re.compile(r'^word/header\d*\.xml$')),
    ('footer', re.compile(r'^word/footer\d*\.xml$')),
    ('footnotes', re.compile(r'^word/footnotes\.xml$')),
    ('endnotes', re.compile(r'^word/endnotes\.xml$')),
    ('comments', re.compile(r'^word/comments\.xml$')),
    ('settings', re.compile(r'^word/settings\.xml$')),
    ('numbering', re.compile(r'^word/numbering\.xml$')),
    ('styles', re.compile(r'^word/styles\.xml$')),
)
TAG = re.compile(rb'<([A-Za-z_][\w.:-]*)((?:\s+[\w.:-]+\s*=\s*(?:"[^"]*"|\'[^\']*\'))*)\s*/?>')
ATTR = re.compile(rb'([\w.:-]+)\s*=')


# The prefixes a save writes for the namespaces it writes: a name counts under the prefix of its
# namespace, whatever prefix the file declared for it (as the C++ census counts).
PREFIXES = {
    'http://schemas.openxmlformats.org/wordprocessingml/2006/main': 'w',
    'http://schemas.openxmlformats.org/officeDocument/2006/relationships': 'r',
    'http://schemas.openxmlformats.org/markup-compatibility/2006': 'mc',
    'http://schemas.openxmlformats.org/officeDocument/2006/math': 'm',
    'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing': 'wp',
    'http://schemas.openxmlformats.org/drawingml/2006/main': 'a',
    'http://schemas.openxmlformats.org/drawingml/2006/picture': 'pic',
    'urn:schemas-microsoft-com:vml': 'v',
    'urn:schemas-microsoft-com:office:office': 'o',
    'urn:schemas-microsoft-com:office:word': 'w10',
    'http://schemas.microsoft.com/office/word/2010/wordml': 'w14',
}
DECLARATION = re.compile(rb'xmlns:([\w.-]+)\s*=\s*"([^"]*)"')


def local_prefix_names(data):
    """Element and attribute names, each under the prefix of its namespace, as counts."""
    prefixes = {p.decode(): PREFIXES[u.decode('utf-8', 'replace')]
                for p, u in DECLARATION.findall(data) if u.decode('utf-8', 'replace') in PREFIXES}

    def counted(name):
        prefix, colon, local = name.partition(':')
        return prefixes.get(prefix, prefix) + colon + local if colon else name

    counts = Counter()
    for m in TAG.finditer(data):
        counts['<' + counted(m.group(1).decode('utf-8', 'replace'))] += 1
        for a in ATTR.finditer(m.group(2)):
            name = a.group(1).decode('utf-8', 'replace')
            if name.startswith('xmlns'):
                continue
            counts['@' + counted(name)] += 1
    return counts


def census(path):
    out = defaultdict(Counter)
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            for kind, pattern in PART_KINDS:
                if pattern.match(name):
                    out[kind].update(local_prefix_names(z.read(name)))
    return out


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    converter = sys.argv[1].split()
    files = []
    for arg in sys.argv[2:]:
        if os.path.isdir(arg):
            files += sorted(os.path.join(arg, f) for f in os.listdir(arg) if f.lower().endswith(('.docx', '.docm')))
        else:
            files.append(arg)
    fell = defaultdict(list)
    lost = Counter()
    failed = []
    with tempfile.TemporaryDirectory() as tmp:
        for f in files:
            saved = os.path.join(tmp, 'saved.docx')
            if os.path.exists(saved):
                os.remove(saved)
            r = subprocess.run(converter + [f, saved], capture_output=True, timeout=600)
            if r.returncode != 0 or not os.path.exists(saved):
                failed.append(os.path.basename(f))
                continue
            try:
                before, after = census(f), census(saved)
            except zipfile.BadZipFile:
                failed.append(os.path.basename(f))
                continue
            for kind in before:
                for name, n in before[kind].items():
                    if after[kind][name] < n:
                        fell[(kind, name)].append(os.path.basename(f))
                        lost[(kind, name)] += n - after[kind][name]
    for (kind, name), where in sorted(fell.items(), key=lambda kv: (-len(kv[1]), kv[0])):
        print(f'{kind:10s} {name:40s} {len(where):4d} {lost[(kind, name)]:7d}  {" ".join(where[:4])}')
    print(f'census: {len(files)} files, {len(failed)} not saved, {len(fell)} kinds fall '
          f'in {len({f for w in fell.values() for f in w})} files, {sum(lost.values())} names lost in all')
    return 0


if __name__ == '__main__':
    sys.exit(main())
