#!/usr/bin/python3
"""What python-docx reads of each DOCX file named on the command line: a form feed, the file's
name and a line end, then "tables N" and the text of each body paragraph on a line of its own, or
"error: ..." when python-docx cannot open the file. Run by Tests/vcl/test_DocxWritePeers.cpp."""
import sys

import docx

for path in sys.argv[1:]:
    out = "\f" + path.rsplit("/", 1)[-1] + "\n"
    try:
        d = docx.Document(path)
        out += "tables %d\n" % len(d.tables)
        out += "".join(" ".join(p.text.replace("\f", " ").split("\n")) + "\n" for p in d.paragraphs)
    except Exception as e:  # noqa: BLE001 - any refusal is the answer
        out += "error: %s\n" % type(e).__name__
    sys.stdout.write(out)
