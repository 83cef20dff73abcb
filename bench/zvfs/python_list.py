#!/usr/bin/env python3
"""Baseline: seconds for Python's zipfile to open an archive and list its names (best of N).
Prints the best elapsed seconds, the number of names and the mean CPU seconds of a run."""
import sys
import time
import zipfile

best = None
cpu = 0.0
runs = int(sys.argv[2])
for _ in range(runs):
    t, c = time.perf_counter(), time.process_time()
    with zipfile.ZipFile(sys.argv[1]) as zf:
        names = zf.namelist()
    dt, dc = time.perf_counter() - t, time.process_time() - c
    best = dt if best is None else min(best, dt)
    cpu += dc
print("%.6f %d %.6f" % (best, len(names), cpu / runs))
