# Counts the elements per kind inside the outermost w:drawing, w:pict and w:object elements of the
# corpus documents (document, headers, footers, notes, comments), leaving out the namespaces the
# part declares ignorable. Alternate content counts through its first choice. Kinds are local names: a reader may give an element its usual prefix.
import zipfile, os, re, collections, sys
import xml.etree.ElementTree as ET
root = sys.argv[1]
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
MC = 'http://schemas.openxmlformats.org/markup-compatibility/2006'
PREFIX = {
 W: 'w', 'http://schemas.openxmlformats.org/drawingml/2006/main': 'a',
 'http://schemas.openxmlformats.org/drawingml/2006/picture': 'pic',
 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing': 'wp',
 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape': 'wps',
 'http://schemas.microsoft.com/office/word/2010/wordprocessingGroup': 'wpg',
 'http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas': 'wpc',
 'urn:schemas-microsoft-com:vml': 'v', 'urn:schemas-microsoft-com:office:office': 'o',
 'urn:schemas-microsoft-com:office:word': 'w10',
 'http://schemas.openxmlformats.org/officeDocument/2006/math': 'm',
 'http://schemas.microsoft.com/office/drawing/2010/main': 'a14',
 'http://schemas.openxmlformats.org/drawingml/2006/diagram': 'dgm',
}
part_re = re.compile(r'^word/(document|header\d*|footer\d*|footnotes|endnotes|comments)\.xml$')
counts = collections.Counter()
for f in sorted(os.listdir(root)):
    if not f.endswith('.docx'): continue
    try: z = zipfile.ZipFile(os.path.join(root, f))
    except Exception: continue
    for n in z.namelist():
        if not part_re.match(n): continue
        try: data = z.read(n); t = ET.fromstring(data)
        except Exception: continue
        head = data[:4000].decode('utf-8', 'replace')
        decl = dict(re.findall(r'xmlns:(\w+)="([^"]*)"', head))
        m = re.search(r'mc:Ignorable="([^"]*)"', head)
        ignorable = {decl.get(p) for p in (m.group(1).split() if m else [])}
        def count(el):
            ns, loc = el.tag[1:].split('}') if el.tag.startswith('{') else ('', el.tag)
            if ns in ignorable: return
            counts[loc] += 1
            for c in el: count(c)
        MC = 'http://schemas.openxmlformats.org/markup-compatibility/2006'
        def walk(el):
            if el.tag == '{%s}AlternateContent' % MC:
                # read through its first choice; a fallback stands for the same content
                for c in el:
                    if c.tag == '{%s}Choice' % MC:
                        walk(c)
                        return
                return
            for c in el:
                if c.tag in ('{%s}drawing' % W, '{%s}pict' % W, '{%s}object' % W): count(c)
                elif c.tag != '{%s}Fallback' % MC: walk(c)  # only the choice of alternate content is read
        walk(t)
for k, c in sorted(counts.items()): print(k, c)
