#!/bin/sh
# Converts hostile documents, made here small on disk, that describe far more than they weigh:
# millions of empty paragraphs in a DOCX and an ODT of tens of kilobytes, a DOCX whose XML inflates
# to 100 MB, a million nested tables and a million nested divisions of HTML, a million nested RTF
# groups. Each conversion must end on its own (a limit far above the seconds one takes, so a load
# that runs away fails here instead of filling the machine): with a document (exit code 0), or with
# a message naming the file (exit code 1), never killed or crashed. Prints the seconds each took.
#   hostile_cases.sh QUORVEL DIR [OUTPUT EXTENSION, default txt]
quorvel=$1 dir=$2 ext=${3:-txt}
limit=${QUORVEL_HOSTILE_LIMIT:-600}
rm -rf "$dir" && mkdir -p "$dir" || exit 2
python3 - "$dir" <<'EOF' || exit 2
import sys, zipfile

out = sys.argv[1]
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
TYPES = ('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/'
         'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
RELS = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="word/document.xml"/></Relationships>')


def package(name, parts):
    with zipfile.ZipFile(f"{out}/{name}", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for part, data in parts:
            z.writestr(part, data)


def docx(name, body):
    package(name, [("[Content_Types].xml", TYPES), ("_rels/.rels", RELS),
                   ("word/document.xml", f'<?xml version="1.0"?><w:document {W}><w:body>{body}</w:body></w:document>')])


docx("paragraphs.docx", "<w:p/>" * 4400000)                   # 4.4 million empty paragraphs
docx("inflates.docx", "<w:p><w:r><w:t>x</w:t></w:r></w:p>" * 3000000)  # 100 MB of XML
package("paragraphs.odt", [
    ("mimetype", "application/vnd.oasis.opendocument.text"),
    ("content.xml", '<?xml version="1.0"?><office:document-content '
     'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
     'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>' +
     "<text:p/>" * 5000000 + "</office:text></office:body></office:document-content>")])
n = 1000000
with open(f"{out}/tables.html", "w") as f:
    f.write("<html><body>" + "<table><tr><td>" * n + "x" + "</td></tr></table>" * n + "</body></html>")
with open(f"{out}/divs.html", "w") as f:
    f.write("<html><body>" + "<div>" * n + "x" + "</div>" * n + "</body></html>")
with open(f"{out}/groups.rtf", "w") as f:
    f.write("{\\rtf1\\ansi " + "{" * n + "x" + "}" * n + "}")
EOF
status=0
for in in paragraphs.docx inflates.docx paragraphs.odt tables.html divs.html groups.rtf; do
  start=$(date +%s%N)
  timeout -s KILL "$limit" "$quorvel" convert "$dir/$in" "$dir/$in.$ext" >"$dir/out" 2>"$dir/err" && rc=0 || rc=$?
  seconds=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
  echo "$in: exit $rc in $seconds s: $(head -c 300 "$dir/err" | tr '\n' ' ')"
  case $rc in
    0) [ -s "$dir/$in.$ext" ] || { echo "$in: exit 0 without an output file"; status=1; } ;;
    1) grep -q "$dir/$in" "$dir/err" || { echo "$in: the message does not name the file"; status=1; } ;;
    *) echo "$in: did not end on its own or crashed"; status=1 ;;
  esac
  rm -f "$dir/$in.$ext"
done
rm -rf "$dir"
exit $status
