#!/usr/bin/env python3
"""Growth checks that find their own cases: the corpus's files, each grown by repeating its body.

  growth_corpus.py BUILD_DIR [--all] [FILE ...]

The counts Bench/growth_files.py makes are the ones someone listed; a file of a kind nobody listed
may hold a path whose work grows with the square of its count. Each file of the shared corpus
(DOCX, RTF and HTML) is grown here: its body repeated, with what must stay unique in a package made
unique in each repeat (DOCX: ids of bookmarks, notes, comments and revisions, the notes and
comments a repeat refers to copied with their new ids, bookmark names and the links to them,
paragraph ids, drawing ids; RTF: bookmark names). A file once, 1 + K and 1 + 4K times is converted
by `quorvel convert` under callgrind, as Bench/growth_checks.py's checks are, to each output; the
file once is the work taken off (its fonts, pictures and parts met once), so the work per repeat
at 4K is compared with that at K, under the same limit.

Which files: by default (what Bench/growth_checks.py runs, CI) a cover of the census of kinds,
the element names of each DOCX file's document part: files are taken one at a time, the one
bringing most kinds no file taken holds for its cost first, until every kind of any DOCX file of
the corpus is held by one, so that a new file of a new kind is taken by itself. There a file's
repeat is its body's items that bring a kind no item before them holds (with the rest of a field
one of them begins), to PDF and DOCX: a long file costs what a short one does. --all takes every
file whole (RTF and HTML too, whose kinds are their destinations and tag names) to every output:
a local run, to find faults the cover may miss. FILE names files of the corpus, taken as --all
takes them.

A file that cannot be grown or converted fails unless KNOWN lists it with the reason; a listed file
that grows and converts fails too, until it is taken off the list. The corpus absent, the checks
are skipped, except under CI=true, where that fails.
"""
import concurrent.futures
import io
import math
import os
import posixpath
import re
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import growth_checks  # noqa: E402

# Each repeat of a file adds some this many paragraphs at K (a file's paragraphs count once at
# least), K within the bounds: a run of all files (--all), to find faults, 150 to 600 paragraphs,
# 20,000 to 600,000 instructions each to PDF; CI's cover, whose time is mostly callgrind's start
# (some 1.7 s a count, six a file), fewer.
PARAGRAPHS_AT_K = 150
PARAGRAPHS_AT_K_COVER = 150
K_BOUNDS = (1, 60)
K_BOUNDS_COVER = (1, 60)
# A file's fixed cost in the cover's choice, as paragraphs converted: six starts of callgrind.
FILE_COST = 500
# The outputs of the cover's files (what CI runs) and of a run of all files.
OUTPUTS = ("pdf", "docx", "txt")
OUTPUTS_ALL = ("pdf", "docx", "txt", "rtf", "html")
# The formats whose covers CI runs.
COVERED = ("docx",)

# Files that cannot be grown or converted, with the reason.
KNOWN = {
    # Damaged packages, kept in the corpus for the readers' refusals.
    "poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-4959857092198400.docx": "a damaged package (its central "
    "directory)",
    "poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-5569740188549120.docx": "not a package",
    "poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-6733884933668864.docx": "a damaged package (a part's "
    "checksum)",
    # RTF a reader must refuse or mend: no body to repeat.
    "rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_3.rtf": "the document's group is never closed",
    "rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_6.rtf": "no RTF header",
    "rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_0.rtf": "a stray character before its header: the reader "
    "refuses it",
}

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
W14_NS = "http://schemas.microsoft.com/office/word/2010/wordml"
# The parts whose items a body refers to by id: copied with each repeat that refers to them.
NOTE_PARTS = {"footnotes": "footnote", "endnotes": "endnote", "comments": "comment"}

TOKEN = re.compile(r"<!--.*?-->|<!\[CDATA\[.*?\]\]>|<\?.*?\?>|<![^>]*>|<(/?)([^\s/>]+)[^>]*?(/?)>", re.S)


class CannotGrow(Exception):
    pass


