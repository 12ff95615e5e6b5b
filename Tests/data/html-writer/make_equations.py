#!/usr/bin/python3
"""Re-makes the DOCX fixtures of the tests of what an HTML or text save does with equations: it
writes each as its text and says how many it wrote so. Beside each, the equations the script put
in (NAME.expected.txt), after checking that pandoc reads that many equations from the DOCX.

equations-one.docx  an equation in a line of text and one on its own line (a fraction)
equations-two.docx  three equations: in a line, in a table's cell and in a table inside a cell

NAME.expected.txt lines:
  equations N     how many equations the document holds
  text TEXT       each equation's text, in document order (its text elements' text, joined)

Usage: make_equations.py   (writes beside itself; needs pandoc)
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from docx_fixture import borders, document, first_parts, write_package  # noqa: E402

M = 'http://schemas.openxmlformats.org/officeDocument/2006/math'


def mr(text):
    return f'<m:r><m:t>{text}</m:t></m:r>'


# An equation: (its XML inside m:oMath, its text).
POWER = (mr('E=m') + '<m:sSup><m:e>' + mr('c') + '</m:e><m:sup>' + mr('2') + '</m:sup></m:sSup>', 'E=mc2')
FRACTION = ('<m:f><m:num>' + mr('a+1') + '</m:num><m:den>' + mr('b') + '</m:den></m:f>', 'a+1b')
ROOT = ('<m:rad><m:radPr><m:degHide m:val="1"/></m:radPr><m:deg/><m:e>' + mr('x') + '</m:e></m:rad>', 'x')
SUM = (mr('y=') + '<m:sSub><m:e>' + mr('x') + '</m:e><m:sub>' + mr('1') + '</m:sub></m:sSub>', 'y=x1')


def run(text):
    return f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r>'


def inline(eq, before, after=''):
    return f'<w:p>{run(before)}<m:oMath>{eq[0]}</m:oMath>{run(after) if after else ""}</w:p>'


def display(eq):
    return f'<w:p><m:oMathPara><m:oMath>{eq[0]}</m:oMath></m:oMathPara></w:p>'


def table(content):
    return (f'<w:tbl><w:tblPr><w:tblW w:w="4320" w:type="dxa"/>{borders()}</w:tblPr><w:tblGrid>'
            f'<w:gridCol w:w="4320"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="4320" w:type="dxa"/></w:tcPr>'
            f'{content}</w:tc></w:tr></w:tbl>')


KINDS = {
    'equations-one': ([POWER, FRACTION], inline(POWER, 'Energy ', ' as said') + display(FRACTION)
                      + '<w:p>' + run('Plain words') + '</w:p>'),
    'equations-two': ([ROOT, SUM, POWER], inline(ROOT, 'Root ')
                      + table(inline(SUM, 'In a cell ') + table(inline(POWER, 'Deeper ')) + '<w:p/>') + '<w:p/>'),
}


def check(kind, path, want):
    """pandoc reads as many equations from the DOCX as the script put in."""
    tree = json.loads(subprocess.run(['pandoc', '-f', 'docx', '-t', 'json', path], check=True,
                                     capture_output=True, text=True).stdout)
    found = json.dumps(tree).count('"t": "Math"')
    assert found == len(want), (kind, found, len(want))


def main():
    for kind, (equations, body) in KINDS.items():
        parts = first_parts()
        parts['word/document.xml'] = document(body, xmlns=f' xmlns:m="{M}"')
        path = os.path.join(HERE, kind + '.docx')
        write_package(path, parts)
        check(kind, path, equations)
        with open(os.path.join(HERE, kind + '.expected.txt'), 'w', encoding='utf-8') as f:
            f.write(f'equations {len(equations)}\n' + ''.join(f'text {text}\n' for _, text in equations))


if __name__ == '__main__':
    main()
