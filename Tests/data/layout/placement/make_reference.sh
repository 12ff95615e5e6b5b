#!/bin/sh
# Re-makes where the independent word processor puts the red picture of each placement fixture:
# its PDF of the fixture at 72 pixels per inch (so pixels are points), the red pixels' bounding box.
#   make_reference.sh > reference.txt
# One line a fixture: "NAME LEFT TOP WIDTH HEIGHT".
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
soffice -env:UserInstallation=file:///tmp/lo-layout --headless --norestore --convert-to pdf --outdir "$tmp" "$here"/*.docx >/dev/null 2>&1
for f in "$here"/*.docx; do
  stem=$(basename "$f" .docx)
  pdftoppm -r 72 -png -f 1 -l 1 "$tmp/$stem.pdf" "$tmp/$stem"
  /usr/bin/convert "$tmp/$stem"-1.png -fuzz 25% -fill white +opaque red -trim -format "$stem %X %Y %w %h\n" info: |
    sed 's/+//g'
done
