#!/usr/bin/env python3
"""Re-makes frames.docx (standard library only). Run from this folder: /usr/bin/python3 make_frames.py

frames.docx holds a paragraph, then three consecutive paragraphs with the same frame (w:framePr
without a drop cap: 3 inches wide, 1 inch right of the margin and 0.5 inch below the paragraph,
text around it), which make one frame of three paragraphs, the second with a checkbox form field
before its text, and a paragraph after the frame.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from docx_fixture import R, W, first_parts, write_package  # noqa: E402

FRAME = ('<w:pPr><w:framePr w:w="4320" w:hSpace="180" w:wrap="around" w:vAnchor="text" w:hAnchor="margin" '
         'w:x="1440" w:y="720"/></w:pPr>')


def run(text):
    return f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r>'


def para(*runs, props=''):
    return '<w:p>' + props + ''.join(runs) + '</w:p>'


checkbox = ('<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="Check1"/><w:enabled/>'
            '<w:calcOnExit w:val="0"/><w:checkBox><w:sizeAuto/><w:default w:val="0"/></w:checkBox></w:ffData>'
            '</w:fldChar></w:r><w:r><w:instrText xml:space="preserve"> FORMCHECKBOX </w:instrText></w:r>'
            '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>')

document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}" xmlns:r="{R}">'
            '<w:body>'
            + para(run('Before the frame.'))
            + para(run('First line of the frame.'), props=FRAME)
            + para(checkbox, run(' Test a checkbox within a textbox'), props=FRAME)
            + para(run('Third line of the frame.'), props=FRAME)
            + para(run('After the frame.'))
            + '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')

write_package('frames.docx', {**first_parts(), 'word/document.xml': document})