def corpus_dir():
    shared = os.environ.get("QUORVEL_SHARED") or os.path.join(growth_checks.SOURCE, "..", "shared")
    path = os.path.join(shared, "corpus")
    return path if os.path.isdir(path) else None


def corpus_files(root):
    """The corpus's files that are grown here, sorted: DOCX (and its macro and template kinds),
    RTF and HTML."""
    kinds = {"docx": (".docx", ".docm", ".dotx", ".dotm"), "rtf": (".rtf",), "html": (".html", ".htm")}
    out = []
    for sub, extensions in kinds.items():
        folder = os.path.join(root, sub)
        if os.path.isdir(folder):
            out += sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.lower().endswith(extensions))
    return out


def local(tag):
    return tag.rsplit(":", 1)[-1]


def prefixes(xml, uri):
    """The prefixes XML's declarations give URI ("" for a default namespace)."""
    return {m.group(1) or "" for m in re.finditer(r'xmlns(?::([\w.-]+))?="%s"' % re.escape(uri), xml)}


def children(xml, start, end):
    """(start, end, tag) of each element between START and END at their own level."""
    out, depth, opened = [], 0, None
    for m in TOKEN.finditer(xml, start, end):
        if m.group(2) is None:
            continue
        if m.group(1):
            depth -= 1
            if depth == 0:
                out.append((opened[0], m.end(), opened[1]))
        elif m.group(3):
            if depth == 0:
                out.append((m.start(), m.end(), m.group(2)))
        else:
            if depth == 0:
                opened = (m.start(), m.group(2))
            depth += 1
    return out


def inner(xml, tag_local):
    """(start, end) of the content of XML's first element named TAG_LOCAL, below the root."""
    for m in TOKEN.finditer(xml):
        if m.group(2) and not m.group(1) and local(m.group(2)) == tag_local and not m.group(3):
            depth = 1
            for n in TOKEN.finditer(xml, m.end()):
                if n.group(2) is None or n.group(3):
                    continue
                depth += -1 if n.group(1) else 1
                if depth == 0:
                    return m.end(), n.start()
    raise CannotGrow("no %s element" % tag_local)


def root_end(xml):
    """Where the root element's content ends (its end tag)."""
    i = xml.rfind("</")
    if i < 0:
        raise CannotGrow("a part of no content")
    return i


def attr_pattern(xml, uri, name):
    """A pattern of attribute NAME of namespace URI, as XML's prefixes write it; group 1 its value."""
    names = "|".join(re.escape(p + ":" + name) for p in prefixes(xml, uri))
    return re.compile(r'(?<=[\s])(?:%s)="([^"]*)"' % (names or "(?!)"))


