#!/bin/sh
# A picture the library cannot draw (here an interlaced PNG of 9000 x 9000 pixels, beyond what the
# decoder takes even scaled down, and a progressive JPEG whose decoding would take gigabytes)
# leaves a blank box: the program says so on stderr, naming the
# file, and still succeeds; a page whose pictures all draw gets no such word.
#   pictures_not_drawn.sh QUORVEL DIR
quorvel=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" || exit 2
python3 - "$dir" <<'PY' || exit 2
import struct, sys, zlib

out = sys.argv[1]


def png(name, size, interlaced):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    # One bit of grey a pixel, all black; the passes of an interlaced picture one after another.
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    if not interlaced:
        passes = [(0, 0, 1, 1)]
    raw = bytearray()
    for x0, y0, dx, dy in passes:
        w = (size - x0 + dx - 1) // dx
        h = (size - y0 + dy - 1) // dy
        if w <= 0 or h <= 0:
            continue
        raw += (b"\0" + b"\0" * ((w + 7) // 8)) * h
    head = struct.pack(">IIBBBBB", size, size, 1, 0, 0, 0, 1 if interlaced else 0)
    with open(f"{out}/{name}", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


png("huge.png", 9000, True)
png("small.png", 40, False)
# A progressive JPEG of 281 bytes declaring 26347 x 32904 pixels: decoding it even scaled down
# would keep the coefficients of the whole picture (5 GB).
bomb = bytes.fromhex(
    "ffd8ffe000104a46494600010100000100010000ffdb0043000101010101010101010101010101010101010101ff73010101010101010101010101010188000000010101010101010101010101010101010101010101010101ffdb00430101010101010101010101018101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101013201010101ffc2001108808866eb03011100021101031101ffc40014000100000000000000000000000000000008ffc4001601010101000000000000000000000000000a0809ffda000c0301000210031000000117ca7bf8435506bfffc40014100100000000000000000000000000000010ffffda00080101000105023fffffd9")
with open(f"{out}/bomb.jpg", "wb") as f:
    f.write(bomb)
with open(f"{out}/bomb.rtf", "w") as f:
    f.write("{\\rtf1 Before.\\par{\\pict\\jpegblip\\picw100\\pich100 " + bomb.hex() + "}\\par After.}")
for name, picture in (("huge.html", "huge.png"), ("small.html", "small.png"), ("bomb.html", "bomb.jpg")):
    with open(f"{out}/{name}", "w") as f:
        f.write(f'<html><body><p>Before.</p><p><img src="{picture}"></p><p>After.</p></body></html>')
PY
status=0
check() {  # check COMMAND IN OUT EXPECTED-WARNINGS
  "$quorvel" "$1" "$dir/$2" "$dir/$3" 2>"$dir/err" && rc=0 || rc=$?
  said=$(grep -c "$2: warning: pictures not drawn: 1 picture of the document" "$dir/err")
  echo "$1 $2: exit $rc, warnings $said: $(head -c 300 "$dir/err" | tr '\n' ' ')"
  if [ "$rc" != 0 ] || [ "$said" != "$4" ]; then status=1; fi
}
check convert huge.html huge.pdf 1
check render huge.html huge-%d.png 1
check convert small.html small.pdf 0
# The pages are drawn (a PDF keeps a JPEG's own bytes, undecoded).
check render bomb.html bomb-%d.png 1
check render bomb.rtf bomb-rtf-%d.png 1
exit $status
