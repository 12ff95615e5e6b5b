#!/bin/sh
# A render that fails part-way leaves the older page pictures of its names as they were: a later
# page over the limit on a file's size (as a quota refuses it), a later page in a folder that is
# not there, and a full disk (a file system of its own in a private mount namespace, left out with
# a note where none can be made). No temporary file stays.
#   render_keeps_pages.sh QUORVEL DIR
quorvel=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" || exit 2
dir=$(cd "$dir" && pwd)
# The older pages: pages of short lines, three or more. The new document: a first page of one word, a
# second page full of text (its picture is far larger than the first's), a third.
python3 - "$dir" <<'PY' || exit 2
import sys
d = sys.argv[1]
with open(d + "/old.txt", "w") as f:
    f.write("An older line.\n" * 150)
with open(d + "/new.rtf", "w") as f:
    f.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 One.\\page\n")
    f.write("Many words of text fill the second page from the top to the bottom. " * 300)
    f.write("\\page Three.\\par}\n")
PY
status=0
# check FOLDER NAME: the older pages are there, unchanged, and nothing else beside them.
check() {
  diff -r "$dir/kept" "$1" >/dev/null || { echo "$2: not the older pages alone: $(cd "$1" && ls -A)"; status=1; }
}
mkdir -p "$dir/kept" && "$quorvel" render "$dir/old.txt" "$dir/kept/p%d.png" --dpi 20 2>/dev/null &&
  [ -s "$dir/kept/p3.png" ] || { echo "the older pages could not be made"; exit 2; }
new1=$(mkdir -p "$dir/probe" && "$quorvel" render "$dir/new.rtf" "$dir/probe/p%d.png" 2>/dev/null &&
  wc -c <"$dir/probe/p1.png")
new2=$(wc -c <"$dir/probe/p2.png")
[ -n "$new1" ] && [ "$new2" -gt $((new1 + 2048)) ] || { echo "the new pages are not as the test needs them"; exit 2; }

# A size limit between the first new page's and the second's (in blocks of 512 bytes).
mkdir "$dir/limit" && cp "$dir"/kept/p*.png "$dir/limit"
blocks=$(((new1 + 1023) / 512))
(trap '' XFSZ; ulimit -f $blocks && exec "$quorvel" render "$dir/new.rtf" "$dir/limit/p%d.png") 2>"$dir/err" && rc=0 || rc=$?
[ "$rc" = 1 ] && grep -q "File too large" "$dir/err" || { echo "size limit: exit $rc, said: $(cat "$dir/err")"; status=1; }
check "$dir/limit" "size limit"

# The second page's folder is not there.
mkdir -p "$dir/folders/1" && cp "$dir/kept/p1.png" "$dir/folders/1/page.png"
"$quorvel" render "$dir/new.rtf" "$dir/folders/%d/page.png" 2>"$dir/err" && rc=0 || rc=$?
[ "$rc" = 1 ] && cmp -s "$dir/kept/p1.png" "$dir/folders/1/page.png" && [ "$(ls -A "$dir/folders/1")" = page.png ] ||
  { echo "missing folder: exit $rc, said: $(cat "$dir/err")"; status=1; }

# A full disk: room for the older pages and little more.
mkdir "$dir/full"
if unshare -m sh -c "mount -t tmpfs -o size=64k none '$dir/full'" 2>/dev/null; then
  unshare -m sh -c "mount -t tmpfs -o size=64k none '$dir/full' && cp '$dir'/kept/p*.png '$dir/full' &&
    '$quorvel' render '$dir/new.rtf' '$dir/full/p%d.png' 2>'$dir/err'; echo \$? >'$dir/rc';
    cp -r '$dir/full' '$dir/full-after'" || status=1
  rc=$(cat "$dir/rc")
  [ "$rc" = 1 ] && grep -q "No space left on device" "$dir/err" || { echo "full disk: exit $rc, said: $(cat "$dir/err")"; status=1; }
  check "$dir/full-after" "full disk"
else
  echo "note: no private mount here, the full disk is not tried"
fi
[ $status -eq 0 ] && rm -rf "$dir" && echo "every failed render kept the older pages"
exit $status
