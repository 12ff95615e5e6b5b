#!/usr/bin/env bash
# Makes the committed fixtures of the structure test (Tests/vcl/test_SavedStructure.cpp):
# - from the test's own DOCX fixture: fixture.doc and fixture.odt, the Word 97-2003 and ODT files
#   LibreOffice saves of it, and fixture-ours.rtf, the RTF our writer saves of it;
# - fixture-rtf.doc, the Word 97-2003 file LibreOffice saves of the test's own RTF fixture;
# - fixture-objects.docx, the DOCX LibreOffice saves of a flat ODT written here holding two
#   embedded objects (text documents: LibreOffice writes each as an OLE object with its picture)
#   and two charts (each with its own data);
# - fixture-sections.doc, the Word 97-2003 file LibreOffice saves of a DOCX written here of two
#   sections, each with its own header and footer, the second with its own first-page footer too.
# Run again when the DOCX or RTF fixture or the RTF writer changes.
#   Tests/data/saved-structure/make_fixtures.sh BUILD_DIR     (a build tree holding test_vcl)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert() {  # FORMAT FILE: LibreOffice's save of FILE as FORMAT, beside it
  (cd "$(dirname "$2")" && soffice -env:UserInstallation="file://$tmp/profile" --headless --convert-to "$1" \
    "$(basename "$2")" >/dev/null 2>&1)
}
QUORVEL_STRUCTURE_FIXTURES="$tmp" "$build/Tests/test_vcl" --gtest_filter='SavedStructure.*' >/dev/null
for kind in doc odt; do
  convert $kind "$tmp/fixture.docx"
  cp "$tmp/fixture.$kind" "$here/fixture.$kind"
done
cp "$tmp/fixture-ours.rtf" "$here/fixture-ours.rtf"
mkdir "$tmp/rtf"
cp "$tmp/fixture.rtf" "$tmp/rtf/fixture.rtf"
convert doc "$tmp/rtf/fixture.rtf"
cp "$tmp/rtf/fixture.doc" "$here/fixture-rtf.doc"

python3 - "$tmp/objects.fodt" <<'PY'
import sys
ns = " ".join('xmlns:%s="urn:oasis:names:tc:opendocument:xmlns:%s"' % p for p in (
    ("office", "office:1.0"), ("text", "text:1.0"), ("table", "table:1.0"), ("draw", "drawing:1.0"),
    ("chart", "chart:1.0"), ("svg", "svg-compatible:1.0")))
def frame(name, width, height, mime, body):
    return ('<draw:frame draw:name="%s" text:anchor-type="as-char" svg:width="%s" svg:height="%s"><draw:object>'
            '<office:document office:mimetype="application/vnd.oasis.opendocument.%s" office:version="1.3">'
            '<office:body>%s</office:body></office:document></draw:object></draw:frame>' % (name, width, height, mime, body))
def embedded(name, word):
    return frame(name, "4cm", "1cm", "text", "<office:text><text:p>%s</text:p></office:text>" % word)
def cell(text, value=None):
    kind = 'office:value-type="float" office:value="%s"' % value if value else 'office:value-type="string"'
    return '<table:table-cell %s><text:p>%s</text:p></table:table-cell>' % (kind, text)
