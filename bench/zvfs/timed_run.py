#!/usr/bin/env python3
"""Baseline timing of a whole program: runs COMMAND N times, its output thrown away, and
prints the best wall-clock seconds and the best CPU seconds (user + system) of the runs.
   timed_run.py N COMMAND [ARG...]"""
import os
import resource
import subprocess
import sys
import time

runs = int(sys.argv[1])
command = sys.argv[2:]
best_wall = best_cpu = None
for _ in range(runs):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    best_wall = wall if best_wall is None else min(best_wall, wall)
    best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
print("%.6f %.6f" % (best_wall, best_cpu))
