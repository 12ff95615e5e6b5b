#!/usr/bin/env python3
"""Exits 0 when a PNG file (8-bit grey, RGB or RGBA, not interlaced) has ink: a pixel that is
neither white nor transparent; 1 when the page is blank; 2 when the file is no PNG it reads."""
import struct
import sys
import zlib


def main(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return 2
    pos, idat, head = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if not head:
        return 2
    width, height, depth, colour, _, _, interlace = head
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or not channels or interlace:
        return 2
    raw = zlib.decompress(idat)
    stride = width * channels
    prev = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            corner = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255
        for x in range(0, stride, channels):
            pixel = line[x:x + channels]
            colour_part = pixel[:3] if channels >= 3 else pixel[:1]
            alpha = pixel[-1] if channels in (2, 4) else 255
            if alpha > 0 and min(colour_part) < 200:
                return 0
        prev = line
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
