#!/usr/bin/env python3
"""Re-makes shape-places.rtf and shape-places.txt (standard library only).
Run from this folder: /usr/bin/python3 make_shapeplaces.py

shape-places.rtf holds six floating text boxes (\\shp with \\shptxt), each in a paragraph of its
own, each with another wrap, side and reference:
  BoxSquare   square, text on both sides, 72 x 36 pt from the column and the paragraph
  BoxTight    tight, text on its left only, 288 x 72 pt from the page and the margin
  BoxAlone    text above and below only, 36 x 18 pt from the margin and the paragraph
  BoxThrough  through, text on the wider side, 108 x 144 pt; the keywords leave the references to
              the properties posrelh (margin) and posrelv (page)
  BoxByChar   square, text on its right only, 18 x 9 pt from the character and the line (properties
              only: no keyword names them)
  BoxKeywordsLeft  square, text on its right only, 54 x 27 pt from the page and the margin: the
              keywords hand the references to the properties, which give none
shape-places.txt gives, a line each, the box's text, the wrap and side as a DOCX save writes them
(w10:wrap type and side; both sides goes unsaid, written "-"), its offsets in points and what they
count from (mso-position-horizontal-relative, mso-position-vertical-relative).
"""

BOXES = [
    # text, \shpwr, \shpwrk, left, top (twips), across keyword, down keyword, properties,
    # then what a DOCX save says: wrap, side, across, down
    ('BoxSquare', 2, 0, 1440, 720, r'\shpbxcolumn', r'\shpbypara', '', 'square', '-', 'text', 'text'),
    ('BoxTight', 4, 1, 5760, 1440, r'\shpbxpage', r'\shpbymargin', '', 'tight', 'left', 'page', 'margin'),
    ('BoxAlone', 1, 0, 720, 360, r'\shpbxmargin', r'\shpbypara', '', 'topAndBottom', '-', 'margin', 'text'),
    ('BoxThrough', 5, 3, 2160, 2880, r'\shpbxcolumn\shpbxignore', r'\shpbypara\shpbyignore',
     r'{\sp{\sn posrelh}{\sv 0}}{\sp{\sn posrelv}{\sv 1}}', 'through', 'largest', 'margin', 'page'),
    ('BoxByChar', 2, 2, 360, 180, r'\shpbxcolumn\shpbxignore', r'\shpbypara\shpbyignore',
     r'{\sp{\sn posrelh}{\sv 3}}{\sp{\sn posrelv}{\sv 3}}', 'square', 'right', 'char', 'line'),
    ('BoxKeywordsLeft', 2, 2, 1080, 540, r'\shpbxpage\shpbxignore', r'\shpbymargin\shpbyignore', '', 'square',
     'right', 'page', 'margin'),
]
WIDTH, HEIGHT = 2880, 720  # twips


def shape(text, wr, wrk, left, top, across, down, props):
    wrap = rf'\shpwr{wr}' + (rf'\shpwrk{wrk}' if wr != 1 else '')
    return (rf'{{\shp{{\*\shpinst\shpleft{left}\shptop{top}\shpright{left + WIDTH}\shpbottom{top + HEIGHT}'
            rf'{across}{down}{wrap}\shpz0{{\sp{{\sn shapeType}}{{\sv 202}}}}{props}'
            rf'{{\shptxt\pard\plain {text}\par}}}}{{\shprslt {text}}}}}')


def main():
    body = ''.join(r'\pard ' + shape(*b[:8]) + f'{b[0]}Holder\\par\n' for b in BOXES)
    with open('shape-places.rtf', 'w', newline='\n') as f:
        f.write('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n' + body + '}\n')
    with open('shape-places.txt', 'w', newline='\n') as f:
        for text, _wr, _wrk, left, top, _a, _d, _p, wrap, side, across, down in BOXES:
            f.write(f'{text} {wrap} {side} {left / 20:g} {top / 20:g} {across} {down}\n')


if __name__ == '__main__':
    main()