class Docx:
    """A DOCX package read for growing: its main part's body, and the notes and comments parts."""

    def __init__(self, data):
        try:
            self.zip = zipfile.ZipFile(io.BytesIO(data))
            self.entries = {i.filename: self.zip.read(i) for i in self.zip.infolist()}
        except (zipfile.BadZipFile, OSError, EOFError, ValueError, NotImplementedError) as e:
            raise CannotGrow("not a readable package: %s" % e)
        self.main = self.target("_rels/.rels", "", "officeDocument")
        if not self.main or self.main not in self.entries:
            raise CannotGrow("no main document part")
        self.doc = self.text(self.main)
        self.body = inner(self.doc, "body")
        items = children(self.doc, *self.body)
        self.content_end = self.body[1]
        if items and local(items[-1][2]) == "sectPr":
            self.content_end = items[-1][0]
        self.unit = self.doc[self.body[0]:self.content_end]
        self.items = [i for i in items if i[0] < self.content_end]
        folder = posixpath.dirname(self.main)
        rels = posixpath.join(folder, "_rels", posixpath.basename(self.main) + ".rels")
        self.parts = {}
        for kind in list(NOTE_PARTS) + ["commentsExtended"]:
            name = self.target(rels, folder, kind)
            if name in self.entries:
                self.parts[kind] = name

    def text(self, name):
        try:
            return self.entries[name].decode("utf-8")
        except UnicodeDecodeError:
            raise CannotGrow("%s is not UTF-8" % name)

    def target(self, rels, folder, kind):
        """The part a relationship of RELS of a type ending in /KIND names."""
        if rels not in self.entries:
            return None
        for m in re.finditer(r"<Relationship\b[^>]*>", self.entries[rels].decode("utf-8", "replace")):
            tag = m.group(0)
            rtype = re.search(r'Type="([^"]*)"', tag)
            target = re.search(r'Target="([^"]*)"', tag)
            if rtype and target and rtype.group(1).endswith("/" + kind) and 'TargetMode="External"' not in tag:
                t = target.group(1)
                return posixpath.normpath(t[1:] if t.startswith("/") else posixpath.join(folder, t))
        return None

    def census(self):
        """The kinds of element of the main part, as {namespace}name."""
        try:
            return {e.tag for e in ET.fromstring(self.entries[self.main]).iter()}
        except ET.ParseError as e:
            raise CannotGrow("the main part is not well formed: %s" % e)

    def paragraphs(self):
        p = prefixes(self.doc, W_NS)
        return sum(len(re.findall(r"<%s:p[\s>/]" % re.escape(x), self.unit)) for x in p)

    def distil(self):
        """Makes the repeated unit the body's items that bring a kind of element no item before
        them holds (each with the items up to the end of a field it begins): all of the body's
        kinds in a few of its paragraphs."""
        seen, unit, until = set(), [], -1
        for n, (start, end, _) in enumerate(self.items):
            text = self.doc[start:end]
            kinds = set(re.findall(r"<([\w.-]+:[\w.-]+|[\w.-]+)", text))
            if n > until and not kinds - seen:
                continue
            seen |= kinds
            unit.append(text)
            if n > until:
                # A field begun here and ended in a later item: the items up to its end.
                depth = 0
                for m, (s, e, _) in enumerate(self.items[n:], n):
                    part = self.doc[s:e]
                    depth += len(re.findall(r'fldCharType="begin"', part)) - len(re.findall(r'fldCharType="end"', part))
                    if depth <= 0:
                        until = m
                        break
                else:
                    until = len(self.items)
        self.unit = "".join(unit)

    def grown(self, times):
        """The package with the body's content TIMES times."""
        doc, content = self.doc, self.unit
        w_id = attr_pattern(doc, W_NS, "id")
        para_id = attr_pattern(doc, W14_NS, "paraId")
        text_id = attr_pattern(doc, W14_NS, "textId")
        # Items of the notes' and comments' parts, by kind and id, with the patterns of their parts.
        notes = {}
        for kind, name in self.parts.items():
            if kind not in NOTE_PARTS:
                continue
            xml = self.text(name)
            pattern = attr_pattern(xml, W_NS, "id")
            items = {}
            top = inner_root(xml)
            for start, end, tag in children(xml, *top):
                if local(tag) == NOTE_PARTS[kind]:
                    m = pattern.search(xml, start, end)
                    if m and xml.find(">", start) > m.start():
                        items[m.group(1)] = xml[start:end]
            notes[kind] = (xml, items)
        referenced = {"footnotes": "footnoteReference", "endnotes": "endnoteReference",
                      "comments": "commentReference"}
        refs = {}
        for kind, element in referenced.items():
            refs[kind] = []
            for p in prefixes(doc, W_NS):
                refs[kind] += re.findall(r'<%s:%s\b[^>]*?%s:id="([^"]*)"' % (re.escape(p), element, re.escape(p)),
                                         content)
            # A comment's range without a reference names it too.
            if kind == "comments":
                for p in prefixes(doc, W_NS):
                    refs[kind] += re.findall(r'<%s:commentRange(?:Start|End)\b[^>]*?%s:id="([^"]*)"' %
                                             (re.escape(p), re.escape(p)), content)
        copied = {kind: [notes[kind][1][i] for i in dict.fromkeys(refs[kind]) if i in notes.get(kind, ("", {}))[1]]
                  for kind in refs}
        # The ids and paragraph ids a repeat renumbers: all of the body's and its items'.
        texts = [content] + [t for kind in copied for t in copied[kind]]
        ids = dict.fromkeys(v for t in texts for v in w_id.findall(t))
        ids = {v: i for i, v in enumerate(ids)}
        taken = [int(v) for xml in [doc] + [n[0] for n in notes.values()] for v in
                 re.findall(r':id="(-?\d+)"', xml)]
        first_id = max(taken + [0]) + 1
        hexes = set(re.findall(r':(?:paraId|textId)="([0-9A-Fa-f]{8})"', doc))
        for xml, _ in notes.values():
            hexes |= set(re.findall(r':(?:paraId|textId)="([0-9A-Fa-f]{8})"', xml))
        if "commentsExtended" in self.parts:
            hexes |= set(re.findall(r':paraId(?:Parent)?="([0-9A-Fa-f]{8})"',
                                    self.text(self.parts["commentsExtended"])))
        counter = [0x10000000]

        def fresh_hex():
            while True:
                counter[0] += 1
                value = "%08X" % counter[0]
                if value not in hexes:
                    return value

        marks = set()
        for p in prefixes(doc, W_NS):
            marks |= set(re.findall(r'<%s:bookmarkStart\b[^>]*?%s:name="([^"]*)"' % (re.escape(p), re.escape(p)),
                                    content))
        doc_pr = re.compile(r'(<(?:[\w.-]+:)?docPr\b[^>]*?\sid=")(\d+)(")')
        taken_drawings = [int(v) for v in doc_pr_ids(doc)]
        drawing_ids = {v: i for i, v in enumerate(dict.fromkeys(m.group(2) for m in doc_pr.finditer(content)))}
        first_drawing = max(taken_drawings + [0]) + 1

        def renumbered(text, copy, hex_map):
            """TEXT as repeat COPY (1 the first copy added) holds it."""
            base = first_id + (copy - 1) * len(ids)
            text = w_id.sub(lambda m: m.group(0).replace('"%s"' % m.group(1), '"%d"' % (base + ids[m.group(1)]))
                            if m.group(1) in ids else m.group(0), text)
            for pattern in (para_id, text_id):
                text = pattern.sub(lambda m: m.group(0).replace(m.group(1), hex_map.setdefault(m.group(1), fresh_hex()))
                                   if re.fullmatch(r"[0-9A-Fa-f]{8}", m.group(1)) else m.group(0), text)
            for p in prefixes(doc, W_NS):
                text = re.sub(r'(<%s:bookmarkStart\b[^>]*?%s:name=")([^"]*)(")' % (re.escape(p), re.escape(p)),
                              lambda m: m.group(1) + m.group(2) + "_%d" % copy + m.group(3), text)
                text = re.sub(r'(\s%s:anchor=")([^"]*)(")' % re.escape(p),
                              lambda m: m.group(1) + m.group(2) + ("_%d" % copy if m.group(2) in marks else "") +
                              m.group(3), text)
            dbase = first_drawing + (copy - 1) * len(drawing_ids)
            text = doc_pr.sub(lambda m: m.group(1) + str(dbase + drawing_ids[m.group(2)]) + m.group(3), text)
            return text

        repeats, added, extended = [], {kind: [] for kind in copied}, []
        ext_entries = {}
        if "commentsExtended" in self.parts:
            ext = self.text(self.parts["commentsExtended"])
            for m in re.finditer(r'<[\w.-]+:commentEx\b[^>]*/>', ext):
                pid = re.search(r':paraId="([^"]*)"', m.group(0))
                if pid:
                    ext_entries[pid.group(1)] = m.group(0)
        for copy in range(1, times):
            hex_map = {}
            repeats.append(renumbered(content, copy, hex_map))
            for kind, items in copied.items():
                added[kind] += [renumbered(item, copy, hex_map) for item in items]
            # A copied comment's entry of extended values, with its copy's paragraph ids.
            for old, new in list(hex_map.items()):
                if old in ext_entries:
                    extended.append(re.sub(r':(paraId(?:Parent)?)="([^"]*)"',
                                           lambda m: ':%s="%s"' % (m.group(1), hex_map.get(m.group(2), m.group(2))),
                                           ext_entries[old]))
        body = content if times >= 1 else ""
        doc = doc[:self.body[0]] + body + "".join(repeats) + doc[self.content_end:]
        entries = dict(self.entries)
        entries[self.main] = doc.encode("utf-8")
        for kind, items in added.items():
            if items:
                xml = notes[kind][0]
                at = root_end(xml)
                entries[self.parts[kind]] = (xml[:at] + "".join(items) + xml[at:]).encode("utf-8")
        if extended:
            xml = self.text(self.parts["commentsExtended"])
            at = root_end(xml)
            entries[self.parts["commentsExtended"]] = (xml[:at] + "".join(extended) + xml[at:]).encode("utf-8")
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            for info in self.zip.infolist():
                z.writestr(info.filename, entries[info.filename],
                           zipfile.ZIP_STORED if info.filename == "mimetype" else zipfile.ZIP_DEFLATED)
        return out.getvalue()


