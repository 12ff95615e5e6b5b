#!/usr/bin/python3
# Re-makes cfb-listing.txt: for every compound file of the DOC corpus, the streams that
# python3-olefile finds, each with its size and the CRC-32 of its bytes, or the error that
# olefile gives for the file. One line per stream, "name<TAB>path<TAB>size<TAB>crc32 (8 hex)";
# characters below 20 hex or above 7E in a name are written as \xNN; a file olefile refuses gives "name<TAB>!error". Paths use "/" between storages.
# Usage: make_listing.py [corpus folder]   (default: ../shared/corpus/doc beside the repository)
import os
import sys
import zlib

import olefile

here = os.path.dirname(os.path.abspath(__file__))
corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '../../../../shared/corpus/doc')
lines = []
for name in sorted(os.listdir(corpus)):
    path = os.path.join(corpus, name)
    try:
        ole = olefile.OleFileIO(path)
        rows = []
        for entry in ole.listdir(streams=True, storages=False):
            data = ole.openstream(entry).read()
            shown = ''.join(c if ' ' <= c < '\x7f' else '\\x%02x' % ord(c) for c in '/'.join(entry))
            rows.append('%s\t%s\t%d\t%08x' % (name, shown, len(data), zlib.crc32(data) & 0xffffffff))
        ole.close()
        lines.extend(sorted(rows))
    except Exception as e:  # a file olefile refuses
        lines.append('%s\t!error' % name)
with open(os.path.join(here, 'cfb-listing.txt'), 'w', encoding='utf-8') as out:
    out.write('\n'.join(lines) + '\n')
