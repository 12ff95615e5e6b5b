#!/usr/bin/env python3
"""Re-makes fields-kept.docx (standard library only; run from this folder): fields, links and
controls as Word writes them, each holding what a save must give back.

- A field inside another's instruction: IF { MERGEFIELD Paid } = "1" "yes" "no", its stored
  result "no".
- A field inside the instruction of a field without a result: SET Total { = 2 + 3 } (no
  separator, as Word writes a bookmark's setting), then REF Total showing 5.
- A table of contents' instruction in four pieces, as Word splits a long one, each piece's run
  set in its own letters; its result a line of text.
- A link with a tooltip inside a text box (a DrawingML shape with its VML fallback, both holding
  the box's text).
- A note referenced from inside a content control, its mark in the note reference style; the
  note's own mark set back to the baseline over that style (as some citation tools write it).
- A page number in the text, its marks in italics and its result in bold.
- A footer whose page number's marks are in 8 pt and whose result is in 20 pt bold.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from docx_fixture import PAGE, WORD_NAMESPACES, XML, add_parts, first_parts, write_package  # noqa: E402

W_NS = ' xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
RSID = ' w:rsidR="00C4D5E6" w:rsidRDefault="00C4D5E6"'


def para(content, ppr='', pid=1):
    return f'<w:p w14:paraId="4C5D6E{pid:02X}" w14:textId="77777777"{RSID}>{ppr}{content}</w:p>'


def r(inner, rpr=''):
    return f'<w:r>{rpr}{inner}</w:r>'


def text(words, rpr=''):
    space = ' xml:space="preserve"' if words != words.strip() else ''
    return r(f'<w:t{space}>{words}</w:t>', rpr)


def instr(words, rpr=''):
    return r(f'<w:instrText xml:space="preserve">{words}</w:instrText>', rpr)


def mark(kind, rpr=''):
    return r(f'<w:fldChar w:fldCharType="{kind}"/>', rpr)


NO_PROOF = '<w:rPr><w:noProof/></w:rPr>'


def nested_if():
    inner = mark('begin') + instr(' MERGEFIELD Paid ') + mark('separate') + text('\u00abPaid\u00bb', NO_PROOF) + \
        mark('end')
    return para(text('Paid: ') + mark('begin') + instr(' IF ') + inner + instr(' = "1" "yes" "no" ') +
                mark('separate') + text('no', NO_PROOF) + mark('end'), '', 0x10)


def set_then_ref():
    inner = mark('begin') + instr(' = 2 + 3 ') + mark('separate') + text('5', NO_PROOF) + mark('end')
    return para(mark('begin') + instr(' SET Total ') + inner + instr(' ') + mark('end') + text('Total: ') +
                mark('begin') + instr(' REF Total \\h ') + mark('separate') + text('5') + mark('end'), '', 0x11)


def toc_pieces():
    lang = '<w:rPr><w:lang w:val="en-GB"/></w:rPr>'
    pieces = [(' TOC \\o "1-3', ''), ('" \\t "Title,1', lang), (',Subtitle,2', ''), ('" \\h ', lang)]
    return para(mark('begin') + ''.join(instr(w, p) for w, p in pieces) + mark('separate') +
                text('Contents line') + mark('end'), '', 0x12)


def box_paragraph():
    link = ('<w:hyperlink r:id="rId10" w:tooltip="Opens the project page" w:history="1">'
            + text('Project page', '<w:rPr><w:rStyle w:val="Hyperlink"/></w:rPr>') + '</w:hyperlink>')
    box = f'<w:txbxContent>{para(link, "", 0x13)}</w:txbxContent>'
    choice = ('<w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
              'relativeHeight="251659264" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1" '
              'wp14:anchorId="3A4B5C6D" wp14:editId="3A4B5C6D"><wp:simplePos x="0" y="0"/>'
              '<wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH>'
              '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
              '<wp:extent cx="2286000" cy="457200"/><wp:effectExtent l="0" t="0" r="19050" b="19050"/><wp:wrapSquare '
              'wrapText="bothSides"/><wp:docPr id="1" name="Text Box 1"/><wp:cNvGraphicFramePr/>'
              '<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData '
              'uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr '
              'txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2286000" cy="457200"/></a:xfrm>'
              '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:schemeClr val="lt1"/></a:solidFill>'
              '<a:ln w="6350"><a:solidFill><a:prstClr val="black"/></a:solidFill></a:ln></wps:spPr>'
              f'<wps:txbx>{box}</wps:txbx><wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" '
              'rIns="91440" bIns="45720" anchor="t" anchorCtr="0"><a:noAutofit/></wps:bodyPr></wps:wsp>'
              '</a:graphicData></a:graphic></wp:anchor></w:drawing>')
    fallback = ('<w:pict><v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" '
                'path="m,l,21600r21600,l21600,xe"><v:stroke joinstyle="miter"/><v:path gradientshapeok="t" '
                'o:connecttype="rect"/></v:shapetype><v:shape id="Text Box 1" o:spid="_x0000_s1026" type="#_x0000_t202" '
                'style="position:absolute;margin-left:0;margin-top:0;width:180pt;height:36pt;z-index:251659264" '
                'fillcolor="white [3201]" strokeweight=".5pt"><v:textbox>'
                f'{box.replace("4C5D6E13", "4C5D6E14")}</v:textbox><w10:wrap type="square"/></v:shape></w:pict>')
    return para(r(f'<mc:AlternateContent><mc:Choice Requires="wps">{choice}</mc:Choice><mc:Fallback>{fallback}'
                  '</mc:Fallback></mc:AlternateContent>', NO_PROOF) + text('Beside the box.'), '', 0x15)


def page_in_body():
    marks, result = '<w:rPr><w:i/></w:rPr>', '<w:rPr><w:b/><w:noProof/></w:rPr>'
    return para(text('On page ') + mark('begin', marks) + instr(' PAGE ', marks) + mark('separate', marks) +
                text('1', result) + mark('end', marks), '', 0x17)


def note_in_control():
    ref = r('<w:footnoteReference w:id="1"/>', '<w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr>')
    control = ('<w:sdt><w:sdtPr><w:alias w:val="Citation"/><w:tag w:val="cite-1"/><w:id w:val="-1120914356"/>'
               f'</w:sdtPr><w:sdtEndPr/><w:sdtContent>{ref}</w:sdtContent></w:sdt>')
    return para(text('Cited.') + control, '', 0x16)


FOOTNOTES = (f'{XML}<w:footnotes{WORD_NAMESPACES}{W_NS}>'
             '<w:footnote w:type="separator" w:id="-1"><w:p w14:paraId="4C5D6E20" w14:textId="77777777"'
             f'{RSID}><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:r><w:separator/></w:r>'
             '</w:p></w:footnote><w:footnote w:type="continuationSeparator" w:id="0"><w:p w14:paraId="4C5D6E21" '
             f'w14:textId="77777777"{RSID}><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
             '<w:r><w:continuationSeparator/></w:r></w:p></w:footnote>'
             '<w:footnote w:id="1">' +
             para(r('<w:footnoteRef/>', '<w:rPr><w:rStyle w:val="FootnoteReference"/><w:b/>'
                    '<w:vertAlign w:val="baseline"/></w:rPr>') + text(' A source.'),
                  '<w:pPr><w:pStyle w:val="FootnoteText"/></w:pPr>', 0x22) +
             '</w:footnote></w:footnotes>')

PAGE_MARKS = '<w:rPr><w:sz w:val="16"/><w:szCs w:val="16"/></w:rPr>'
PAGE_RESULT = '<w:rPr><w:b/><w:noProof/><w:sz w:val="40"/><w:szCs w:val="40"/></w:rPr>'
FOOTER = (f'{XML}<w:ftr{WORD_NAMESPACES}{W_NS}>' +
          para(mark('begin', PAGE_MARKS) + instr(' PAGE ', PAGE_MARKS) + mark('separate', PAGE_MARKS) +
               text('1', PAGE_RESULT) + mark('end', PAGE_MARKS),
               '<w:pPr><w:pStyle w:val="Footer"/><w:jc w:val="center"/></w:pPr>', 0x30) + '</w:ftr>')

STYLES = (f'{XML}<w:styles{WORD_NAMESPACES}{W_NS}><w:docDefaults><w:rPrDefault><w:rPr>'
          '<w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:eastAsia="Liberation Serif" '
          'w:cs="Liberation Serif"/><w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="en-US" w:eastAsia="en-US" '
          'w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
          '<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default '
          'Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>'
          '<w:style w:type="paragraph" w:styleId="Footer"><w:name w:val="footer"/><w:basedOn w:val="Normal"/>'
          '<w:uiPriority w:val="99"/><w:unhideWhenUsed/><w:pPr><w:tabs><w:tab w:val="center" w:pos="4680"/>'
          '<w:tab w:val="right" w:pos="9360"/></w:tabs></w:pPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="FootnoteText"><w:name w:val="footnote text"/><w:basedOn '
          'w:val="Normal"/><w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/><w:pPr><w:spacing '
          'w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr>'
          '</w:style><w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote '
          'reference"/><w:basedOn w:val="DefaultParagraphFont"/><w:uiPriority w:val="99"/><w:semiHidden/>'
          '<w:unhideWhenUsed/><w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style>'
          '<w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/><w:basedOn '
          'w:val="DefaultParagraphFont"/><w:uiPriority w:val="99"/><w:unhideWhenUsed/><w:rPr><w:color '
          'w:val="0563C1" w:themeColor="hyperlink"/><w:u w:val="single"/></w:rPr></w:style></w:styles>')
SETTINGS = (f'{XML}<w:settings{WORD_NAMESPACES}{W_NS}>'
            '<w:zoom w:percent="100"/><w:defaultTabStop w:val="720"/>'
            '<w:characterSpacingControl w:val="doNotCompress"/><w:footnotePr><w:footnote w:id="-1"/>'
            '<w:footnote w:id="0"/></w:footnotePr><w:compat><w:compatSetting '
            'w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat>'
            '<w:rsids><w:rsidRoot w:val="00C4D5E6"/><w:rsid w:val="00C4D5E6"/></w:rsids></w:settings>')


def main():
    sect = (f'<w:sectPr w:rsidR="00C4D5E6"><w:footerReference w:type="default" r:id="rId4"/>{PAGE}'
            '<w:cols w:space="720"/><w:docGrid w:linePitch="360"/></w:sectPr>')
    body = nested_if() + set_then_ref() + toc_pieces() + box_paragraph() + note_in_control() + page_in_body() + sect
    parts = first_parts()
    parts['word/document.xml'] = f'{XML}<w:document{WORD_NAMESPACES}{W_NS}><w:body>{body}</w:body></w:document>'
    add_parts(parts, [('rId1', 'styles', 'styles.xml', 'styles', STYLES),
                      ('rId2', 'settings', 'settings.xml', 'settings', SETTINGS),
                      ('rId3', 'footnotes', 'footnotes.xml', 'footnotes', FOOTNOTES),
                      ('rId4', 'footer', 'footer1.xml', 'footer', FOOTER),
                      ('rId10', 'hyperlink', 'https://example.org/project', None, None)])
    # The link's target is outside the package.
    rels = parts['word/_rels/document.xml.rels']
    parts['word/_rels/document.xml.rels'] = rels.replace('Target="https://example.org/project"/>',
                                                         'Target="https://example.org/project" TargetMode="External"/>')
    del parts['word/https://example.org/project']
    write_package('fields-kept.docx', parts)


if __name__ == '__main__':
    main()