def inner_root(xml):
    """(start, end) of the root element's content."""
    for m in TOKEN.finditer(xml):
        if m.group(2) and not m.group(1):
            if m.group(3):
                return m.end(), m.end()
            return m.end(), root_end(xml)
    raise CannotGrow("no root element")


def doc_pr_ids(xml):
    return re.findall(r'<(?:[\w.-]+:)?docPr\b[^>]*?\sid="(\d+)"', xml)


# RTF: the groups of the header, before the body; a body is what follows the last of them.
RTF_HEADER = {"fonttbl", "colortbl", "stylesheet", "info", "listtable", "listoverridetable", "revtbl", "rsidtbl",
              "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore", "pgdsctbl",
              "defchp", "defpap", "mmathPr", "filetbl", "userprops", "fchars", "lchars", "wgrffmtfilter",
              "listpicture", "docvar", "protusertbl", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn",
              "passwordhash", "pnseclvl", "expandedcolortbl", "*"}
RTF_WORD = re.compile(rb"\\([a-zA-Z]{1,32})(-?\d{1,10})? ?|\\[^a-zA-Z]|[{}]|[^\\{}]+")


class Rtf:
    def __init__(self, data):
        self.data = data
        start = data.find(b"{\\rtf")
        if start < 0:
            raise CannotGrow("no {\\rtf")
        depth, group, first, body, end, destinations, stop = 0, None, None, None, None, set(), False
        i = start
        while i < len(data):
            m = RTF_WORD.match(data, i)
            if not m:
                i += 1
                continue
            token = m.group(0)
            if token == b"{":
                depth += 1
                if depth == 2:
                    group, first = m.start(), None
                if depth >= 2:
                    first = "{"
            elif token == b"}":
                if depth == 2 and group is not None and not stop and first_word(data, group) in RTF_HEADER:
                    body = m.end()
                depth -= 1
                if depth == 0:
                    end = m.start()
                    break
            elif m.group(1):
                word = m.group(1).decode()
                if first == "{":
                    destinations.add(word)
                    first = None
                if word == "bin" and m.group(2):
                    i = m.end() + int(m.group(2))
                    continue
                if depth == 1 and word in ("pard", "par", "sectd", "plain", "trowd"):
                    stop = True
            elif token == b"\\*":
                pass
            elif depth == 1 and not token.startswith(b"\\") and token.strip(b"\r\n"):
                stop = True
            i = m.end()
        if end is None:
            raise CannotGrow("the document's group is not closed")
        self.body = (body if body is not None else header_end(data, start), end)
        self.destinations = destinations

    def census(self):
        return {"rtf:" + d for d in self.destinations}

    def paragraphs(self):
        return len(re.findall(rb"\\par(?![a-zA-Z])", self.data[self.body[0]:self.body[1]]))

    def grown(self, times):
        content = self.data[self.body[0]:self.body[1]]

        def copy(n):
            return re.sub(rb"(\{\\\*\\bkmk(?:start|end)\s+)([^}]*)", lambda m: m.group(1) + m.group(2).rstrip() +
                          b"_%d" % n, content)
        return self.data[:self.body[0]] + b"".join([content] + [copy(n) for n in range(1, times)]) + \
            self.data[self.body[1]:]


