#!/usr/bin/env python3
"""Benchmark archives, written as a stream so that large members need little memory.

  make_archive.py member OUT METHOD SIZE [files]
                                             one member "big.bin" (directory layout) of
                                             random letters, or with "files" of the
                                             machine's own files (zlib at level 6);
                                             prints: data offset, stored size,
                                             uncompressed size
  make_archive.py many OUT.bale OUT.zip N    N empty members named d<k>/f<n>.txt in a bale
                                             archive and in a ZIP
"""
import lzma
import os
import sys
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from real_data import machine_bytes  # noqa: E402

CHUNK = 1 << 20
ALPHABET = bytes(b"etaoin shrdlucmfw" * 16)[:256]  # 4-5 bits of entropy per byte


def field(value, width):
    text = str(value).encode("ascii")
    return text + b"\0" * (width - len(text))


def record(name, method, usize, ssize, offset):
    rec = bytearray(256)
    rec[0:4] = b"FILE"
    rec[4:6] = method
    rec[6:6 + len(name)] = name
    rec[134:146] = field(usize, 12)
    rec[146:158] = field(ssize, 12)
    rec[158:170] = field(1700000000, 12)
    rec[172:184] = field(offset, 12)
    return bytes(rec)


def end_record(first):
    rec = bytearray(256)
    rec[0:6] = b"BALE02"
    rec[6:82] = field(first, 76)
    return bytes(rec)


def letters(size):
    table = bytes.maketrans(bytes(range(256)), ALPHABET)
    while size:
        n = min(CHUNK, size)
        size -= n
        yield os.urandom(n).translate(table)


def member(out, method, size, source="letters"):
    chunks = machine_bytes(size) if source == "files" else letters(size)
    if method == "zlib":
        comp = zlib.compressobj(6 if source == "files" else 1, zlib.DEFLATED, -15)
        code = b"ZL"
    elif method == "lzma":
        comp = lzma.LZMACompressor(format=lzma.FORMAT_ALONE,
                                   filters=[{"id": lzma.FILTER_LZMA1, "preset": 0, "dict_size": 1 << 20}])
        code = b"LZ"
    else:
        comp = None
        code = b"00"
    with open(out, "wb") as f:
        f.write(b"#!host" + b"\0" * 4090)
        offset = f.tell()
        stored = 0
        usize = 0
        header_pending = method == "lzma"
        while True:
            data = next(chunks, None)
            if data is not None:
                usize += len(data)
                packed = comp.compress(data) if comp else data
            elif comp:
                packed = comp.flush()
                comp = None
            else:
                break
            if header_pending and len(packed) >= 13:
                packed = packed[:5] + packed[13:]  # drop the 8-byte size field
                header_pending = False
            f.write(packed)
            stored += len(packed)
        first = f.tell()
        f.write(record(b"big.bin", code, usize, stored, offset))
        f.write(end_record(first))
    print(offset, stored, usize)


def many(out_bale, out_zip, count):
    names = [f"d{k % 1000}/f{k}.txt".encode() for k in range(count)]
    with open(out_bale, "wb") as f:
        f.write(b"#!host")
        first = f.tell()
        for name in names:
            f.write(record(name, b"00", 0, 0, 6))
        f.write(end_record(first))
    with zipfile.ZipFile(out_zip, "w", zipfile.ZIP_STORED) as z:
        for name in names:
            z.writestr(name.decode(), b"")


if __name__ == "__main__":
    if sys.argv[1] == "member":
        member(sys.argv[2], sys.argv[3], int(sys.argv[4]), *sys.argv[5:6])
    else:
        many(sys.argv[2], sys.argv[3], int(sys.argv[4]))
