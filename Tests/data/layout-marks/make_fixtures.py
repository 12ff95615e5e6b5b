#!/usr/bin/python3
"""Re-makes the fixtures of the marks and labels tests of Tests/KDN/layout/test_KDNMarksAndLabels.cpp
(run from any folder). Letter pages with 1 in margins, Liberation Serif 12 pt, no space after
paragraphs; with --reference also the words of LibreOffice's PDF of each (pdftotext -bbox), one
"page N" line per page and "X0 Y0 X1 Y1 WORD" lines, as <name>-<extension>.words.

custom_footnotes.docx: "Alpha" with a footnote whose mark is its own "*" (customMarkFollows), "Beta"
with a numbered footnote, "Gamma" with a footnote marked "+", "Delta" with a numbered one. The notes
read "StarNote", "FirstNote", "PlusNote", "SecondNote".
custom_endnotes.docx: the same with endnotes ("StarEnd", "FirstEnd", "PlusEnd", "SecondEnd"), numbered
in lower-case roman.

justified_numbers.docx: three justified paragraphs of a decimal list ("1.", "2.", "3."; text at 36 pt, the
number at 18 pt, a tab after it), each of two lines of "wordN" words ("OneN", "TwoN", "ThreeN").
justified_bullets.docx: the same with a bullet list ("o" in Liberation Serif): the label of every
paragraph after the first follows a justified line.

anchor_ids.html: a bulleted and a numbered list, each of two items with a bold first word; the first item
of each begins with an empty anchor <a id> (a bookmark), the second does not.
anchor_names.html: the same with <a name> anchors holding the item's first word.
(LibreOffice's PDF of these two begins with an empty page and leaves out the "Lists" paragraph; the
tests read only its list labels.)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import OD, PAGE  # noqa: E402
from letter_fixture import NS, package, write_pdf_words  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SUP = '<w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'


def custom_notes(tag, texts, name, sect=''):
    """Four notes: the first and third marked by their own symbol, the others numbered."""
    marks = ['*', None, '+', None]
    sep = (f'<w:{tag} w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:{tag}>'
           f'<w:{tag} w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r>'
           f'</w:p></w:{tag}>')

    def note(i, mark, text):
        # A note of its own mark shows that mark in the notes area too, as a plain raised run.
        head = f'<w:r>{SUP}<w:t>{mark}</w:t></w:r>' if mark else f'<w:r>{SUP}<w:{tag}Ref/></w:r>'
        return (f'<w:{tag} w:id="{i}"><w:p>{head}<w:r><w:t xml:space="preserve"> {text}</w:t></w:r></w:p>'
                f'</w:{tag}>')

    part = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:{tag}s {NS}>{sep}' +
            ''.join(note(i, m, t) for i, (m, t) in enumerate(zip(marks, texts), 1)) + f'</w:{tag}s>')
    body = ''
    for i, (word, mark) in enumerate(zip(['Alpha', 'Beta', 'Gamma', 'Delta'], marks), 1):
        if mark:
            # The mark's text follows the reference in its run, as word processors write it.
            ref = f'<w:r>{SUP}<w:{tag}Reference w:customMarkFollows="1" w:id="{i}"/><w:t>{mark}</w:t></w:r>'
        else:
            ref = f'<w:r>{SUP}<w:{tag}Reference w:id="{i}"/></w:r>'
        body += f'<w:p><w:r><w:t>{word}</w:t></w:r>{ref}<w:r><w:t xml:space="preserve"> after</w:t></w:r></w:p>'
    body += f'<w:sectPr>{sect}{PAGE}</w:sectPr>'
    rels = f'<Relationship Id="rId2" Type="{OD}{tag}s" Target="{tag}s.xml"/>'
    package(os.path.join(HERE, name), body, {f'word/{tag}s.xml': part}, rels)


def justified_list(name, fmt, text, font=''):
    """Three justified list paragraphs of two lines each."""
    rfonts = f'<w:rPr><w:rFonts w:ascii="{font}" w:hAnsi="{font}"/></w:rPr>' if font else ''
    numbering = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:numbering {NS}>'
                 '<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>'
                 f'<w:numFmt w:val="{fmt}"/><w:lvlText w:val="{text}"/><w:lvlJc w:val="left"/>'
                 f'<w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr>{rfonts}</w:lvl></w:abstractNum>'
                 '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>')
    body = ''
    for word in ('One', 'Two', 'Three'):
        words = ' '.join(f'{word}{n}' for n in range(1, 15))
        body += ('<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr><w:jc w:val="both"/>'
                 f'</w:pPr><w:r><w:t>{words}</w:t></w:r></w:p>')
    body += f'<w:sectPr>{PAGE}</w:sectPr>'
    rels = f'<Relationship Id="rId2" Type="{OD}numbering" Target="numbering.xml"/>'
    package(os.path.join(HERE, name), body, {'word/numbering.xml': numbering}, rels)


def anchored_lists(name, anchor):
    """Two lists whose first items begin with a bookmark."""
    items = ''
    for tag, first, second in (('ul', 'Node', 'Deno'), ('ol', 'Build', 'Test')):
        items += (f'<{tag}><li>{anchor(first)} runs</li>'
                  f'<li><b>{second}</b> runs</li></{tag}>\n')
    with open(os.path.join(HERE, name), 'w', newline='') as f:
        f.write('<html><body>\n<p>Lists</p>\n' + items + '</body></html>\n')


FIXTURES = ['custom_footnotes.docx', 'custom_endnotes.docx', 'justified_numbers.docx', 'justified_bullets.docx',
            'anchor_ids.html', 'anchor_names.html']


def main():
    custom_notes('footnote', ['StarNote', 'FirstNote', 'PlusNote', 'SecondNote'], 'custom_footnotes.docx')
    custom_notes('endnote', ['StarEnd', 'FirstEnd', 'PlusEnd', 'SecondEnd'], 'custom_endnotes.docx',
                 '<w:endnotePr><w:numFmt w:val="lowerRoman"/></w:endnotePr>')
    justified_list('justified_numbers.docx', 'decimal', '%1.')
    justified_list('justified_bullets.docx', 'bullet', 'o', 'Liberation Serif')
    anchored_lists('anchor_ids.html',
                   lambda w: f'<a id="at{w}"></a><b>{w}</b>')
    anchored_lists('anchor_names.html',
                   lambda w: f'<a name="at{w}"><b>{w}</b></a>')
    if '--reference' in sys.argv:
        for name in FIXTURES:
            write_pdf_words(os.path.join(HERE, name), os.path.join(HERE, name.replace('.', '-') + '.words'))


if __name__ == '__main__':
    main()