def first_word(data, group):
    m = re.match(rb"\{(?:\\\*)?\s*\\([a-zA-Z]+)", data[group:group + 80])
    return m.group(1).decode() if m else None


def header_end(data, start):
    """After the control words that open the document: where a file of no header group's body starts."""
    m = re.match(rb"\{\\rtf\d*\s?", data[start:])
    return start + (m.end() if m else 5)


class Html:
    def __init__(self, data):
        self.data = data
        text = data.decode("latin-1")
        opening = re.search(r"<body\b[^>]*>", text, re.I)
        closing = None
        for closing in re.finditer(r"</body\s*>", text, re.I):
            pass
        if opening and closing and closing.start() >= opening.end():
            self.body = (opening.end(), closing.start())
        else:
            # No body element: what follows the head (or the whole file) is the body.
            head = None
            for head in re.finditer(r"</head\s*>", text, re.I):
                pass
            end = re.search(r"</html\s*>", text, re.I)
            self.body = (head.end() if head else 0, end.start() if end else len(text))

    def census(self):
        return {"html:" + t.lower() for t in re.findall(rb"<([a-zA-Z][a-zA-Z0-9]*)",
                                                       self.data[self.body[0]:self.body[1]]) for t in [t.decode()]}

    def paragraphs(self):
        return len(re.findall(rb"<(?:p|li|tr|h[1-6]|div|br)\b", self.data[self.body[0]:self.body[1]], re.I))

    def grown(self, times):
        return self.data[:self.body[0]] + self.data[self.body[0]:self.body[1]] * times + self.data[self.body[1]:]


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    sub = os.path.basename(os.path.dirname(path))
    return {"docx": Docx, "rtf": Rtf, "html": Html}[sub](data)


