#!/usr/bin/env bash
# Makes the committed fixtures of the structure test (Tests/vcl/test_SavedStructure.cpp):
# - from the test's own DOCX fixture: fixture.doc and fixture.odt, the Word 97-2003 and ODT files
#   LibreOffice saves of it, and fixture-ours.rtf, the RTF our writer saves of it;
# - fixture-rtf.doc, the Word 97-2003 file LibreOffice saves of the test's own RTF fixture;
# - fixture-objects.docx, the DOCX LibreOffice saves of a flat ODT written here holding two
#   embedded objects (text documents: LibreOffice writes each as an OLE object with its picture)
#   and two charts (each with its own data).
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
