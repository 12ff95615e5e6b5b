#!/usr/bin/env python3
"""Re-makes the documents of the floating-object placement tests (Tests/KDN/layout/test_KDNFloats.cpp).

Every page is 8.5 x 11 in with 1 in margins (a column 468 pt wide from x 72 pt, the text from
y 72 pt), 12 pt Liberation Serif, single spacing, no paragraph spacing. Text boxes are 90 x 36 pt
with an inner spacing of 7.2 pt at the sides and 3.6 pt above, so a box's word starts 7.2 pt right
of its left edge and its top 3.6 pt below the box's top.

place.docx
    one page for each box with text around it on both sides (the last, in front of the text),
    standing (at least partly) in the column, anchored in the fourth paragraph of the page (three paragraphs of filler before it) and
    placed by the file from the page, the margin, the column or the paragraph, by offset or by
    alignment; the box's word names its case (Boxa, Boxb, ...), where each stands is in PLACES.
bothsides.docx
    a box 90 pt wide centred in the column (x 261 to 351 pt) with text on both sides, in a long
    paragraph: the paragraph's rows go on on both sides of it, as LibreOffice sets them Word00 to
    Word03 from x 72 pt, Word04 to Word07 from x 351 pt on the first line, and so on beside it.
sides.docx
    a box 90 pt wide 150 pt into the column (x 222 to 312 pt) in a long paragraph, one a page, whose
    text goes on its left only, its right only, and on the side with more room (the right): Word00
    from x 72 pt, x 312 pt and x 312 pt, the rows below it from x 72 pt.
picside.docx
    the same as the first page of sides.docx with a picture 90 x 36 pt for the box (text at its
    left only): Word00 and Word03 from x 72 pt, a row apart.
carry.docx
    a box 90 x 100 pt at the column's left, 30 pt below the top of its paragraph of one short row (x
    72, y 102 to 202 pt), and a long paragraph after it: that paragraph's first row (y 85.8 pt)
    takes the whole column, as the box begins below it; its rows beside the box start at x 162 pt.
topbottom.docx
    a picture 144 x 72 pt with text above and below it, 40 pt below its paragraph's top: the
    paragraph's first two rows stand above it and the rest below it.
topbottom15.docx
    the same with the picture's paragraph 1.5-spaced: its second row (20.7 to 41.4 pt below the
    paragraph's top) still stands above the picture, as its text (13.8 pt high) ends above it.
spaced.docx
    a box 90 x 36 pt in front of the text, placed at the top of its paragraph ("Spacedrow"), whose
    style gives it 48 pt of space before, after a paragraph "Opening": the box stands at the
    paragraph's top above that space (its word at y 89.2 pt), the paragraph's row 48 pt below it
    (y 133.6 pt), as LibreOffice sets them.
footer.docx
    a footer (0.5 in from the page's foot, its line at y 742 pt) holding two boxes 90 x 500 pt with
    text around them: one 450 pt above the footer's paragraph (x 72, y 292 pt), one 300 pt into the
    column at the page's foot (x 372, y 292 pt); standing from the footer line down they would run
    far off the page.

Usage: make_floats.py   (writes beside itself)
"""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'frames'))
import make_fixtures as mf  # noqa: E402

EMU = mf.EMU
SQUARE = '<wp:wrapSquare wrapText="bothSides"/>'
FILLER = 'Filler words stand in the column before the box and take the room of two lines or so here.'
AFTER = ' '.join(['Flowing text goes on around the box on the page.'] * 8)


def posv_align(rel, align):
    return f'<wp:positionV relativeFrom="{rel}"><wp:align>{align}</wp:align></wp:positionV>'


def posh_align(rel, align):
    return f'<wp:positionH relativeFrom="{rel}"><wp:align>{align}</wp:align></wp:positionH>'


# Each case: its word, its horizontal and vertical position, and where LibreOffice draws the box's
# top left corner on its page (points).
PLACES = [
    ('Boxa', mf.pos('H', 'page', 36), posv_align('margin', 'bottom')),
    ('Boxb', mf.pos('H', 'column', 200), mf.pos('V', 'paragraph', 50)),
    ('Boxc', posh_align('margin', 'center'), posv_align('page', 'center')),
    ('Boxd', posh_align('margin', 'right'), posv_align('margin', 'top')),
    ('Boxe', mf.pos('H', 'column', 0), mf.pos('V', 'margin', 300)),
    ('Boxf', mf.pos('H', 'margin', 100), mf.pos('V', 'page', 400)),
    ('Boxg', posh_align('page', 'right'), posv_align('margin', 'center')),
    ('Boxh', posh_align('column', 'left'), mf.pos('V', 'line', 20)),
    # In front of the text, the same placement as one with text around it.
    ('Boxi', mf.pos('H', 'column', 200), mf.pos('V', 'line', 20)),
]


def place_docx(path):
    pages = []
    for ident, (word, posh, posv) in enumerate(PLACES, 1):
        wrap = '<wp:wrapNone/>' if word == 'Boxi' else SQUARE
        box = mf.anchor(ident, word, wrap, posh, posv, 90, 36, mf.text_box(word, 90, 36))
        first = mf.para(FILLER, '<w:pPr><w:pageBreakBefore/></w:pPr>' if pages else '')
        pages.append(first + mf.para(FILLER) * 2 + mf.para(AFTER, box) + mf.para(AFTER))
    mf.docx(path, ''.join(pages))


