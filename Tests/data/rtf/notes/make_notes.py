#!/usr/bin/env python3
"""Re-makes the notes fixtures (standard library only).
Run from this folder: /usr/bin/python3 make_notes.py

notes.rtf: two footnotes and two endnotes, each reference in a paragraph of its own, in the order
FootAnchorOne, EndAnchorOne, FootAnchorTwo, EndAnchorTwo; the notes hold FootTextOne,
EndTextOne, FootTextTwo and EndTextTwo.
notes-comment.rtf: the same with a commented paragraph (CommentWords) after EndAnchorOne, between
the first and the second reference of each kind.
endnotes.docx and endnotes-comment.docx: the least DOCX of two endnotes (ids 1 and 2, after the
separators -1 and 0), the second with a comment (id 0) between their references; footnotes.docx and
footnotes-comment.docx the same of footnotes. What each note says is in notes.txt: a line per
fixture, its name and its notes' texts in the order of their references.
"""
import zipfile

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG = 'http://schemas.openxmlformats.org/package/2006'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
CT = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
NS = f'xmlns:w="{W}" xmlns:r="{R}"'
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'


def note(kind, text):
    alt = r'\ftnalt' if kind == 'end' else ''
    return r'{\super\chftn}{\footnote' + alt + r'\pard\plain{\super\chftn} ' + text + r'\par}'


def rtf(comment):
    paras = [r'\pard FootAnchorOne' + note('foot', 'FootTextOne') + r'\par',
             r'\pard EndAnchorOne' + note('end', 'EndTextOne') + r'\par']
    if comment:
        paras.append(r'\pard {\*\atrfstart 1}Commented{\*\atrfend 1}{\*\atnid A}{\*\atnauthor Ann}\chatn'
                     r'{\*\annotation{\*\atnref 1}\pard\plain CommentWords\par}\par')
    paras += [r'\pard FootAnchorTwo' + note('foot', 'FootTextTwo') + r'\par',
              r'\pard EndAnchorTwo' + note('end', 'EndTextTwo') + r'\par']
    return '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fet2\n' + '\n'.join(paras) + '\n}\n'


def docx(name, kind, comment):
    part = kind + 's'  # footnotes or endnotes
    texts = ['NoteTextOne', 'NoteTextTwo']

    def para(text):
        return f'<w:p><w:r><w:t>{text}</w:t></w:r></w:p>'

    def ref(i):
        return f'<w:p><w:r><w:t>AnchorNo{i}</w:t></w:r><w:r><w:{kind}Reference w:id="{i}"/></w:r></w:p>'

    seps = ''.join(f'<w:{kind} w:type="{t}" w:id="{i}"><w:p><w:r><w:{t}/></w:r></w:p></w:{kind}>'
                   for i, t in ((-1, 'separator'), (0, 'continuationSeparator')))
    notes = ''.join(f'<w:{kind} w:id="{i + 1}">{para(t)}</w:{kind}>' for i, t in enumerate(texts))
    between = ('<w:p><w:commentRangeStart w:id="0"/><w:r><w:t>Commented</w:t></w:r><w:commentRangeEnd w:id="0"/>'
               '<w:r><w:commentReference w:id="0"/></w:r></w:p>') if comment else para('Between')
    body = ref(1) + between + ref(2)
    rels = [('rIdN', part, f'{part}.xml')] + ([('rIdC', 'comments', 'comments.xml')] if comment else [])
    files = {
        '[Content_Types].xml': HEAD + f'<Types xmlns="{PKG}/content-types">'
        f'<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        f'<Default Extension="xml" ContentType="application/xml"/>'
        f'<Override PartName="/word/document.xml" ContentType="{CT}document.main+xml"/>'
        f'<Override PartName="/word/{part}.xml" ContentType="{CT}{part}+xml"/>'
        + (f'<Override PartName="/word/comments.xml" ContentType="{CT}comments+xml"/>' if comment else '')
        + '</Types>',
        '_rels/.rels': HEAD + f'<Relationships xmlns="{PKG}/relationships"><Relationship Id="rId1" '
        f'Type="{REL}/officeDocument" Target="word/document.xml"/></Relationships>',
        'word/_rels/document.xml.rels': HEAD + f'<Relationships xmlns="{PKG}/relationships">'
        + ''.join(f'<Relationship Id="{i}" Type="{REL}/{t}" Target="{f}"/>' for i, t, f in rels) + '</Relationships>',
        'word/document.xml': HEAD + f'<w:document {NS}><w:body>{body}<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>'
        '</w:sectPr></w:body></w:document>',
        f'word/{part}.xml': HEAD + f'<w:{part} {NS}>{seps}{notes}</w:{part}>',
    }
    if comment:
        files['word/comments.xml'] = (HEAD + f'<w:comments {NS}><w:comment w:id="0" w:author="Ann" w:initials="A">'
                                      + para('CommentWords') + '</w:comment></w:comments>')
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        for n, d in files.items():
            z.writestr(zipfile.ZipInfo(n, (2026, 1, 1, 0, 0, 0)), d)
    return texts


def main():
    lines = []
    for comment in (False, True):
        name = 'notes-comment.rtf' if comment else 'notes.rtf'
        with open(name, 'w', newline='\n') as f:
            f.write(rtf(comment))
        lines.append(f'{name} FootTextOne EndTextOne FootTextTwo EndTextTwo')
        for kind in ('endnote', 'footnote'):
            name = f'{kind}s-comment.docx' if comment else f'{kind}s.docx'
            lines.append(name + ' ' + ' '.join(docx(name, kind, comment)))
    with open('notes.txt', 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
