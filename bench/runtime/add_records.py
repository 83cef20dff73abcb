#!/usr/bin/env python3
"""Copies a program whose archive is in the directory layout and inserts N empty member
records right after the record of a given member, as if N empty files had been wrapped
after it. Member records and the end record are the 256-byte records of the bale format;
their numbers are NUL-padded decimal text.

usage: add_records.py INPUT OUTPUT AFTER_NAME COUNT"""
import sys

source, target, after, count = sys.argv[1], sys.argv[2], sys.argv[3].encode(), int(sys.argv[4])
data = open(source, "rb").read()
end = data[-256:]
assert end[:6] == b"BALE02", "directory layout expected"
first = int(end[6:82].rstrip(b"\0"))
records = [data[i:i + 256] for i in range(first, len(data) - 256, 256)]
names = [r[6:134].rstrip(b"\0") for r in records]
at = names.index(after) + 1


def field(value, width):
    text = str(value).encode()
    return text + b"\0" * (width - len(text))


def empty_record(i):
    record = bytearray(256)
    record[0:4] = b"FILE"
    record[4:6] = b"00"
    name = f"extra/{i // 1000:03d}/file{i:06d}.txt".encode()
    record[6:6 + len(name)] = name
    record[134:146] = field(0, 12)
    record[146:158] = field(0, 12)
    record[158:170] = field(0, 12)
    record[172:184] = field(first, 12)
    return bytes(record)


extra = [empty_record(i) for i in range(count)]
with open(target, "wb") as f:
    f.write(data[:first])
    f.write(b"".join(records[:at] + extra + records[at:]))
    f.write(end)
