#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: small valid inputs of every kind.

Usage: make_corpus.py OUTDIR

Creates OUTDIR/<target>/ for every fuzz target, filled with a few small inputs: bale host
files of both layouts, every method, encrypted members, the splash stop, appended
bytes; ZIP archives from Python's zipfile (stored, deflated, directories, data
descriptors, ZIP64 records, a comment, prepended bytes, other methods); deflate and LZMA
streams; zlib and sha1 calls. Nothing here is committed: the seeds are made afresh.
"""
import importlib.util
import io
import lzma
import os
import struct
import sys
import tempfile
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load_fixture(name):
    path = os.path.join(ROOT, "tests", "fixtures", name + ".py")
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def load_bale_gen():
    return load_fixture("bale_gen")


def text(n, seed=1):
    words = [b"alpha ", b"beta ", b"gamma ", b"delta\n", b"set x 1\n", b"proc p {} {}\n"]
    out = bytearray()
    i = seed
    while len(out) < n:
        out += words[i % len(words)]
        i = (i * 7 + 3) % 101
    return bytes(out[:n])


def bale_specs():
    three = [
        {"name": "readme.txt", "text": "hello from a bale archive\n"},
        {"name": "lib/init.tcl", "text": "set a 1\n", "repeat": 20, "method": "zlib"},
        {"name": "lib/tk/big.tcl", "text": "proc x {} {return y}\n", "repeat": 30, "method": "lzma"},
    ]
    yield "directory", {"layout": "directory", "members": three}
    yield "interleaved", {"layout": "interleaved", "members": three}
    yield "prefix", {"layout": "directory", "prefix": 64, "members": three[:2]}
    yield "encrypted", {
        "layout": "directory", "password": "secret",
        "members": [
            {"name": "plain.txt", "text": "not secret\n", "core": True},
            {"name": "stored.bin", "size": 300, "seed": 3, "encrypt": True},
            {"name": "zipped.txt", "text": "secret text\n", "repeat": 25, "method": "zlib", "encrypt": True},
            {"name": "packed.txt", "text": "lzma secret\n", "repeat": 25, "method": "lzma", "encrypt": True},
            {"name": "empty", "text": "", "encrypt": True},
        ],
    }
    yield "encrypted_interleaved", {
        "layout": "interleaved", "password": "secret", "second_end": True,
        "members": [
            {"name": "a.txt", "text": "interleaved secret\n", "repeat": 10, "method": "zlib", "encrypt": True},
            {"name": "b.txt", "text": "stored secret\n", "encrypt": True},
        ],
    }
    yield "splash", {
        "layout": "directory",
        "members": [
            {"name": "lib/tcl/init.tcl", "text": "# init\n", "core": True},
            {"name": "boot.tcl", "text": "set ::quenlet::wrapped 1\n", "core": True, "method": "zlib"},
            {"name": "splash.tcl", "text": "# splash\n"},
            {"name": "main.tcl", "text": "puts main\n", "method": "zlib"},
            {"name": "app/data.bin", "size": 200, "seed": 5},
        ],
    }
    yield "splash_interleaved", {
        "layout": "interleaved",
        "members": [
            {"name": "boot.tcl", "text": "# boot\n"},
            {"name": "splash.tcl", "text": "# splash\n", "method": "zlib"},
            {"name": "main.tcl", "text": "# main\n"},
        ],
    }
    yield "names", {
        "layout": "directory",
        "members": [
            {"name": "n" * 128, "text": "long name\n"},
            {"name": "../up.txt", "text": "up\n"},
            {"name": "/abs.txt", "text": "abs\n"},
            {"name": "C:\\dos\\path.txt", "text": "dos\n"},
            {"name": "dup.txt", "text": "first\n"},
            {"name": "DUP.TXT", "text": "second\n"},
            {"name": "x.bin", "text": "method X\n", "method": "X"},
        ],
    }
    yield "forged_sizes", {
        "layout": "directory",
        "members": [
            {"name": "stored.bin", "text": "twenty bytes of data", "usize": 2147483647, "ssize": 2147483647},
            {"name": "zlib.bin", "text": "z" * 40, "method": "zlib", "usize": 2147483647},
            {"name": "lzma.bin", "text": "l" * 40, "method": "lzma", "usize": 2147483647},
            {"name": "hex.bin", "text": "hex", "usize": "0x3", "ssize": "03"},
        ],
    }
    yield "bad_lzma", {
        "layout": "directory",
        "members": [{"name": "bad.lzma", "text": "data\n", "repeat": 5, "method": "lzma", "lzma_props": 250}],
    }
    yield "trailer", {"layout": "directory", "prefix": 16000, "trailer": 1000, "members": three[:1]}


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def zip_archives():
    stamp = (2025, 1, 1, 13, 25, 56)

    def info(name, method=zipfile.ZIP_STORED):
        zi = zipfile.ZipInfo(name, stamp)
        zi.compress_type = method
        return zi

    def build(fill, **kwargs):
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w", **kwargs) as zf:
            fill(zf)
        return buf.getvalue()

    def basic(zf):
        zf.writestr(info("readme.txt"), b"hello from zvfs\n")
        zf.writestr(info("docs/"), b"")
        zf.writestr(info("docs/guide.txt", zipfile.ZIP_DEFLATED), text(400))
        zf.writestr(info("a/b/c.txt", zipfile.ZIP_DEFLATED), b"deep\n")
        zf.writestr(info("empty.txt"), b"")
        zf.writestr(info("Case.txt"), b"first\n")
        zf.writestr(info("CASE.TXT"), b"second\n")

    yield "basic", build(basic)
    yield "empty", build(lambda zf: None)
    yield "comment", build(lambda zf: (zf.writestr(info("c.txt"), b"comment\n"), setattr(zf, "comment", b"a comment")))
    yield "zip64", build_zip64(info)
    yield "methods", build(lambda zf: (zf.writestr(info("b.bz2", zipfile.ZIP_BZIP2), text(200)),
                                       zf.writestr(info("l.xz", zipfile.ZIP_LZMA), text(200))))
    yield "unsafe", build(lambda zf: (zf.writestr(info("../up.txt"), b"up\n"),
                                      zf.writestr(info("/abs.txt"), b"abs\n"),
                                      zf.writestr(info("c:/drive.txt"), b"drive\n"),
                                      zf.writestr(info("a"), b"file a\n"),
                                      zf.writestr(info("a/b"), b"below a file\n")))
    # Data descriptors: written to a stream that cannot seek.
    stream = Unseekable()
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as zf:
        with zf.open("streamed.txt", "w") as f:
            f.write(text(500, seed=4))
        with zf.open("stored.txt", "w") as f:
            f.write(b"streamed stored\n")
    yield "streamed", stream.getvalue()
    yield "prepended", b"#!/bin/sh\nexit 0\n" + build(basic)
    # The test fixtures for refused members, disagreeing sizes, odd names and large numbers
    # ("prepended" above is a stub in front of an archive whose offsets were not adjusted).
    zvfs_make = load_fixture("zvfs_make")
    with tempfile.TemporaryDirectory() as scratch:
        for kind in ("refused", "sizes", "names", "large"):
            path = os.path.join(scratch, kind + ".zip")
            getattr(zvfs_make, kind)(path)
            with open(path, "rb") as f:
                yield "fixture-" + kind, f.read()


def build_zip64(info):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as zf:
        with zf.open(info("z.txt", zipfile.ZIP_DEFLATED), "w", force_zip64=True) as f:
            f.write(text(300))
        zf.writestr(info("plain.txt"), b"plain\n")
    return buf.getvalue()


class Unseekable(io.RawIOBase):
    def __init__(self):
        self.buf = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.buf += b
        return len(b)

    def getvalue(self):
        return bytes(self.buf)


def raw_deflate(data, level=9):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def lzma_member(data):
    alone = lzma.compress(data, format=lzma.FORMAT_ALONE,
                          filters=[{"id": lzma.FILTER_LZMA1, "dict_size": 1 << 16}])
    return alone[:5] + alone[13:]


def signed_pe(archive, magic, directories):
    optional_size = directories + 16 * 8
    header = bytearray(0x80 + 24 + optional_size)
    header[0:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x80)
    header[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<HH12xHH", header, 0x84, 0x14C if magic == 0x10B else 0x8664, 0, optional_size, 0x102)
    struct.pack_into("<H", header, 0x98, magic)
    struct.pack_into("<I", header, 0x98 + directories - 4, 16)
    body = bytes(header) + archive
    body += bytes(-len(body) % 8)
    table = struct.pack("<IHH", 64, 0x200, 2) + bytes(56)
    signed = bytearray(body + table)
    struct.pack_into("<II", signed, 0x98 + directories + 32, len(body), len(table))
    return bytes(signed)


def main():
    out = sys.argv[1]
    bale_gen = load_bale_gen()
    for name, spec in bale_specs():
        data = bale_gen.build(spec)[0]
        write(os.path.join(out, "bale_mount"), name, data)
        write(os.path.join(out, "bale_records"), name, data[-4096:])

    # Signed PE programs: a PE32 or PE32+ header over the archive's prefix, NULs up to a
    # multiple of 8, and the certificate table that the security directory names.
    for name, spec in list(bale_specs())[:4]:
        data = bale_gen.build(spec)[0]
        for magic, directories in ((0x10B, 96), (0x20B, 112)):
            write(os.path.join(out, "pe_certificate_table"), f"{name}-{magic:x}", signed_pe(data, magic, directories))

    for name, data in zip_archives():
        write(os.path.join(out, "zip_mount"), name, data)
        write(os.path.join(out, "zip_records"), name, data)

    # Decoder: method byte (even deflate, odd LZMA), size, input and output cuts, stream.
    for i, sample in enumerate([b"", b"a", text(300), text(3000, seed=2), bytes(range(256)) * 4]):
        limit = (len(sample) + 15) // 16
        head = bytes([0, limit >> 8 & 255, limit & 255, 7 + i, 13 * i])
        write(os.path.join(out, "vfs_decoder"), f"deflate{i}", head + raw_deflate(sample))
        write(os.path.join(out, "vfs_decoder"), f"lzma{i}", bytes([1]) + head[1:] + lzma_member(sample))

    # zlib: control byte (option), flags and third-argument length, third argument, data.
    zdir = os.path.join(out, "zlib_command")
    sample = text(200)
    write(zdir, "adler32", bytes([0, 0]) + sample)
    write(zdir, "crc32_seed", bytes([1, 0x10 | 10]) + b"-390611389" + b"bc")
    write(zdir, "compress_level", bytes([2, 0x10 | 1]) + b"9" + sample)
    write(zdir, "deflate", bytes([3, 0]) + sample)
    write(zdir, "decompress_small", bytes([4, 0x10 | 1]) + b"1" + zlib.compress(sample))
    write(zdir, "inflate", bytes([5, 0x40]) + raw_deflate(sample))
    write(zdir, "inflate_truncated", bytes([5, 0]) + raw_deflate(sample)[:-5])
    write(zdir, "text_data", bytes([3, 0x20]) + "h\u00e9llo".encode("utf-8"))

    # sha1: calls (one per line) before the first NUL, then the data.
    sdir = os.path.join(out, "sha1_command")
    write(sdir, "string", b"-string abc\0abc")
    write(sdir, "chan", b"-log2base 6 -chan @in\0" + sample)
    write(sdir, "descriptor", b"-init\n-update @d -maxbytes 10 -copychan @out -chan @in\n-update @d -chan @in\n"
                              b"-final @d\0" + sample)
    write(sdir, "errors", b"-log2base 7 -string x\n-final sha10\n-chan @out\n-copychan @in -chan @in\n-string\0x")
    write(sdir, "update_string", b"-init\n-update @d -string part\n-log2base 1 -final @d\0" + text(100))

    # addfile options: writer byte (0 tar, 1 ZIP, 2 bale stored, 3 bale zlib), option list.
    odir = os.path.join(out, "stowage_options")
    write(odir, "tar", b"\0-name dir/member.txt -mtime 1700000000 -uid 1000 -gid 100 -uname u -gname g -permissions 420")
    write(odir, "tar_long", b"\0-name " + b"d/" * 80 + b"f.txt -buffersize 7")
    write(odir, "zip", b"\1-name a/b.txt -level 9 -mtime 0 -method deflate -temp 1 -corefile 0")
    write(odir, "bale_none", b"\2-name boot.tcl -corefile 1 -password secret -buffersize 100")
    write(odir, "bale_zlib", b"\3-name C:/x/y.tcl -level 1 -password {} -mtime -5")
    write(odir, "errors", b"\3-level 10 -name")
    write(odir, "not_a_list", b"\1-name {unbalanced")


if __name__ == "__main__":
    main()
