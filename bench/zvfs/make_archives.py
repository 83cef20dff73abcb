#!/usr/bin/env python3
"""Makes the archives of the zvfs benchmarks in DIR (kept between runs)."""
import os
import random
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from real_data import machine_bytes  # noqa: E402

d = sys.argv[1]
os.makedirs(d, exist_ok=True)


def members(path, count):
    if os.path.exists(path):
        return
    with zipfile.ZipFile(path + ".tmp", "w") as zf:
        for i in range(count):
            zf.writestr("d%03d/member-%06d.txt" % (i % 100, i), b"x")
    os.rename(path + ".tmp", path)


def flat(path, count):
    if os.path.exists(path):
        return
    with zipfile.ZipFile(path + ".tmp", "w") as zf:
        for i in range(count):
            zf.writestr("dir/file-%05d.dat" % i, b"")
    os.rename(path + ".tmp", path)


def big(path, size):
    if os.path.exists(path):
        return
    rnd = random.Random(7)
    words = [bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9)))
             for _ in range(5000)]
    block = b" ".join(rnd.choice(words) for _ in range(200000))[: 1 << 20]
    with zipfile.ZipFile(path + ".tmp", "w", zipfile.ZIP_DEFLATED) as zf:
        with zf.open("big.txt", "w", force_zip64=False) as out:
            for i in range(size >> 20):
                # Vary each MiB a little so that no block repeats verbatim.
                out.write(block[i % 977:] + block[: i % 977])
    os.rename(path + ".tmp", path)


def real(path, size):
    """One deflated member "real.bin" of the machine's own files (zipfile's level 6)."""
    if os.path.exists(path):
        return
    with zipfile.ZipFile(path + ".tmp", "w", zipfile.ZIP_DEFLATED) as zf:
        with zf.open("real.bin", "w", force_zip64=False) as out:
            for chunk in machine_bytes(size):
                out.write(chunk)
    os.rename(path + ".tmp", path)


members(os.path.join(d, "m65000.zip"), 65000)
members(os.path.join(d, "m100000.zip"), 100000)
flat(os.path.join(d, "flat10000.zip"), 10000)
big(os.path.join(d, "big256.zip"), 256 << 20)
real(os.path.join(d, "real24.zip"), 24 << 20)