def chart(name, series, values):
    rows = "".join("<table:table-row>%s%s</table:table-row>" % (cell(c), cell(v, v))
                   for c, v in zip(("CategoryOne", "CategoryTwo"), values))
    return frame(name, "8cm", "5cm", "chart",
        '<office:chart><chart:chart chart:class="chart:bar" svg:width="8cm" svg:height="5cm">'
        '<chart:plot-area table:cell-range-address="local-table.$A$1:.$B$3" chart:data-source-has-labels="both">'
        '<chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories '
        'table:cell-range-address="local-table.$A$2:.$A$3"/></chart:axis><chart:axis chart:dimension="y" '
        'chart:name="primary-y"/><chart:series chart:class="chart:bar" chart:values-cell-range-address='
        '"local-table.$B$2:.$B$3" chart:label-cell-address="local-table.$B$1"><chart:data-point chart:repeated="2"/>'
        '</chart:series></chart:plot-area><table:table table:name="local-table"><table:table-header-columns>'
        '<table:table-column/></table:table-header-columns><table:table-columns><table:table-column/>'
        '</table:table-columns><table:table-header-rows><table:table-row><table:table-cell><text:p/></table:table-cell>'
        '%s</table:table-row></table:table-header-rows><table:table-rows>%s</table:table-rows></table:table>'
        '</chart:chart></office:chart>' % (cell(series), rows))
paras = [("ObjectOneHolder", embedded("ObjectOne", "EmbeddedOne")),
         ("ObjectTwoHolder", embedded("ObjectTwo", "EmbeddedTwo")),
         ("ChartOneHolder", chart("ChartOne", "SeriesAlpha", ("3", "5"))),
         ("ChartTwoHolder", chart("ChartTwo", "SeriesBeta", ("7", "2")))]
with open(sys.argv[1], "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?><office:document %s office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>%s'
            '</office:text></office:body></office:document>' %
            (ns, "".join("<text:p>%s %s</text:p>" % p for p in paras)))
PY
convert docx "$tmp/objects.fodt"
cp "$tmp/objects.docx" "$here/fixture-objects.docx"

# Two sections, each with its own header and footer; the second has its own first-page footer too.
python3 - "$tmp/sections.docx" <<'PY'
import sys, zipfile
W='xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
R='http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
def p(t): return '<w:p><w:r><w:t>%s</w:t></w:r></w:p>' % t
def story(root, t): return '<w:%s %s>%s</w:%s>' % (root, W, p(t), root)
def sect(refs, extra=''):
    return ('<w:sectPr>%s<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>%s</w:sectPr>' % (refs, extra))
ref = lambda k, t, i: '<w:%sReference w:type="%s" r:id="%s"/>' % (k, t, i)
body = (p('SectionOneWords') + '<w:p><w:pPr>' + sect(ref('header','default','rH1') + ref('footer','default','rF1')) +
        '</w:pPr><w:r><w:t>SectionOneEnd</w:t></w:r></w:p>' + p('SectionTwoWords') + p('SectionTwoMore') +
        sect(ref('header','default','rH2') + ref('footer','default','rF2') + ref('footer','first','rF3'), '<w:titlePg/>'))
parts = {'header1.xml': story('hdr','HeadOneOwn'), 'footer1.xml': story('ftr','FootOneOwn'),
         'header2.xml': story('hdr','HeadTwoOwn'), 'footer2.xml': story('ftr','FootTwoOwn'),
         'footer3.xml': story('ftr','FirstFootTwo')}
ids = {'header1.xml':'rH1','footer1.xml':'rF1','header2.xml':'rH2','footer2.xml':'rF2','footer3.xml':'rF3'}
ct = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
      '<Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="%sdocument.main+xml"/>%s</Types>'
      % (ct, ''.join('<Override PartName="/word/%s" ContentType="%s%s+xml"/>' % (n, ct, n[:6]) for n in parts)))
    z.writestr('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      '<Relationship Id="rId1" Type="%sofficeDocument" Target="word/document.xml"/></Relationships>' % R)
    z.writestr('word/_rels/document.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>'
      % ''.join('<Relationship Id="%s" Type="%s%s" Target="%s"/>' % (ids[n], R, n[:6], n) for n in parts))
    z.writestr('word/document.xml', '<w:document %s><w:body>%s</w:body></w:document>' % (W, body))
    for n, x in parts.items(): z.writestr('word/' + n, x)
PY
convert doc "$tmp/sections.docx"
cp "$tmp/sections.doc" "$here/fixture-sections.doc"
