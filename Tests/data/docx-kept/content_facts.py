#!/usr/bin/env python3
"""Lists what a DOCX package says of the content make_kept_content.py puts in its packages
(standard library only; every part read with namespaces resolved, so a prefix a part uses and
does not declare fails the listing). Relationship ids are left out, a save may number them anew;
each id must stand in the relationships of the part that uses it.

Lines, in document order of each story (the main document, then headers, then comments):
  checkbox checked=V [appearance=V]        a check box control and its state
  picture in PART links to URL             a picture one clicks (PART: "a header" for any) (its drawing's link, or a link
                                           of the text around it)
  ruby BASE over GUIDE                     a phonetic guide
  chunk after "TEXT": TYPE SHA1            an imported chunk, its part's content type and bytes
  comment N: picture SHA1 | link URL       what a comment holds beside its text
  table layout=V floating=V                a table's layout and whether it floats
  row cantSplit=V jc=V                     a row's properties
  cell direction=V noWrap=V                a cell's properties
  control tag=V                            a content control around blocks or runs
Usage: content_facts.py PACKAGE.docx
"""
import hashlib
import posixpath
import sys
import xml.etree.ElementTree as ET

from package_parts import Package

W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
W14 = '{http://schemas.microsoft.com/office/word/2010/wordml}'
W15 = '{http://schemas.microsoft.com/office/word/2012/wordml}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'
WP = '{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}'

package = Package(sys.argv[1])


def target(part, rid):
    rel = package.relationships(part).get(rid)
    if rel is None:
        return f'(id {rid} missing from {part})'
    kind, where, external = rel
    if external:
        return where
    if where not in package.names:
        return f'({where} not in the package)'
    return f'{package.content_type(where)} {hashlib.sha1(package.read(where)).hexdigest()}'


def text_of(element):
    return ''.join(t.text or '' for t in element.iter(W + 't'))


def on(element, name):
    e = element.find(name) if element is not None else None
    if e is None:
        return '-'
    value = e.get(W + 'val', '1')
    # A switch is on however it is spelt.
    return {'on': '1', 'true': '1', 'off': '0', 'false': '0'}.get(value, value)


def story(part, root, facts):
    parents = {c: p for p in root.iter() for c in p}
    last_text = ['']
    for e in root.iter():
        if e.tag == W + 'p':
            t = text_of(e)
            if t:
                last_text[0] = t
        elif e.tag == W14 + 'checkbox':
            checked = e.find(W14 + 'checked')
            line = f'checkbox checked={checked.get(W14 + "val") if checked is not None else "-"}'
            appearance = parents[e].find(W15 + 'appearance')
            if appearance is not None:
                line += f' appearance={appearance.get(W15 + "val")}'
            facts.append(line)
        elif e.tag == W + 'drawing':
            link = None
            click = e.find(f'.//{WP}docPr/{A}hlinkClick')
            if click is not None:
                link = target(part, click.get(R + 'id'))
            else:
                up = parents.get(e)
                while up is not None and up.tag != W + 'hyperlink':
                    up = parents.get(up)
                if up is not None and up.get(R + 'id'):
                    link = target(part, up.get(R + 'id'))
            if link:
                # Headers are numbered as a save numbers them.
                where = 'a header' if posixpath.basename(part).startswith('header') else part
                facts.append(f'picture in {where} links to {link}')
        elif e.tag == W + 'ruby':
            facts.append(f'ruby {text_of(e.find(W + "rubyBase"))} over {text_of(e.find(W + "rt"))}')
        elif e.tag == W + 'altChunk':
            facts.append(f'chunk after "{last_text[0]}": {target(part, e.get(R + "id"))}')
        elif e.tag == W + 'tbl':
            pr = e.find(W + 'tblPr')
            layout = pr.find(W + 'tblLayout') if pr is not None else None
            floating = pr.find(W + 'tblpPr') if pr is not None else None
            facts.append(f'table layout={layout.get(W + "type") if layout is not None else "-"} '
                         f'floating={floating.get(W + "tblpY") if floating is not None else "-"}')
        elif e.tag == W + 'trPr':
            facts.append(f'row cantSplit={on(e, W + "cantSplit")} jc={on(e, W + "jc")}')
        elif e.tag == W + 'tcPr':
            facts.append(f'cell direction={on(e, W + "textDirection")} noWrap={on(e, W + "noWrap")}')
        elif e.tag == W + 'sdtPr' and e.find(W + 'tag') is not None:
            facts.append(f'control tag={e.find(W + "tag").get(W + "val")}')


facts = []
main = 'word/document.xml'
story(main, ET.fromstring(package.read(main)), facts)
for rid, (kind, where, external) in sorted(package.relationships(main).items(), key=lambda i: i[1][1]):
    if kind.rsplit('/', 1)[-1] in ('header', 'footer') and not external and where in package.names:
        story(where, ET.fromstring(package.read(where)), facts)
for rid, (kind, where, external) in package.relationships(main).items():
    if kind.rsplit('/', 1)[-1] == 'comments' and where in package.names:
        for n, c in enumerate(ET.fromstring(package.read(where)).iter(W + 'comment')):
            held = []
            story(where, c, held)
            facts.extend(f'comment {n}: {line}' for line in held)
            for blip in c.iter(A + 'blip'):
                facts.append(f'comment {n}: picture {target(where, blip.get(R + "embed"))}')
            for h in c.iter(W + 'hyperlink'):
                if h.get(R + 'id'):
                    facts.append(f'comment {n}: link {target(where, h.get(R + "id"))} "{text_of(h)}"')
print('\n'.join(facts))
