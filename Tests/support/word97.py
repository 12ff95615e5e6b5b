#!/usr/bin/env python3
"""Writes Word 97-2003 (.doc) files from a small description, for tests and growth checks.

  word97.py KIND N OUT [--string SLOT=LENGTH ...]

writes OUT, a .doc holding N of what KIND names (see KINDS); each --string makes one string slot
(see SLOTS) that long. As a module:

  doc = Document(strings={"title": "T" * 100000})
  doc.paragraph([Run("Hello ", bold=True), Run("world", italic=True, size=14, font="Arial")])
  doc.table([["a", "b"], ["c", "d"]])
  doc.paragraph([Run("See"), Footnote("the note"), Run(" and"), Endnote("the end")])
  doc.section_break()
  data = doc.bytes()

What it writes, the way the word processor of that time writes it:
- a compound file of 512-byte sectors: the allocation table (with its extension sectors when it
  grows past what the header lists), the directory, and a mini stream of 64-byte sectors for the
  streams under 4096 bytes;
- WordDocument: the file information block, all the text as one UTF-16 piece (main text, then
  footnotes' and endnotes' stories, each closed by a paragraph mark of its own), the pages of
  character and paragraph properties and the sections' properties;
- 1Table: the style sheet (Normal, Default Paragraph Font and the named styles), the font table,
  the piece table, the tables of the property pages, of the sections, of the notes' references and
  texts and of bookmarks, and the document properties (tab stops every half inch);
- \\x05SummaryInformation: title and author.

Standard library only: the growth checks (Bench/growth_files.py) import it.
"""
import struct
import sys

SECTOR = 512
MINI_SECTOR = 64
MINI_CUTOFF = 4096
FREE, END, FAT_SECTOR, DIFAT_SECTOR, NONE = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFF

# The string slots a caller may fill, with what each becomes.
SLOTS = {
    "title": "the document's title (summary information)",
    "author": "the document's author (summary information)",
    "style": "the name of a paragraph style the first paragraph uses",
    "font": "the name of a font the first run uses (at most 107 characters: its entry's size is a byte)",
    "bookmark": "the name of a bookmark around the first paragraph's text",
    "text": "the text of a paragraph of its own at the document's start",
}

# Paragraph marks: a paragraph's end, a table cell's end (and a row's), a section's end.
PARA, CELL, SECTION = "\r", "\x07", "\x0c"
# The mark of a note: its reference in the text and the number at its text's start.
NOTE_MARK = "\x02"

# Property codes.
sprmCFBold, sprmCFItalic, sprmCHps, sprmCRgFtc0, sprmCRgFtc1, sprmCRgFtc2 = \
    0x0835, 0x0836, 0x4A43, 0x4A4F, 0x4A50, 0x4A51
sprmCFSpec = 0x0855
sprmPFInTable, sprmPFTtp, sprmTDefTable, sprmTDxaGapHalf = 0x2416, 0x2417, 0xD608, 0x9602
sprmSBkc, sprmSXaPage, sprmSYaPage, sprmSDxaLeft, sprmSDxaRight, sprmSDyaTop, sprmSDyaBottom = \
    0x3009, 0xB01F, 0xB020, 0xB021, 0xB022, 0x9023, 0x9024


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def utf16(text):
    """TEXT as UTF-16 and its length in code units (a character beyond 16 bits takes two)."""
    data = text.encode("utf-16-le")
    return data, len(data) // 2


def sprm(code, value):
    """A property code and its operand, sized by the code's top three bits."""
    size = {0: 1, 1: 1, 2: 2, 3: 4, 4: 2, 5: 2, 7: 3}[code >> 13]
    return u16(code) + value.to_bytes(4, "little", signed=value < 0)[:size]


class Run:
    """Text of one look: bold, italic, a size in points, a font by name."""

    def __init__(self, text, bold=False, italic=False, size=None, font=None):
        self.text, self.bold, self.italic, self.size, self.font = text, bold, italic, size, font


