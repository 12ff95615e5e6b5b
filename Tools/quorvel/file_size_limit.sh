#!/bin/sh
# Converts a generated document (a picture and a few pages of text, as RTF) under a shell limit on
# a file's size that the picture fits and no output does, to each format that writes a file: each
# save must fail with the system's reason ("File too large", exit code 1) and leave the folder as
# it was: no output, no temporary file, no picture written beside an HTML page.
#   file_size_limit.sh QUORVEL DIR
quorvel=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" || exit 2
# A 1 x 1 PNG, in hexadecimal for RTF's \pict.
png=$(python3 -c '
import struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
raw = chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(b"\0\377\0\0")) + chunk(b"IEND", b"")
print((b"\x89PNG\r\n\x1a\n" + raw).hex())') || exit 2
{
  printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\pict\\pngblip\\picw1\\pich1\\picwgoal1440\\pichgoal1440 %s}\\par\n' "$png"
  i=0
  while [ $i -lt 400 ]; do
    printf 'Line %d of a document that is larger than the limit on a file.\\par\n' $i
    i=$((i + 1))
  done
  printf '}\n'
} >"$dir/in.rtf"
status=0
for out in out.html out.pdf out.docx out.txt out.rtf; do
  # 4 blocks: room for the picture, not for any whole output.
  (ulimit -f 4 && exec "$quorvel" convert "$dir/in.rtf" "$dir/$out") 2>"$dir/err" && rc=0 || rc=$?
  left=$(cd "$dir" && ls -A | grep -v -x -e in.rtf -e err)
  if [ "$rc" -ne 1 ] || ! grep -q "File too large" "$dir/err" || [ -n "$left" ]; then
    echo "$out: exit code $rc, said: $(cat "$dir/err"), left: $left"
    status=1
  fi
  (cd "$dir" && ls -A | grep -v -x -e in.rtf -e err | xargs -r rm -f)
done
[ $status -eq 0 ] && rm -rf "$dir" && echo "every save refused cleanly"
exit $status
