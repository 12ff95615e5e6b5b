#!/usr/bin/env python3
"""Makes the fixtures of the tracked paragraph marks in Tests/KDN/layout/test_KDNParagraphsFromFiles.cpp
(run from this folder).

marks.docx: five paragraphs; the first one's mark is an insertion (a paragraph split in
two), the second one's a deletion (two paragraphs joined), the fourth one's text and mark are a
deletion of the whole paragraph. The first paragraph is centred, the second set right: a joined
paragraph keeps the first's.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import W, first_parts, write_package  # noqa: E402

DATE = "2020-01-01T00:00:00Z"


def mark(kind, ident):
    return f'<w:rPr><w:{kind} w:id="{ident}" w:author="Ann" w:date="{DATE}"/></w:rPr>'


def marks_docx(path):
    body = (f'<w:p><w:pPr><w:jc w:val="center"/>{mark("ins", 1)}</w:pPr>'
            '<w:r><w:t xml:space="preserve">Alpha one </w:t></w:r></w:p>'
            f'<w:p><w:pPr><w:jc w:val="right"/>{mark("del", 2)}</w:pPr>'
            '<w:r><w:t xml:space="preserve">Alpha two </w:t></w:r></w:p>'
            '<w:p><w:r><w:t>Bravo</w:t></w:r></w:p>'
            f'<w:p><w:pPr>{mark("del", 3)}</w:pPr><w:del w:id="4" w:author="Ann" w:date="{DATE}">'
            '<w:r><w:delText>Charlie</w:delText></w:r></w:del></w:p>'
            '<w:p><w:r><w:t>Delta</w:t></w:r></w:p>')
    parts = first_parts()
    parts['word/document.xml'] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}'
        '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')
    write_package(path, parts)


marks_docx("marks.docx")