class Footnote:
    """A footnote's reference where it stands, and its text (one paragraph)."""
    endnote = False

    def __init__(self, text):
        self.text = text


class Endnote(Footnote):
    endnote = True


class Document:
    def __init__(self, strings=None, title="", author=""):
        self.strings = dict(strings or {})
        unknown = set(self.strings) - set(SLOTS)
        if unknown:
            raise ValueError("no string slot %s (slots: %s)" % (", ".join(sorted(unknown)), ", ".join(SLOTS)))
        if utf16(self.strings.get("font", ""))[1] > 107:
            raise ValueError("a font name is at most 107 characters")
        self.title = self.strings.get("title", title)
        self.author = self.strings.get("author", author)
        self.fonts = {name: k for k, name in enumerate(["Times New Roman", "Symbol", "Arial"])}
        self.styles = {}  # named paragraph styles, from index 15 on
        # The main text as paragraphs: (items, mark, paragraph properties, style).
        self.paras = []
        self.bookmarks = []  # (name, first paragraph, last paragraph)
        # The slots that live in the text stand in a first paragraph of their own.
        if set(self.strings) & {"style", "font", "bookmark", "text"}:
            name = self.strings.get("bookmark")
            if name:
                self.bookmarks.append((name, 0, 0))
            self.paras.append(([Run(self.strings.get("text", "Slots."), font=self.strings.get("font"))], PARA, b"",
                               self.style(self.strings["style"]) if "style" in self.strings else 0))

    def font(self, name):
        return self.fonts.setdefault(name, len(self.fonts))

    def style(self, name):
        return 15 + self.styles.setdefault(name, len(self.styles))

    def paragraph(self, items, style=None):
        """A paragraph of runs and notes (a string is a plain run); STYLE names a paragraph style."""
        items = [Run(i) if isinstance(i, str) else i for i in items]
        self.paras.append((items, PARA, b"", self.style(style) if style else 0))

    def bookmark(self, name, text):
        """A paragraph of TEXT inside a bookmark NAME."""
        self.bookmarks.append((name, len(self.paras), len(self.paras)))
        self.paragraph([Run(text)])

    def table(self, rows, width=9000):
        """A table of ROWS, each a list of cell texts (all rows as wide as the first)."""
        cols = len(rows[0])
        edges = [width * c // cols for c in range(cols + 1)]
        # The row's definition: its count of cells, their edges, and each cell's (empty) look.
        defn = bytes([cols]) + b"".join(struct.pack("<h", e) for e in edges) + b"\0" * (20 * cols)
        row_end = sprm(sprmPFInTable, 1) + sprm(sprmPFTtp, 1) + sprm(sprmTDxaGapHalf, 108) + \
            u16(sprmTDefTable) + u16(len(defn) + 1) + defn
        for row in rows:
            for text in row:
                self.paras.append(([Run(text)], CELL, sprm(sprmPFInTable, 1), 0))
            self.paras.append(([], CELL, row_end, 0))

    def section_break(self):
        """Ends the section with the paragraph last added (a new page follows)."""
        if not self.paras:
            self.paragraph([])
        items, _, props, style = self.paras[-1]
        self.paras[-1] = (items, SECTION, props, style)

    # -- writing --

    def bytes(self):
        # The text ends with a paragraph of its own, after a table or a section's end too.
        if not self.paras or self.paras[-1][1] != PARA:
            self.paragraph([])
        w = _Writer(self)
        return w.write()


class _Writer:
    TEXT_AT = 0x400  # the text follows the file information block

    def __init__(self, doc):
        self.doc = doc
        self.text = bytearray()  # UTF-16
        self.chars = []  # (cp, cp2, character properties)
        self.papx = []  # (cp2 after the mark, paragraph properties with style)
        self.sections = []  # cp after each section's mark
        self.notes = {False: [], True: []}  # (reference cp, text)
        self.bkf = []

    def cp(self):
        return len(self.text) // 2

    def put(self, text, props=b""):
        if not text:
            return
        start = self.cp()
        self.text += utf16(text)[0]
        if self.chars and self.chars[-1][2] == props and self.chars[-1][1] == start:
            self.chars[-1] = (self.chars[-1][0], self.cp(), props)
        else:
            self.chars.append((start, self.cp(), props))

    def run_props(self, run):
        d = self.doc
        props = b""
        if run.bold:
            props += sprm(sprmCFBold, 1)
        if run.italic:
            props += sprm(sprmCFItalic, 1)
        if run.size:
            props += sprm(sprmCHps, int(round(run.size * 2)))
        if run.font:
            f = d.font(run.font)
            props += sprm(sprmCRgFtc0, f) + sprm(sprmCRgFtc1, f) + sprm(sprmCRgFtc2, f)
        return props

    def end_para(self, mark, props, style):
        self.put(mark)
        self.papx.append((self.cp(), u16(style) + props))

    def lay_out(self):
        d = self.doc
        starts = []
        for items, mark, props, style in d.paras:
            starts.append(self.cp())
            for item in items:
                if isinstance(item, Footnote):
                    self.notes[item.endnote].append((self.cp(), item.text))
                    self.put(NOTE_MARK, sprm(sprmCFSpec, 1))
                else:
                    self.put(item.text, self.run_props(item))
            self.end_para(mark, props, style)
            if mark == SECTION:
                self.sections.append(self.cp())
        self.ccp_text = self.cp()
        starts.append(self.cp())
        for name, first, last in d.bookmarks:
            self.bkf.append((name, starts[first], starts[last + 1] - 1))
        if not self.sections or self.sections[-1] != self.ccp_text:
            self.sections.append(self.ccp_text)
        # The stories of the notes: each note's number, its text and its mark; the story closes
        # with a mark of its own.
        self.stories = {}
        for endnote in (False, True):
            notes = self.notes[endnote]
            begin = self.cp()
            cps = []
            for _, text in notes:
                cps.append(self.cp() - begin)
                self.put(NOTE_MARK, sprm(sprmCFSpec, 1))
                self.put(" " + text)
                self.end_para(PARA, b"", 0)
            if notes:
                cps.append(self.cp() - begin)
                self.end_para(PARA, b"", 0)
                cps.append(self.cp() - begin)
            self.stories[endnote] = (self.cp() - begin, cps)
        # Text beyond the main text ends with one more mark, of no story.
        if self.cp() > self.ccp_text:
            self.end_para(PARA, b"", 0)

    def fc(self, cp):
        return self.TEXT_AT + 2 * cp

    def write(self):
        self.lay_out()
        d = self.doc
        word = bytearray(self.TEXT_AT)
        word += self.text
        table = bytearray()
        fields = {}

        def at_table(index, data):
            fields[index] = (len(table), len(data))
            table.extend(data)

        def page_align():
            word.extend(b"\0" * (-len(word) % SECTOR))

        # Pages of character properties, then of paragraph properties.
        page_align()
        chpx_bte = self.pages([(self.fc(a), self.fc(b), p) for a, b, p in self.chars], word, False)
        runs, start = [], 0
        for end, props in self.papx:
            runs.append((self.fc(start), self.fc(end), props))
            start = end
        papx_bte = self.pages(runs, word, True)
        # The sections' properties, each at an even place.
        sepx = []
        for i, _ in enumerate(self.sections):
            if len(word) % 2:
                word.append(0)
            sepx.append(len(word))
            props = sprm(sprmSBkc, 2) + sprm(sprmSXaPage, 12240) + sprm(sprmSYaPage, 15840) + \
                sprm(sprmSDxaLeft, 1800) + sprm(sprmSDxaRight, 1800) + sprm(sprmSDyaTop, 1440) + \
                sprm(sprmSDyaBottom, 1440)
            word += u16(len(props)) + props
        cb_mac = len(word)

        at_table(1, self.stylesheet())
        if self.notes[False]:
            at_table(2, self.plc([c for c, _ in self.notes[False]] + [self.ccp_text], [u16(1)] * len(self.notes[False])))
            at_table(3, self.plc(self.stories[False][1], []))
        cps = [0] + self.sections
        at_table(6, self.plc(cps, [u16(0) + u32(sepx[i]) + u16(0) + u32(NONE) for i in range(len(self.sections))]))
        at_table(12, chpx_bte)
        at_table(13, papx_bte)
        at_table(15, self.fonts())
        if self.bkf:
            names = u16(0xFFFF) + u16(len(self.bkf)) + u16(0)
            for name, _, _ in self.bkf:
                data, units = utf16(name)
                names += u16(units) + data
            at_table(21, names)
            order = sorted(range(len(self.bkf)), key=lambda i: self.bkf[i][2])
            ibkl = {i: k for k, i in enumerate(order)}
            total = self.cp()
            at_table(22, self.plc([b[1] for b in self.bkf] + [total], [u16(ibkl[i]) + u16(0)
                                                                        for i in range(len(self.bkf))]))
            at_table(23, self.plc([self.bkf[i][2] for i in order] + [total], []))
        at_table(31, self.dop())
        pieces = self.plc([0, self.cp()], [u16(0) + u32(self.fc(0)) + u16(0)])
        at_table(33, b"\x02" + u32(len(pieces)) + pieces)
        if self.notes[True]:
            at_table(46, self.plc([c for c, _ in self.notes[True]] + [self.ccp_text], [u16(1)] * len(self.notes[True])))
            at_table(47, self.plc(self.stories[True][1], []))

        # The file information block.
        fib = bytearray()
        fib += u16(0xA5EC) + u16(0x00C1) + u16(0) + u16(0x0409) + u16(0)
        fib += u16(0x1200)  # the table stream is 1Table; characters beyond 8 bits
        fib += u16(0x00BF) + u32(0) + bytes([0, 0]) + u16(0) + u16(0) + u32(0) + u32(0)
        fib += u16(14) + b"\0" * 26 + u16(0x0409)
        lw = [cb_mac, 0, 0, self.ccp_text, self.stories[False][0], 0, 0, 0, self.stories[True][0], 0, 0] + [0] * 11
        fib += u16(22) + b"".join(u32(v) for v in lw)
        pairs = [0] * (93 * 2)
        for index, (fc, lcb) in fields.items():
            pairs[2 * index], pairs[2 * index + 1] = fc, lcb
        fib += u16(93) + b"".join(u32(v) for v in pairs) + u16(0)
        word[:len(fib)] = fib

        # The text stream stands in sectors of its own, never in the mini stream, as it does in the
        # word processor's files (some readers take it from there only).
        word.extend(b"\0" * max(0, MINI_CUTOFF - len(word)))
        streams = [("WordDocument", bytes(word)), ("1Table", bytes(table))]
        streams.append(("\x05SummaryInformation", self.summary()))
        return compound_file(streams)

    def pages(self, runs, word, papx):
        """Property pages of RUNS ([fc, fc2) with their properties) at WORD's end; their table."""
        entry = 13 if papx else 1
        bte_fcs, bte_pns = [], []
        i = 0
        while i < len(runs):
            # As many runs as fit: their offsets from the page's start, their properties from its
            # end down (each at an even place, one copy of each), the count in its last byte.
            placed, bodies, free = [], {}, 511
            while i < len(runs) and len(placed) < 101:
                props = runs[i][2]
                body = self.papx_body(props) if papx else (bytes([len(props)]) + props if props else b"")
                room = free if not body or body in bodies else (free - len(body)) & ~1
                n = len(placed) + 1
                if 4 * (n + 1) + entry * n > room:
                    break
                if body and body not in bodies:
                    bodies[body] = free = room
                placed.append((runs[i], bodies.get(body, 0)))
                i += 1
            if not placed:
                raise ValueError("a property list too long for a page")
            page = bytearray(SECTOR)
            n = len(placed)
            for k, ((fc, _, _), _) in enumerate(placed):
                page[4 * k:4 * k + 4] = u32(fc)
            page[4 * n:4 * n + 4] = u32(placed[-1][0][1])
            for k, (_, offset) in enumerate(placed):
                page[4 * (n + 1) + entry * k] = offset // 2
            for body, offset in bodies.items():
                page[offset:offset + len(body)] = body
            page[511] = n
            bte_fcs.append(placed[0][0][0])
            bte_pns.append(len(word) // SECTOR)
            word += page
        return b"".join(u32(v) for v in bte_fcs + [runs[-1][1]]) + b"".join(u32(v) for v in bte_pns)

    @staticmethod
    def papx_body(grpprl):
        if len(grpprl) % 2:
            return bytes([(len(grpprl) + 1) // 2]) + grpprl
        return bytes([0, len(grpprl) // 2]) + grpprl

    @staticmethod
    def plc(cps, data):
        return b"".join(u32(c) for c in cps) + b"".join(data)

    def stylesheet(self):
        d = self.doc

        def std(sti, stk, base, nxt, name, upxs):
            out = u16(sti) + u16(stk | base << 4) + u16(len(upxs) | nxt << 4) + u16(0) + u16(0)
            data, units = utf16(name)
            out += u16(units) + data + u16(0)
            for upx in upxs:
                if len(out) % 2:
                    out += b"\0"
                out += u16(len(upx)) + upx
            if len(out) % 2:
                out += b"\0"
            return out

        normal = std(0, 1, 0xFFF, 0, "Normal", [u16(0), sprm(sprmCHps, 24)])
        default_font = std(65, 2, 0xFFF, 10, "Default Paragraph Font", [b""])
        entries = [normal] + [b""] * 9 + [default_font] + [b""] * 4
        for name, k in d.styles.items():
            entries.append(std(0xFFE, 1, 0, 15 + k, name, [u16(15 + k), b""]))
        stshi = u16(len(entries)) + u16(10) + u16(1) + u16(0x5B) + u16(15) + u16(0) + u16(0) + u16(0) + u16(0)
        out = u16(len(stshi)) + stshi
        for e in entries:
            if len(e) > 0xFFFF:
                raise ValueError("a style too long for its entry")
            out += u16(len(e)) + e
        return out

    def fonts(self):
        out = u16(len(self.doc.fonts)) + u16(0)
        for name in self.doc.fonts:  # in the order of their indexes
            family = 0x10 if name == "Times New Roman" else 0x20 if name == "Arial" else 0x50 if name == "Symbol" \
                else 0x00
            xsz = name.encode("utf-16-le") + u16(0)
            body = bytes([family | 0x04 | 0x02]) + u16(400) + bytes([2 if name == "Symbol" else 0, 0])
            body += b"\0" * 10 + b"\0" * 24 + xsz
            out += bytes([len(body)]) + body
        return out

    @staticmethod
    def dop():
        dop = bytearray(500)
        dop[0] = 0x02  # widows and orphans kept
        dop[2:4] = u16(1 << 2)  # footnotes numbered from 1
        dop[10:12] = u16(720)  # a tab stop every half inch
        dop[52:54] = u16(1 << 2)  # endnotes numbered from 1
        return bytes(dop)

    def summary(self):
        props = [(1, u16(2) + u16(0) + u16(1252) + u16(0))]
        for pid, text in ((2, self.doc.title), (4, self.doc.author)):
            if not text:
                continue
            try:
                data = text.encode("cp1252") + b"\0"
                value = u32(0x1E) + u32(len(data)) + data
            except UnicodeEncodeError:
                data = text.encode("utf-16-le") + u16(0)
                value = u32(0x1F) + u32(len(data) // 2) + data
            props.append((pid, value + b"\0" * (-len(value) % 4)))
        offset, body, index = 8 + 8 * len(props), b"", b""
        for pid, value in props:
            index += u32(pid) + u32(offset + len(body))
            body += value
        section = u32(8 + len(index) + len(body)) + u32(len(props)) + index + body
        fmtid = bytes.fromhex("E0859FF2F94F6810AB9108002B27B3D9")
        return u16(0xFFFE) + u16(0) + u32(0x00020006) + b"\0" * 16 + u32(1) + fmtid + u32(48) + section


def compound_file(streams):
    """A compound file of STREAMS ([(name, bytes)]) under its root."""
    big, mini = [], bytearray()
    entries = []  # (name, kind, start, size)
    mini_fat = []
    for name, data in streams:
        if len(data) < MINI_CUTOFF:
            start = len(mini) // MINI_SECTOR if data else END
            count = -(-len(data) // MINI_SECTOR)
            mini_fat += [start + k + 1 for k in range(count - 1)] + ([END] if count else [])
            mini += data + b"\0" * (-len(data) % MINI_SECTOR)
            entries.append((name, 2, start, len(data), True))
        else:
            entries.append((name, 2, None, len(data), False))
            big.append((len(entries) - 1, data))
    # Sectors: the streams, the mini stream, the mini table, the directory, then the tables.
    sectors = bytearray()
    fat = []

    def place(data):
        start = len(sectors) // SECTOR
        n = -(-len(data) // SECTOR)
        if n == 0:
            return END
        sectors.extend(data + b"\0" * (-len(data) % SECTOR))
        fat.extend([start + k + 1 for k in range(n - 1)] + [END])
        return start

    starts = {}
    for index, data in big:
        starts[index] = place(data)
    mini_start = place(bytes(mini)) if mini else END
    mini_fat_bytes = b"".join(u32(v) for v in mini_fat)
    mini_fat_bytes += b"\xff" * (-len(mini_fat_bytes) % SECTOR)
    mini_fat_start = place(mini_fat_bytes) if mini_fat else END
    # The directory: the root, then the streams as a tree by name (shorter names first, then by
    # upper case), balanced: red only on its deepest level when that level is not full, so that
    # every path holds as many black entries.
    order = sorted(range(len(entries)), key=lambda i: (len(entries[i][0]), entries[i][0].upper()))
    links, depth = {}, {}

    def tree(lo, hi, level):
        if lo >= hi:
            return NONE
        mid = (lo + hi) // 2
        depth[order[mid]] = level
        links[order[mid]] = (tree(lo, mid, level + 1), tree(mid + 1, hi, level + 1))
        return order[mid] + 1

    top = tree(0, len(order), 0)
    deepest = max(depth.values(), default=0)
    full = sum(1 for v in depth.values() if v == deepest) == 2 ** deepest

    def entry(name, kind, left, right, child, start, size, red=False):
        raw = name.encode("utf-16-le")
        return raw + b"\0" * (64 - len(raw)) + u16(len(raw) + 2) + bytes([kind, 0 if red else 1]) + u32(left) + \
            u32(right) + u32(child) + b"\0" * 16 + u32(0) + b"\0" * 16 + u32(start) + u32(size) + u32(0)

    directory = entry("Root Entry", 5, NONE, NONE, top, mini_start, len(mini))
    for i, (name, kind, start, size, small) in enumerate(entries):
        left, right = links[i]
        directory += entry(name, kind, left, right, NONE, start if small else starts[i], size,
                           depth[i] == deepest and not full)
    directory += b"\0" * (-len(directory) % SECTOR)
    dir_start = place(bytes(directory))
    # The allocation table covers itself and the extension sectors listing it past the header's 109.
    used = len(sectors) // SECTOR
    fat_count = difat_count = 0
    while True:
        total = used + fat_count + difat_count
        need_fat = -(-total // 128)
        need_difat = max(0, -(-(need_fat - 109) // 127))
        if need_fat == fat_count and need_difat == difat_count:
            break
        fat_count, difat_count = need_fat, need_difat
    fat_sectors = list(range(used, used + fat_count))
    difat_sectors = list(range(used + fat_count, used + fat_count + difat_count))
    fat += [FAT_SECTOR] * fat_count + [DIFAT_SECTOR] * difat_count
    fat += [FREE] * (fat_count * 128 - len(fat))
    sectors += b"".join(u32(v) for v in fat)
    rest = fat_sectors[109:]
    for k, s in enumerate(difat_sectors):
        chunk = rest[127 * k:127 * (k + 1)]
        nxt = difat_sectors[k + 1] if k + 1 < len(difat_sectors) else END
        sectors += b"".join(u32(v) for v in chunk) + b"\xff\xff\xff\xff" * (127 - len(chunk)) + u32(nxt)
    header = bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 16 + u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9) + u16(6)
    header += b"\0" * 6 + u32(0) + u32(fat_count) + u32(dir_start) + u32(0) + u32(MINI_CUTOFF)
    header += u32(mini_fat_start) + u32(len(mini_fat_bytes) // SECTOR if mini_fat else 0)
    header += u32(difat_sectors[0] if difat_sectors else END) + u32(difat_count)
    header += b"".join(u32(v) for v in fat_sectors[:109]) + b"\xff\xff\xff\xff" * (109 - min(109, fat_count))
    return header + bytes(sectors)


# -- files of one count, for the growth checks and the command line --

def words(i):
    return "Paragraph %d holds a few words of text." % i


def k_paragraphs(n, strings=None):
    """N paragraphs of a few words."""
    doc = Document(strings)
    for i in range(n):
        doc.paragraph([words(i)])
    return doc


def k_runs(n, strings=None):
    """One paragraph of N runs of a word each, bold, italic, sized and in fonts in turn."""
    doc = Document(strings)
    looks = [dict(bold=True), dict(italic=True), dict(size=14), dict(font="Arial"), dict()]
    doc.paragraph([Run("word%d " % (i % 1000), **looks[i % len(looks)]) for i in range(n)])
    return doc


def k_table_rows(n, strings=None):
    """A table of N rows of 4 cells, and a paragraph after it."""
    doc = Document(strings)
    if n:
        doc.table([["r%dc%d" % (r, c) for c in range(4)] for r in range(n)])
    doc.paragraph(["end"])
    return doc


def k_sections(n, strings=None):
    """N sections of a paragraph each, each starting a page."""
    doc = Document(strings)
    for i in range(n):
        doc.paragraph(["Section %d." % i])
        doc.section_break()
    doc.paragraph(["The last section."])
    return doc


def k_footnotes(n, strings=None):
    """N paragraphs, each holding a footnote."""
    doc = Document(strings)
    for i in range(n):
        doc.paragraph(["Text %d" % i, Footnote("Note %d." % i)])
    return doc


def k_endnotes(n, strings=None):
    """N paragraphs, each holding an endnote."""
    doc = Document(strings)
    for i in range(n):
        doc.paragraph(["Text %d" % i, Endnote("Endnote %d." % i)])
    return doc


def k_bookmarks(n, strings=None):
    """N paragraphs, each inside a bookmark of its own."""
    doc = Document(strings)
    for i in range(n):
        doc.bookmark("mark%d" % i, "Text %d" % i)
    return doc


KINDS = {name[2:].replace("_", "-"): f for name, f in list(globals().items()) if name.startswith("k_")}


def main(argv):
    args, strings = argv[1:], {}
    while "--string" in args:
        k = args.index("--string")
        slot, _, length = (args[k + 1] if k + 1 < len(args) else "").partition("=")
        strings[slot] = ("%s " % slot * (int(length or 0) // (len(slot) + 1) + 1))[:int(length or 0)]
        del args[k:k + 2]
    if len(args) != 3 or args[0] not in KINDS or set(strings) - set(SLOTS):
        print(__doc__ + "\nkinds: " + " ".join(sorted(KINDS)) + "\nslots:\n" +
              "".join("  %s: %s\n" % s for s in SLOTS.items()), file=sys.stderr)
        return 2
    with open(args[2], "wb") as f:
        f.write(KINDS[args[0]](int(args[1]), strings).bytes())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
