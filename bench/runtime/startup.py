#!/usr/bin/env python3
"""Runtime benchmarks; run by bench/runtime/run.sh under Xvfb.

Each case prints our figure, the baseline's figure measured in the same run, the ratio and
the goal. Times are the median of several runs of the whole process, alternating ours and
the baseline's so that machine noise hits both alike."""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

build, source, work = sys.argv[1:4]
wrap_tool = os.path.join(build, "quenlet-wrap")
RUNS = 21


def wrap(app_dir, output, *options):
    subprocess.run([wrap_tool, app_dir, "-o", output, *options], check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, DISPLAY=""))
    return output


def app(name, files):
    root = os.path.join(work, name)
    for relative, data in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
    return root


def elapsed(command):
    """Wall-clock time of one run, and the CPU time (user + system) the process used."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def compare(ours, baseline, runs=RUNS):
    elapsed(ours), elapsed(baseline)  # warm the page cache
    a, b = [], []
    for _ in range(runs):
        a.append(elapsed(ours))
        b.append(elapsed(baseline))
    median = lambda runs, i: statistics.median(r[i] for r in runs)
    return (median(a, 0), median(a, 1)), (median(b, 0), median(b, 1))


def report(case, ours, baseline, goal):
    """The goal is judged on wall-clock time; CPU time is shown beside it because the
    machine is shared and wall-clock figures move with its load."""
    ratio = ours[0] / baseline[0]
    verdict = "meets" if ratio <= goal else "MISSES"
    print(f"{case}: ours {ours[0] * 1000:.1f} ms, baseline {baseline[0] * 1000:.1f} ms, "
          f"ratio {ratio:.2f} (goal <= {goal}: {verdict}); CPU time ours {ours[1] * 1000:.1f} ms, "
          f"baseline {baseline[1] * 1000:.1f} ms, ratio {ours[1] / baseline[1]:.2f}", flush=True)


# A trivial main.tcl that exits, as a wrapped program and as a script for wish8.6.
trivial = "exit 0\n"
script = os.path.join(work, "trivial.tcl")
with open(script, "w") as f:
    f.write(trivial)
small = wrap(app("small", {"main.tcl": trivial}), os.path.join(work, "small.run"))
ours, wish = compare([small], ["wish8.6", script])
report("start-up, trivial main.tcl vs wish8.6 from disk", ours, wish, 1.2)

# The same with 5,000 extra members of 10 KiB each (50 MiB, stored).
files = {"main.tcl": trivial}
for i in range(5000):
    files[f"data/{i // 100:02d}/member{i:04d}.bin"] = os.urandom(10 * 1024)
large = wrap(app("large", files), os.path.join(work, "large.run"), "-method", "none")
print(f"  (archive with 5,000 extra members: {os.path.getsize(large) / 2**20:.1f} MiB)")
ours, wish = compare([large], ["wish8.6", script])
report("start-up, 5,000 extra members (50 MiB) vs wish8.6 from disk", ours, wish, 1.4)

# Time until splash.tcl runs (it exits at once): 100,000 members after it, against none.
splash_app = app("splash", {"main.tcl": trivial, "splash.tcl": "exit 0\n"})
bare = wrap(splash_app, os.path.join(work, "splash0.run"), "-method", "none")
crowded = os.path.join(work, "splash100k.run")
subprocess.run([sys.executable, os.path.join(source, "bench", "runtime", "add_records.py"),
                bare, crowded, "splash.tcl", "100000"], check=True)
os.chmod(crowded, 0o755)
ours, none_after = compare([crowded], [bare])
report("time to splash.tcl, 100,000 members after it vs none", ours, none_after, 1.2)

# Size of the wrapped example installer.
example = wrap(os.path.join(source, "examples", "hello-setup"), os.path.join(work, "hello-setup"))
size = os.path.getsize(example)
print(f"wrapped hello-setup: {size} bytes = {size / 2**20:.2f} MiB (goal < 8 MiB: "
      f"{'meets' if size < 8 * 2**20 else 'MISSES'})")
shutil.rmtree(os.path.join(work, "large"), ignore_errors=True)
