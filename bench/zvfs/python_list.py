#!/usr/bin/env python3
"""Baseline: seconds for Python's zipfile to open an archive and list its names (best of N)."""
import sys
import time
import zipfile

best = None
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    with zipfile.ZipFile(sys.argv[1]) as zf:
        names = zf.namelist()
    dt = time.perf_counter() - t
    best = dt if best is None else min(best, dt)
print("%.6f %d" % (best, len(names)))
