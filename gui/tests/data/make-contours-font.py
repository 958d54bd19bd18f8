#!/usr/bin/env python3
# Writes contours.ttf, a TrueType font of two glyphs made of square contours side by side: "A" of
# 33 squares, one more than a 3D glyph mesh takes, and "B" of 32. Run from this folder.
import struct

def squares(n):
    """A simple glyph of n clockwise squares of 30 units, 40 apart."""
    pts = []
    for i in range(n):
        x = i * 40
        pts += [(x, 0), (x, 30), (x + 30, 30), (x + 30, 0)]
    ends = [4 * i + 3 for i in range(n)]
    data = struct.pack('>hhhhh', n, 0, 0, 40 * (n - 1) + 30, 30)
    data += struct.pack('>%dH' % n, *ends) + struct.pack('>H', 0)
    data += bytes([1] * len(pts))  # on the curve, coordinates as 16-bit deltas
    px = py = 0
    xs, ys = b'', b''
    for x, y in pts:
        xs += struct.pack('>h', x - px)
        ys += struct.pack('>h', y - py)
        px, py = x, y
    data += xs + ys
    return data + b'\0' * (-len(data) % 4)

glyphs = [b'', squares(33), squares(32)]
loca = [0]
for g in glyphs:
    loca.append(loca[-1] + len(g))
width = 40 * 33
tables = {
    b'head': struct.pack('>IIIIHHqqhhhhHHhhh', 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 2048, 0, 0,
                         0, 0, width, 30, 0, 8, 2, 1, 0),
    b'hhea': struct.pack('>Ihhh' + 'Hhhh' + 'hhh' + 'hhhh' + 'hH', 0x10000, 1600, -400, 0,
                         width + 40, 0, 0, width, 1, 0, 0, 0, 0, 0, 0, 0, 3),
    b'maxp': struct.pack('>IHHHHHHHHHHHHHH', 0x10000, 3, 132, 33, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
    b'hmtx': struct.pack('>HhHhHh', 500, 0, width + 40, 0, width, 0),
    b'loca': struct.pack('>%dI' % len(loca), *loca),
    b'glyf': b''.join(glyphs),
}
# cmap: Windows Unicode, format 4, codes 65 and 66 to glyphs 1 and 2.
segs = [(65, 66, 1 - 65), (0xFFFF, 0xFFFF, 1)]
n = len(segs)
sub = struct.pack('>HHHHHHH', 4, 16 + 8 * n, 0, 2 * n, 4, 1, 0)
sub += b''.join(struct.pack('>H', e) for _, e, _ in segs) + struct.pack('>H', 0)
sub += b''.join(struct.pack('>H', s) for s, _, _ in segs)
sub += b''.join(struct.pack('>h', d) for _, _, d in segs)
sub += struct.pack('>%dH' % n, *([0] * n))
tables[b'cmap'] = struct.pack('>HHHHI', 0, 1, 3, 1, 12) + sub

tags = sorted(tables)
offset = 12 + 16 * len(tags)
power = 1 << (len(tags).bit_length() - 1)
head = struct.pack('>IHHHH', 0x10000, len(tags), 16 * power, power.bit_length() - 1, 16 * (len(tags) - power))
body = b''
for tag in tags:
    t = tables[tag]
    head += struct.pack('>4sIII', tag, 0, offset + len(body), len(t))
    body += t + b'\0' * (-len(t) % 4)
with open('contours.ttf', 'wb') as f:
    f.write(head + body)