def bothsides_docx(path):
    box = mf.anchor(1, 'Middle', SQUARE, posh_align('margin', 'center'), mf.pos('V', 'paragraph', 0), 90, 36,
                    mf.text_box('Middlebox', 90, 36))
    words = ' '.join(f'Word{n:02d}' for n in range(60))
    mf.docx(path, mf.para(words, box))


def sides_docx(path):
    words = ' '.join(f'Word{n:02d}' for n in range(40))
    pages = []
    for ident, side in enumerate(('left', 'right', 'largest'), 1):
        box = mf.anchor(ident, 'Side', f'<wp:wrapSquare wrapText="{side}"/>', mf.pos('H', 'column', 150),
                        mf.pos('V', 'paragraph', 0), 90, 36, mf.text_box('Sidebox', 90, 36))
        pages.append(mf.para(words, ('<w:pPr><w:pageBreakBefore/></w:pPr>' if pages else '') + box))
    mf.docx(path, ''.join(pages))


def picside_docx(path):
    words = ' '.join(f'Word{n:02d}' for n in range(40))
    pict = mf.anchor(1, 'Side', '<wp:wrapSquare wrapText="left"/>', mf.pos('H', 'column', 150),
                     mf.pos('V', 'paragraph', 0), 90, 36, mf.picture(90, 36))
    mf.docx(path, mf.para(words, pict), with_picture=True)


def carry_docx(path):
    box = mf.anchor(1, 'Low', SQUARE, mf.pos('H', 'column', 0), mf.pos('V', 'paragraph', 30), 90, 100,
                    mf.text_box('Lowbox', 90, 100))
    words = ' '.join(f'Next{n:02d}' for n in range(80))
    mf.docx(path, mf.para('Shortrow', box) + mf.para(words))


def topbottom_docx(path, spacing=''):
    pict = mf.anchor(1, 'Square', '<wp:wrapTopAndBottom/>', mf.pos('H', 'column', 180), mf.pos('V', 'paragraph', 40),
                     144, 72, mf.picture(144, 72))
    mf.docx(path, mf.para('Abovewords stand on the paragraph before.') +
            mf.para('Firstrow stands above the picture and more words follow it so that they run on past the '
                    'end of the first row into the next one below the picture.', spacing + pict) +
            mf.para('Afterwords follow it.'), with_picture=True)


def spaced_docx(path):
    box = mf.anchor(1, 'Low', '<wp:wrapNone/>', mf.pos('H', 'column', 0), mf.pos('V', 'paragraph', 0), 90, 36,
                    mf.text_box('Lowbox', 90, 36))
    spaced = mf.para('Spacedrow', box).replace('<w:p>', '<w:p><w:pPr><w:pStyle w:val="Spaced"/></w:pPr>', 1)
    mf.docx(path, mf.para('Opening row') + spaced + mf.para('Closing row'))
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    parts['word/styles.xml'] = parts['word/styles.xml'].replace(
        b'</w:styles>', b'<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>'
        b'</w:style><w:style w:type="paragraph" w:styleId="Spaced"><w:name w:val="Spaced"/><w:pPr>'
        b'<w:spacing w:before="960"/></w:pPr></w:style></w:styles>')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def footer_docx(path):
    up = mf.anchor(1, 'Up', SQUARE, mf.pos('H', 'column', 0), mf.pos('V', 'paragraph', -450), 90, 500,
                   mf.text_box('Upword', 90, 500))
    bottom = mf.anchor(2, 'Bottom', SQUARE, mf.pos('H', 'column', 300), posv_align('page', 'bottom'), 90, 500,
                       mf.text_box('Bottomword', 90, 500))
    footer = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr {mf.W_NS}>'
              + mf.para('Footerline', up + bottom) + '</w:ftr>')
    mf.docx(path, mf.para('Bodyword stands on the page.'))
    # Give the package its footer: the section names it, the parts list it.
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    parts['word/footer1.xml'] = footer.encode()
    parts['word/document.xml'] = parts['word/document.xml'].replace(
        b'<w:sectPr>', b'<w:sectPr><w:footerReference w:type="default" r:id="rIdFtr"/>')
    parts['word/_rels/document.xml.rels'] = parts['word/_rels/document.xml.rels'].replace(
        b'</Relationships>',
        b'<Relationship Id="rIdFtr" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        b'footer" Target="footer1.xml"/></Relationships>')
    parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
        b'</Types>', b'<Override PartName="/word/footer1.xml" '
        b'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/></Types>')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


if __name__ == '__main__':
    place_docx(os.path.join(HERE, 'place.docx'))
    bothsides_docx(os.path.join(HERE, 'bothsides.docx'))
    sides_docx(os.path.join(HERE, 'sides.docx'))
    picside_docx(os.path.join(HERE, 'picside.docx'))
    carry_docx(os.path.join(HERE, 'carry.docx'))
    topbottom_docx(os.path.join(HERE, 'topbottom.docx'))
    topbottom_docx(os.path.join(HERE, 'topbottom15.docx'),
                   '<w:pPr><w:spacing w:line="360" w:lineRule="auto"/></w:pPr>')
    footer_docx(os.path.join(HERE, 'footer.docx'))
    spaced_docx(os.path.join(HERE, 'spaced.docx'))