def repeats(source, every=True):
    """K of a file: its paragraphs times K some PARAGRAPHS_AT_K (of the cover, unless EVERY)."""
    target, bounds = (PARAGRAPHS_AT_K, K_BOUNDS) if every else (PARAGRAPHS_AT_K_COVER, K_BOUNDS_COVER)
    return max(bounds[0], min(bounds[1], math.ceil(target / max(1, source.paragraphs()))))


def cost(source):
    """What a file's checks in the cover cost, as paragraphs converted."""
    return FILE_COST + max(1, source.paragraphs()) * (2 + 5 * repeats(source, False))


def census(files):
    """{file: its kinds}, {file: its cost} of the files that can be grown, and {file: reason} of
    the others."""
    kinds, costs, failed = {}, {}, {}
    for path in files:
        try:
            source = read(path)
            kinds[path] = source.census()
            if hasattr(source, "distil"):
                source.distil()
            costs[path] = cost(source)
            source.grown(2)
        except CannotGrow as e:
            failed[path] = str(e)
    return kinds, costs, failed


def cover(kinds, costs):
    """The files to check: one at a time, the one bringing most kinds not yet held for its cost,
    until every kind is held."""
    left = set().union(*kinds.values()) if kinds else set()
    chosen = []
    while left:
        path = max(sorted(kinds), key=lambda p: len(kinds[p] & left) / costs[p])
        if not kinds[path] & left:
            break
        chosen.append(path)
        left -= kinds[path]
    return chosen


