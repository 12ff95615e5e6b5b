"""What the scripts that re-make the Word 97-2003 and ODT fixtures share, besides docx_fixture's
package parts: LibreOffice headless in a profile of its own, pdftotext's readings of its PDFs, a
Word 97-2003 file's streams opened for changes in place, and the ODT package writer (entries dated
2020-01-01, as docx_fixture's, so that a file re-made from the same parts has the same bytes)."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile


class LibreOffice:
    """LibreOffice headless with a profile of its own in a temporary folder (tmp), removed on
    leaving. A script that cannot do without the tools stops, naming them, when one is missing."""

    def __init__(self, *tools):
        self.soffice = shutil.which('soffice')
        missing = [t for t in ('soffice',) + tools if not shutil.which(t)]
        if missing:
            sys.exit('needs ' + ' and '.join(missing))

    def __enter__(self):
        self.tmp = tempfile.mkdtemp()
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def convert(self, src, to, outdir=None):
        """Converts src by the filter to ("doc:MS Word 97", "docx", "pdf", ...) into outdir (the
        temporary folder by default); gives the path of the file made."""
        outdir = outdir or self.tmp
        subprocess.run([self.soffice, f'-env:UserInstallation=file://{self.tmp}/profile', '--headless', '--norestore',
                        '--convert-to', to, '--outdir', outdir, src], check=True, capture_output=True, timeout=300)
        stem = os.path.splitext(os.path.basename(src))[0]
        return os.path.join(outdir, f'{stem}.{to.split(":")[0]}')

    def convert_package(self, parts, name, to, outdir=None):
        """Writes the DOCX package of parts (docx_fixture's) as NAME.docx in the temporary folder
        and converts it as convert does."""
        from docx_fixture import write_package
        src = self.path(name + '.docx')
        write_package(src, parts)
        return self.convert(src, to, outdir)

    def path(self, *names):
        """A path in the temporary folder."""
        return os.path.join(self.tmp, *names)


def pdftotext(pdf, *options, out='-'):
    """pdftotext's reading of a PDF (options such as "-bbox"): its text, or written to out."""
    return subprocess.run(['pdftotext', *options, pdf, out], check=True, capture_output=True, text=True).stdout


class WordFile:
    """A Word 97-2003 file opened for changes in place: its main stream (word) and its table
    stream (table) as bytes to change; on leaving without an error each stream that changed is
    written back (a stream keeps its size)."""

    def __init__(self, path):
        self.path = path

    def __enter__(self):
        import olefile
        self.ole = olefile.OleFileIO(self.path, write_mode=True)
        self.word = bytearray(self.ole.openstream('WordDocument').read())
        # The file information block's flag of which table stream the file uses.
        self.table_name = '1Table' if struct.unpack_from('<H', self.word, 0x0A)[0] & 0x0200 else '0Table'
        self.table = bytearray(self.ole.openstream(self.table_name).read())
        self._was = (bytes(self.word), bytes(self.table))
        return self

    def fib(self, index):
        """The offset and length pair of the file information block at the place index."""
        return struct.unpack_from('<II', self.word, 154 + 8 * index)

    def __exit__(self, kind, *exc):
        try:
            if kind is None:
                if bytes(self.word) != self._was[0]:
                    self.ole.write_stream('WordDocument', bytes(self.word))
                if bytes(self.table) != self._was[1]:
                    self.ole.write_stream(self.table_name, bytes(self.table))
        finally:
            self.ole.close()


# The namespaces of an ODT part's root element, and the format's version.
ODT_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
          'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
          'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
          'xmlns:xlink="http://www.w3.org/1999/xlink" '
          'xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0" '
          'xmlns:xml="http://www.w3.org/XML/1998/namespace" office:version="1.3"')

ODT_MANIFEST = ('<?xml version="1.0" encoding="UTF-8"?>'
                '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
                'manifest:version="1.3">'
                '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.'
                'text"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>'
                '</manifest:manifest>')


def odt_content(auto, body):
    """An ODT content part: its automatic styles and its body text."""
    return (f'<?xml version="1.0" encoding="UTF-8"?><office:document-content {ODT_NS}>'
            f'<office:automatic-styles>{auto}</office:automatic-styles>'
            f'<office:body><office:text>{body}</office:text></office:body></office:document-content>')


def write_odt(path, content, styles, manifest=ODT_MANIFEST):
    """An ODT package: the media type first and stored, then the content, styles and manifest
    parts, deflated."""
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr(zipfile.ZipInfo('mimetype', date_time=(2020, 1, 1, 0, 0, 0)),
                   'application/vnd.oasis.opendocument.text')
        for name, data in (('content.xml', content), ('styles.xml', styles), ('META-INF/manifest.xml', manifest)):
            z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
