#!/usr/bin/env python3
"""Re-makes the damaged packages here (standard library only). Run from this folder.

missing-parts.docx: the main document's relationships name settings, styles and a font table
that the package does not hold; the document reads without them, with a warning for each.
deep-nesting.docx: a paragraph whose tracked insertions nest 400 deep; the levels the reader keeps
are read, the deeper ones are left out with a warning naming the part.
cut-short.docx: the main document's XML ends in the middle of its second paragraph; the text up
to there is read, with a warning naming the part.
"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import first_parts  # noqa: E402

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
PARTS = {
    **first_parts(),
    'word/_rels/document.xml.rels':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{R}settings" Target="settings.xml"/>'
        f'<Relationship Id="rId2" Type="{R}styles" Target="styles.xml"/>'
        f'<Relationship Id="rId3" Type="{R}fontTable" Target="fontTable.xml"/></Relationships>',
    'word/document.xml':
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}><w:body>'
        '<w:p><w:r><w:t>The text is all here.</w:t></w:r></w:p></w:body></w:document>',
}


def write(file_name, parts):
    with zipfile.ZipFile(file_name, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), text, zipfile.ZIP_DEFLATED)


write('missing-parts.docx', PARTS)

BODY_START = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}><w:body>'
RUN = '<w:r><w:t>level</w:t></w:r>'
PLAIN = dict(PARTS)
PLAIN['word/_rels/document.xml.rels'] = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>')
write('deep-nesting.docx', dict(PLAIN, **{
    'word/document.xml': BODY_START + '<w:p><w:r><w:t>Before the nesting.</w:t></w:r></w:p><w:p>'
                         + '<w:ins>' * 400 + RUN + '</w:ins>' * 400
                         + '</w:p><w:p><w:r><w:t>After the nesting.</w:t></w:r></w:p></w:body></w:document>'}))
write('cut-short.docx', dict(PLAIN, **{
    'word/document.xml': BODY_START + '<w:p><w:r><w:t>The first paragraph is whole.</w:t></w:r></w:p>'
                         '<w:p><w:r><w:t>The second one is cut in the mid'}))
