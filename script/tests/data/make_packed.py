#!/usr/bin/env python3
# Writes packed.zzz: packed.txt behind the "zzz" header, compressed as a raw DEFLATE stream by
# zlib (a packer other than ours).
import struct, zlib
text = open("packed.txt", "rb").read()
c = zlib.compressobj(9, zlib.DEFLATED, -15)
packed = c.compress(text) + c.flush()
open("packed.zzz", "wb").write(b"zzz\0" + struct.pack("<II", len(text), len(packed)) + packed)
