#!/usr/bin/env python3
"""Copies real files of this machine (headers, documentation, libraries) into a
tree until it holds the requested number of MiB: mixed text and binary data in
files of many sizes, the way an installer's payload looks.

usage: make_tree.py DEST MIB
"""
import os
import shutil
import sys

SOURCES = ["/usr/include", "/usr/share/doc", "/usr/lib/x86_64-linux-gnu", "/usr/share"]


def main():
    dest, mib = sys.argv[1], int(sys.argv[2])
    target = mib * 1024 * 1024
    total = 0
    seen = set()
    for root in SOURCES:
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames.sort()
            for name in sorted(filenames):
                src = os.path.join(dirpath, name)
                if not os.path.isfile(src) or os.path.islink(src):
                    continue
                st = os.stat(src)
                if st.st_ino in seen or st.st_size > 16 * 1024 * 1024:
                    continue
                seen.add(st.st_ino)
                size = min(st.st_size, target - total)
                rel = os.path.relpath(src, "/usr")
                out = os.path.join(dest, rel)
                os.makedirs(os.path.dirname(out), exist_ok=True)
                try:
                    with open(src, "rb") as f, open(out, "wb") as g:
                        g.write(f.read(size))
                except OSError:
                    continue
                total += size
                if total >= target:
                    return
    # A small machine: repeat the tree under another name until it is large enough.
    copy = 1
    while total < target:
        for dirpath, _, filenames in os.walk(os.path.join(dest, "include")):
            for name in filenames:
                src = os.path.join(dirpath, name)
                out = os.path.join(dest, "again%d" % copy, os.path.relpath(src, dest))
                os.makedirs(os.path.dirname(out), exist_ok=True)
                size = min(os.path.getsize(src), target - total)
                with open(src, "rb") as f, open(out, "wb") as g:
                    g.write(f.read(size))
                total += size
                if total >= target:
                    return
        copy += 1


if __name__ == "__main__":
    main()
