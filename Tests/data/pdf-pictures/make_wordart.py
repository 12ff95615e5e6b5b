"""Makes the fixtures of text drawn along a text path (standard library only; run from any folder):
a plain text-path shape (VML, v:textpath string=...) stretches its text to its box. Two of the kind,
each with a watermark (a text-path shape named PowerPlusWaterMarkObject in the header, behind the
text, centred on the page) beside it:

  wordart_body.docx    "Quarterly Results" in a box 300 x 60 pt in the body, above two paragraphs;
                       the watermark "CONFIDENTIAL", 415 x 138 pt, turned 315 degrees
  wordart_header.docx  "Harbour Notes" in a box 200 x 40 pt in the header; the watermark "DRAFT",
                       300 x 100 pt, not turned

The shapes are filled and not outlined, as text-path shapes are written."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import PAGE, R, W, add_parts, document, first_parts, write_package  # noqa: E402

V = 'urn:schemas-microsoft-com:vml'
O = 'urn:schemas-microsoft-com:office:office'
W10 = 'urn:schemas-microsoft-com:office:word'
NS = f'xmlns:w="{W}" xmlns:v="{V}" xmlns:o="{O}" xmlns:w10="{W10}" xmlns:r="{R}"'

# The text-path shape type (136) as files declare it.
SHAPETYPE = ('<v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" adj="10800" '
             'path="m@7,l@8,m@5,21600l@6,21600e"><v:formulas><v:f eqn="sum #0 0 10800"/>'
             '<v:f eqn="prod #0 2 1"/><v:f eqn="sum 21600 0 @1"/><v:f eqn="sum 0 0 @2"/>'
             '<v:f eqn="sum 21600 0 @3"/><v:f eqn="if @0 @3 0"/><v:f eqn="if @0 21600 @1"/>'
             '<v:f eqn="if @0 0 @2"/><v:f eqn="if @0 @4 21600"/><v:f eqn="mid @5 @6"/><v:f eqn="mid @8 @5"/>'
             '<v:f eqn="mid @7 @8"/><v:f eqn="mid @6 @7"/><v:f eqn="sum @6 0 @5"/></v:formulas>'
             '<v:path textpathok="t" o:connecttype="custom" o:connectlocs="@9,0;@10,10800;@11,21600;@12,10800" '
             'o:connectangles="270,180,90,0"/><v:textpath on="t" fitshape="t"/>'
             '<o:lock v:ext="edit" text="t" shapetype="t"/></v:shapetype>')


def wordart(text, width, height, left, top, colour):
    """A text-path shape in its own paragraph, placed from the margin and the paragraph."""
    return (f'<w:p><w:r><w:pict>{SHAPETYPE}<v:shape id="WordArt1" o:spid="_x0000_s1025" type="#_x0000_t136" '
            f'style="position:absolute;margin-left:{left}pt;margin-top:{top}pt;width:{width}pt;height:{height}pt;'
            'z-index:1;mso-position-horizontal-relative:margin;mso-position-vertical-relative:paragraph" '
            f'fillcolor="{colour}" stroked="f"><v:textpath style="font-family:&quot;Liberation Sans&quot;;'
            f'v-text-kern:t" trim="t" fitpath="t" string="{text}"/><w10:wrap type="topAndBottom"/></v:shape>'
            '</w:pict></w:r></w:p>')


def watermark(text, width, height, rotation):
    """A watermark in the header: centred on the margins, behind the text, light grey."""
    turn = f'rotation:{rotation};' if rotation else ''
    return (f'<w:p><w:r><w:pict>{SHAPETYPE}<v:shape id="PowerPlusWaterMarkObject1" o:spid="_x0000_s2049" '
            f'type="#_x0000_t136" style="position:absolute;margin-left:0;margin-top:0;width:{width}pt;'
            f'height:{height}pt;{turn}z-index:-251657216;mso-position-horizontal:center;'
            'mso-position-horizontal-relative:margin;mso-position-vertical:center;'
            'mso-position-vertical-relative:margin" o:allowincell="f" fillcolor="silver" stroked="f">'
            '<v:fill opacity=".5"/><v:textpath style="font-family:&quot;Liberation Sans&quot;;font-size:1pt" '
            f'string="{text}"/><w10:wrap anchorx="margin" anchory="margin"/></v:shape></w:pict></w:r></w:p>')


def para(text):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def header(body):
    return f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>{body}</w:hdr>'


FIXTURES = {
    'wordart_body.docx': (
        para('The figures below the title.') + wordart('Quarterly Results', 300, 60, 60, 10, 'navy') +
        para('First paragraph under the title.') + para('Second paragraph under the title.'),
        watermark('CONFIDENTIAL', 415, 138, 315) + para('')),
    'wordart_header.docx': (
        para('Body text of the second fixture.') + para('Another line of the body.'),
        wordart('Harbour Notes', 200, 40, 120, 0, 'maroon') + watermark('DRAFT', 300, 100, 0)),
}


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, (body, head) in FIXTURES.items():
        parts = first_parts()
        sect = f'<w:sectPr><w:headerReference w:type="default" r:id="rId1"/>{PAGE}</w:sectPr>'
        parts['word/document.xml'] = document(body, sect, f' xmlns:v="{V}" xmlns:o="{O}" xmlns:w10="{W10}" '
                                              f'xmlns:r="{R}"')
        add_parts(parts, [('rId1', 'header', 'header1.xml', 'header', header(head))])
        write_package(os.path.join(folder, name), parts)


if __name__ == '__main__':
    main()
