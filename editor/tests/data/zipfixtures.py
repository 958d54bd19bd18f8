#!/usr/bin/env python3
"""Writes the zip archives of the ZIP folder tests into the folder given (Python's zipfile is the
independent writer): nested.zip (a/b/c.txt with no entry for its folders), outer.zip (an inner
archive first, then a file of its own), escapes.zip (absolute and ".." names beside a good one and
one under a folder the test makes a link), long.zip (a 1,100-byte name and a 600-byte folder
part) and folders.zip (2,100 folder entries)."""
import io
import os
import sys
import zipfile

out = sys.argv[1]


def archive(name, entries):
    with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as z:
        for entry, data in entries:
            z.writestr(zipfile.ZipInfo(entry), data)


archive("nested.zip", [("a/b/c.txt", b"deep")])
inner = io.BytesIO()
with zipfile.ZipFile(inner, "w") as z:
    z.writestr("inside.txt", b"from the inner archive")
    z.writestr("sub/", b"")
    z.writestr("sub/more.txt", b"more")
archive("outer.zip", [("Inner.ZIP", inner.getvalue()), ("outside.txt", b"outer")])
archive("escapes.zip", [("/abs.txt", b"x"), ("../up.txt", b"x"), ("a/../../up2.txt", b"x"),
                        ("..\\back.txt", b"x"), ("ok.txt", b"fine"), ("link/x.txt", b"x"),
                        ("dots..txt", b"two dots in a name")])
archive("long.zip", [("n" * 1100 + ".txt", b"x"), ("f" * 600 + "/", b""), ("short.txt", b"s")])
archive("folders.zip", [("d%04d/" % i, b"") for i in range(2100)])
