#!/usr/bin/python3
# Reads a compound file with python3-olefile, made to refuse every defect it knows, and checks what
# olefile leaves unchecked: every sector the table does not chain is marked free, the file holds a
# whole number of sectors, and each storage's children form a red-black tree in the format's
# order. Prints "version N sector N", then one line per stream "path<TAB>size<TAB>crc32 (8 hex)",
# sorted, then "ok" -- or "!error" and the reason.
# With --no-tree the trees are not checked (files of other writers often break the rule).
# Usage: olefile_check.py [--no-tree] FILE
import os
import sys
import zlib

import olefile
from olefile import ENDOFCHAIN, FREESECT, FATSECT, DIFSECT, NOSTREAM


def check(ole, path, trees):
    size = os.path.getsize(path)
    header = 512 if ole.sectorsize == 512 else ole.sectorsize
    if (size - header) % ole.sectorsize:
        raise ValueError('the file is not a whole number of sectors')
    nb = (size - header) // ole.sectorsize
    fat = ole.fat
    used = set()

    def chain(start, table, seen):
        s = start
        while s not in (ENDOFCHAIN, FREESECT):
            if s in seen:
                raise ValueError('a chain loops or two chains share a sector')
            seen.add(s)
            s = table[s]

    chain(ole.first_dir_sector, fat, used)
    chain(ole.first_mini_fat_sector, fat, used)
    chain(ole.root.isectStart, fat, used)
    for e in ole.direntries:
        if e is not None and e.entry_type == olefile.STGTY_STREAM and e.size >= ole.minisectorcutoff:
            chain(e.isectStart, fat, used)
    fats = sum(1 for i in range(nb) if fat[i] == FATSECT)
    difats = sum(1 for i in range(nb) if fat[i] == DIFSECT)
    if fats != ole.num_fat_sectors or difats != ole.num_difat_sectors:
        raise ValueError('the table and its list are not marked as such')
    for i in range(len(fat)):
        if i not in used and fat[i] not in (FATSECT, DIFSECT, FREESECT):
            raise ValueError('sector %d is neither used nor free' % i)
    # Red-black trees of the directory, in the format's order of names.
    def key(e):
        return (len(e.name), e.name.upper())

    def walk(sid):  # answers the black height and the names in order
        if sid == NOSTREAM:
            return 1, []
        e = ole.direntries[sid]
        lh, left = walk(e.sid_left)
        rh, right = walk(e.sid_right)
        if lh != rh:
            raise ValueError('the tree of %r is not balanced in black' % e.name)
        if e.color == 0:
            for c in (e.sid_left, e.sid_right):
                if c != NOSTREAM and ole.direntries[c].color == 0:
                    raise ValueError('a red entry %r has a red child' % e.name)
        return lh + (1 if e.color == 1 else 0), left + [key(e)] + right

    for e in ole.direntries if trees else []:
        if e is None or e.entry_type not in (olefile.STGTY_STORAGE, olefile.STGTY_ROOT):
            continue
        if e.sid_child != NOSTREAM:
            if ole.direntries[e.sid_child].color != 1:
                raise ValueError('the tree of %r has a red root' % e.name)
            names = walk(e.sid_child)[1]
            if names != sorted(names) or len(set(names)) != len(names):
                raise ValueError('the children of %r are out of order' % e.name)


trees = sys.argv[1] != '--no-tree'
path = sys.argv[-1]
try:
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    if ole.parsing_issues:
        raise ValueError('; '.join(str(p) for p in ole.parsing_issues))
    check(ole, path, trees)
    print('version %d sector %d' % (ole.dll_version, ole.sectorsize))
    rows = []
    for entry in ole.listdir(streams=True, storages=False):
        data = ole.openstream(entry).read()
        rows.append('%s\t%d\t%08x' % ('/'.join(entry), len(data), zlib.crc32(data) & 0xffffffff))
    print('\n'.join(sorted(rows)))
    ole.close()
    print('ok')
except Exception as e:
    print('!error %s' % e)
