#!/usr/bin/env python3
"""Lists what a DOCX package says of its alternate content and embedded objects (standard library
only): for each mc:AlternateContent and w:object of the main document, in order, the namespaces
its choices require and its graphic data names, and every part it reaches through relationships
(its own, and those of the parts it reaches), with the relationship's type, the part's name,
content type and the SHA-1 of its bytes. Relationship ids are left out: a save may number them
anew. Usage: kept_facts.py PACKAGE.docx
"""
import hashlib
import sys
import xml.parsers.expat

from package_parts import Package

MC = 'http://schemas.openxmlformats.org/markup-compatibility/2006'
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
A = 'http://schemas.openxmlformats.org/drawingml/2006/main'

package = Package(sys.argv[1])


def reach(part, rid, depth, out, seen):
    rels = package.relationships(part)
    if rid not in rels:
        out.append('  ' * depth + 'missing relationship')
        return
    kind, target, external = rels[rid]
    if external:
        out.append('  ' * depth + f'{kind} external {target}')
        return
    if target not in package.names:
        out.append('  ' * depth + f'{kind} {target} not in the package')
        return
    data = package.read(target)
    out.append('  ' * depth + f'{kind} {target} {package.content_type(target)} {hashlib.sha1(data).hexdigest()}')
    if target in seen:
        return
    seen.add(target)
    subs = package.relationships(target)
    for sub in sorted(subs, key=lambda i: subs[i][1]):
        reach(target, sub, depth + 1, out, seen)


facts = []
scopes = {}
depth = [0]  # nesting inside a listed element
current = []


def start_ns(prefix, uri):
    scopes.setdefault(prefix, []).append(uri)


def end_ns(prefix):
    scopes[prefix].pop()


def start(name, attrs):
    uri, _, local = name.rpartition(' ')
    listed = (uri, local) in ((MC, 'AlternateContent'), (W, 'object'))
    if depth[0] == 0 and listed:
        current.append('alternate content' if local == 'AlternateContent' else 'embedded object')
    if depth[0] > 0 or listed:
        depth[0] += 1
        if (uri, local) == (MC, 'Choice'):
            for p in attrs.get('Requires', '').split():
                current.append(f'  requires {scopes[p][-1] if scopes.get(p) else "an undeclared prefix " + p}')
        if (uri, local) == (A, 'graphicData'):
            current.append(f'  graphic {attrs.get("uri")}')
        for key, value in attrs.items():
            if key.rpartition(' ')[0] == R:
                found = []
                reach('word/document.xml', value, 1, found, set())
                current.extend(found)


def end(name):
    if depth[0] > 0:
        depth[0] -= 1
        if depth[0] == 0:
            facts.extend(current)
            current.clear()


p = xml.parsers.expat.ParserCreate(namespace_separator=' ')
p.StartNamespaceDeclHandler = start_ns
p.EndNamespaceDeclHandler = end_ns
p.StartElementHandler = start
p.EndElementHandler = end
p.Parse(package.read('word/document.xml'), True)
print('\n'.join(facts))
