#!/usr/bin/env bash
# Makes the committed fixtures of the structure test (Tests/vcl/test_SavedStructure.cpp) from the
# test's own DOCX fixture: fixture.doc and fixture.odt, the Word 97-2003 and ODT files LibreOffice
# saves of it, and fixture-ours.rtf, the RTF our writer saves of it. Run again when the DOCX
# fixture or the RTF writer changes.
#   Tests/data/saved-structure/make_fixtures.sh BUILD_DIR     (a build tree holding test_vcl)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
QUORVEL_STRUCTURE_FIXTURES="$tmp" "$build/Tests/test_vcl" --gtest_filter='SavedStructure.*' >/dev/null
for kind in doc odt; do
  (cd "$tmp" && soffice -env:UserInstallation="file://$tmp/profile" --headless --convert-to $kind \
    fixture.docx >/dev/null 2>&1)
  cp "$tmp/fixture.$kind" "$here/fixture.$kind"
done
cp "$tmp/fixture-ours.rtf" "$here/fixture-ours.rtf"
