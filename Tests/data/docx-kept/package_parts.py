"""What the scripts that list a DOCX package's facts share (standard library only): the package
opened for reading, each part's relationships and a part's content type."""
import posixpath
import xml.etree.ElementTree as ET
import zipfile

PR = '{http://schemas.openxmlformats.org/package/2006/relationships}'
CT = '{http://schemas.openxmlformats.org/package/2006/content-types}'


class Package:
    """A DOCX package (a zip file) read by its parts' names."""

    def __init__(self, path):
        self.zip = zipfile.ZipFile(path)
        self.names = set(self.zip.namelist())

    def read(self, part):
        return self.zip.read(part)

    def relationships(self, part):
        """The relationships of a part by id: (type, target, external), an internal target as the
        name of the part it names; none where the part has no relationships part."""
        folder, name = posixpath.split(part)
        rels = posixpath.join(folder, '_rels', name + '.rels')
        out = {}
        if rels not in self.names:
            return out
        for r in ET.fromstring(self.read(rels)).iter(PR + 'Relationship'):
            target = r.get('Target')
            external = r.get('TargetMode') == 'External'
            if not external:
                target = (target.lstrip('/') if target.startswith('/') else
                          posixpath.normpath(posixpath.join(folder, target)))
            out[r.get('Id')] = (r.get('Type'), target, external)
        return out

    def content_type(self, part):
        """The content type of a part: its override's, else its extension's default, else "(none)"."""
        types = ET.fromstring(self.read('[Content_Types].xml'))
        for o in types.iter(CT + 'Override'):
            if o.get('PartName').lstrip('/').lower() == part.lower():
                return o.get('ContentType')
        ext = part.rsplit('.', 1)[-1].lower()
        for d in types.iter(CT + 'Default'):
            if d.get('Extension').lower() == ext:
                return d.get('ContentType')
        return '(none)'