def check_file(build, path, outputs, every):
    """Whether the file grows by its repeats within the limit to each output."""
    name = os.path.basename(path)
    source = read(path)
    if not every and hasattr(source, "distil"):
        source.distil()
    k = repeats(source, every)
    quorvel = growth_checks.program(build, "quorvel")
    extension = os.path.splitext(path)[1].lower()
    if extension in (".docm", ".dotx", ".dotm"):
        extension = ".docx"
    kept = True
    with tempfile.TemporaryDirectory(prefix="growth-corpus-") as work:
        env = growth_checks.fonts_known(quorvel, work)
        sources = []
        for times in (1, 1 + k, 1 + 4 * k):
            sources.append(os.path.join(work, "in-%d%s" % (times, extension)))
            with open(sources[-1], "wb") as f:
                f.write(source.grown(times))
        for output in outputs:
            out = os.path.join(work, "out." + output)
            # The file's fonts are looked up once before any count.
            growth_checks.convert(quorvel, sources[1], out, env)
            works = [growth_checks.counted([quorvel, "convert", s, out], env=env, whole=True)["Ir"] for s in sources]
            check = "%s-%s" % (name, output)
            line, ratio = growth_checks.growth("%s (K %d)" % (check, k), works, k)
            kept = growth_checks.judged(check, line, ratio <= growth_checks.LIMIT) and kept
    return kept


def run_file(build, path, outputs, every):
    name = os.path.basename(path)
    began = time.monotonic()
    try:
        kept = check_file(build, path, outputs, every)
        growth_checks.say("%s: checked in %.0f s" % (name, time.monotonic() - began))
    except (CannotGrow, RuntimeError, OSError) as e:
        if name in KNOWN:
            growth_checks.say("%s: cannot be checked, known: %s" % (name, KNOWN[name]))
            return True
        growth_checks.say("%s: cannot be checked: %s" % (name, e))
        return False
    if name in KNOWN:
        growth_checks.say("%s: checked, but listed as known (%s): take it off KNOWN" % (name, KNOWN[name]))
        return False
    return kept


def not_grown(name, reason):
    growth_checks.say("%s: cannot be grown: %s" % (name, reason))
    return False


def checks(every=False, names=()):
    """(name, work) of the corpus's checks, each work a function of the build folder that answers
    whether its check passed; none for no corpus outside CI, which raises under CI."""
    root = corpus_dir()
    if root is None:
        if os.environ.get("CI") == "true":
            raise RuntimeError("no corpus under CI")
        growth_checks.say("corpus growth: skipped, no corpus")
        return []
    files = corpus_files(root)
    kinds, costs, failed = census(files)
    if names:
        chosen = [f for f in files if os.path.basename(f) in names]
        missing = set(names) - {os.path.basename(f) for f in chosen}
        if missing:
            raise RuntimeError("no corpus file %s" % ", ".join(sorted(missing)))
    elif every:
        chosen = [f for f in files if f in kinds]
    else:
        chosen = [path for sub in COVERED for path in cover({p: k for p, k in kinds.items()
                                                              if os.path.basename(os.path.dirname(p)) == sub}, costs)]
    out = []
    for path, reason in failed.items():
        name = os.path.basename(path)
        if name in KNOWN:
            growth_checks.say("%s: cannot be grown, known: %s" % (name, KNOWN[name]))
        else:
            out.append(("corpus " + name, lambda build, name=name, reason=reason: not_grown(name, reason)))
    every = bool(every or names)
    outputs = OUTPUTS_ALL if every else OUTPUTS
    for path in sorted(chosen, key=lambda p: -costs[p]):
        out.append(("corpus " + os.path.basename(path), lambda build, path=path: run_file(build, path, outputs,
                                                                                           every)))
    held = set().union(*(kinds[p] for p in chosen if p in kinds)) if chosen else set()
    growth_checks.say("corpus growth: %d of %d files (%d kinds of %d)%s" % (
        len(chosen), len(files), len(held), len(set().union(*kinds.values())) if kinds else 0,
        "" if every else ": " + " ".join(os.path.basename(p) for p in chosen)))
    return out


def main(argv):
    args = [a for a in argv[1:] if a != "--all"]
    if not args or args[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    build, names = args[0], args[1:]
    try:
        work = checks("--all" in argv, names)
    except RuntimeError as e:
        print("corpus growth: %s" % e, file=sys.stderr)
        return 1
    if not work:
        return 0
    jobs = int(os.environ.get("JOBS") or os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda w: w[1](build), work))
    failed = results.count(False)
    print("corpus growth: %d of %d files over the limit or not run" % (failed, len(work)))
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv))
