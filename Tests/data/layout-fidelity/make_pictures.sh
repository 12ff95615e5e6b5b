#!/bin/sh
# Re-makes the side-by-side pictures of the fixtures, for looking at: each fixture's pages as we
# write them (left, one below the other) beside the independent word processor's (right), at 40
# pixels per inch.
#   make_pictures.sh PATH/TO/quorvel
set -e
quorvel=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$here/pictures"
soffice -env:UserInstallation=file:///tmp/lo-layout --headless --norestore --convert-to pdf --outdir "$tmp/lo" "$here"/fixtures/*.docx >/dev/null 2>&1
for f in "$here"/fixtures/*.docx; do
  stem=$(basename "$f" .docx)
  "$quorvel" convert "$f" "$tmp/$stem.pdf" >/dev/null
  pdftoppm -r 40 -png "$tmp/$stem.pdf" "$tmp/ours-$stem"
  pdftoppm -r 40 -png "$tmp/lo/$stem.pdf" "$tmp/lo-$stem"
  convert "$tmp"/ours-"$stem"-*.png -bordercolor gray -border 1 -append "$tmp/ours.png"
  convert "$tmp"/lo-"$stem"-*.png -bordercolor gray -border 1 -append "$tmp/lo.png"
  convert "$tmp/ours.png" "$tmp/lo.png" -background white -splice 8x0 +append -strip "$here/pictures/$stem.png"
done
