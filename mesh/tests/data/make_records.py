#!/usr/bin/env python3
"""Writes object-record fixtures byte by byte, independently of the engine's writer.

tetra.rec: a consistently oriented tetrahedron named "tetra" with two morph keys ("up", "down")
           and a Cloth presence flag.
open_box.rec: a unit cube without its +z side (10 faces), named "open box", no keys.
"""
import struct


def record(name, verts, faces, keys=(), key_names=None, cloth=False):
    out = bytearray()
    i32 = lambda v: out.extend(struct.pack('<i', v))
    f32 = lambda v: out.extend(struct.pack('<f', v))
    u16 = lambda v: out.extend(struct.pack('<H', v & 0xFFFF))
    i32(1001)
    i32(len(verts))
    i32(len(faces))
    i32(len(keys))
    i32(1 if cloth else 0)
    i32(0)
    for v in (1.0, 2.0, 3.0, 0.0, 45.0, 0.0):  # Coo, Rot
        f32(v)
    i32(0)  # Env
    out.extend(name.encode().ljust(128, b'\0'))
    i32(0)  # nPlanes
    for _ in range(24):
        f32(0.0)
    for a in range(32):
        i32(-1)
    f32(-1.0)  # Radius
    for s in (0, 2, 0, 0, 0):
        i32(s)
    if key_names is None:
        i32(-1)
    else:
        block = b'\0'.join(n.encode() for n in key_names)
        i32(len(block))
        out.extend(block)
    for (x, y, z) in verts:
        for c in (x, y, z, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0):  # Stok, Map, Norm, coef
            f32(c)
        for _ in range(4):
            u16(0)
        for c in (1.0, 1.0, 1.0, 1.0):
            f32(c)
        u16(0)
        u16(0)
    for (a, b, c) in faces:
        i32(a)
        i32(b)
        i32(c)
        for _ in range(3 + 3 + 1 + 6):  # Norm, Center, coef, mp0..mp2
            f32(0.0)
        for _ in range(4):  # tag, tag2, nT, nT2
            u16(0)
        i32(0)
        i32(0)
        u16(0)
        u16(0)
    for k in keys:
        for (x, y, z) in verts:
            for c in (x + k, y, z, 0.0, 0.0, 1.0):
                f32(c)
    return bytes(out)


tetra_v = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
tetra_f = [(0, 1, 2), (0, 3, 1), (1, 3, 2), (0, 2, 3)]
with open('tetra.rec', 'wb') as f:
    f.write(record('tetra', tetra_v, tetra_f, keys=(0.5, -0.5), key_names=('up', 'down'), cloth=True))

cube_v = [(x, y, z) for z in (0, 1) for y in (0, 1) for x in (0, 1)]
cube_f = [(0, 2, 3), (0, 3, 1), (0, 1, 5), (0, 5, 4), (2, 6, 7), (2, 7, 3),
          (0, 4, 6), (0, 6, 2), (1, 3, 7), (1, 7, 5)]
with open('open_box.rec', 'wb') as f:
    f.write(record('open box', cube_v, cube_f))
