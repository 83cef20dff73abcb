#!/usr/bin/env python3
"""Windows benchmarks; run by bench/windows/run.sh with a Wine prefix and a display.

Each case prints our figure, the baseline's figure measured in the same run (the cross-built
wish86s.exe or tclsh86s.exe, under the same Wine), the ratio and the goal, with CPU time
beside wall-clock time. CPU time is that of the Wine process running the program; the
wineserver's share is not in it. Times are medians of runs alternating ours and the
baseline's."""
import os
import resource
import statistics
import subprocess
import sys
import time
import zipfile

build, win_build, deps, source, work = sys.argv[1:6]
RUNS = 11
ROUNDS = 32


def winpath(path):
    return "Z:" + os.path.abspath(path)


def elapsed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(["wine", *command], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def compare(ours, baseline, runs=RUNS):
    elapsed(ours), elapsed(baseline)  # warm the page cache and Wine
    a, b = [], []
    for _ in range(runs):
        a.append(elapsed(ours))
        b.append(elapsed(baseline))
    median = lambda runs, i: statistics.median(r[i] for r in runs)
    return (median(a, 0), median(a, 1)), (median(b, 0), median(b, 1))


def report_time(case, ours, baseline, goal):
    ratio = ours[0] / baseline[0]
    verdict = "meets" if ratio <= goal else "MISSES"
    print(f"{case}: ours {ours[0] * 1000:.0f} ms, baseline {baseline[0] * 1000:.0f} ms, ratio {ratio:.2f} "
          f"(goal <= {goal}: {verdict}); CPU time ours {ours[1] * 1000:.0f} ms, baseline "
          f"{baseline[1] * 1000:.0f} ms, ratio {ours[1] / baseline[1]:.2f}", flush=True)


def report_speed(case, ours, baseline, goal):
    """Throughput relative to the baseline: the baseline's time over ours (higher is better)."""
    ratio = baseline[0] / ours[0]
    verdict = "meets" if ratio >= goal else "MISSES"
    print(f"{case}: ours {ours[0] * 1000:.0f} ms, baseline {baseline[0] * 1000:.0f} ms, speed ratio "
          f"{ratio:.2f} (goal >= {goal}: {verdict}); CPU time ours {ours[1] * 1000:.0f} ms, baseline "
          f"{baseline[1] * 1000:.0f} ms, speed ratio {baseline[1] / ours[1]:.2f}", flush=True)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)
    return path


wish = os.path.join(deps, "bin", "wish86s.exe")
tclsh = os.path.join(deps, "bin", "tclsh86s.exe")
quenletsh = os.path.join(win_build, "quenletsh.exe")

# 1. Start-up: a wrapped trivial program against wish86s.exe running the same script from disk.
trivial = write(os.path.join(work, "trivial", "main.tcl"), "exit 0\n")
program = os.path.join(work, "trivial.exe")
subprocess.run([os.path.join(build, "quenlet-wrap"), os.path.dirname(trivial), "-o", program,
                "-runtime", os.path.join(win_build, "quenlet.exe")], check=True, stdout=subprocess.DEVNULL)
ours, baseline = compare([program], [wish, winpath(trivial)])
report_time("start-up, wrapped trivial main.tcl vs wish86s.exe from disk", ours, baseline, 1.2)

# 2. Member reads: 16 MiB read 8 times, from a stored ZIP member against the same bytes in a
# plain file, and from a deflated member against reading the deflated bytes and inflating them
# in memory. Both sides run in their own process; the work dwarfs the start-up.
size = 16 * 2**20
text = b"".join(f"line {i:08d} of a member that compresses like text and code do\n".encode()
                for i in range(size // 64))[:size]
plain = write(os.path.join(work, "plain.bin"), text)
stored_zip = os.path.join(work, "stored.zip")
deflated_zip = os.path.join(work, "deflated.zip")
with zipfile.ZipFile(stored_zip, "w", zipfile.ZIP_STORED) as z:
    z.write(plain, "member.bin")
with zipfile.ZipFile(deflated_zip, "w", zipfile.ZIP_DEFLATED) as z:
    z.write(plain, "member.bin")
with zipfile.ZipFile(deflated_zip) as z:
    info = z.getinfo("member.bin")
with open(deflated_zip, "rb") as f:
    f.seek(info.header_offset + 26)
    name_length, extra_length = int.from_bytes(f.read(2), "little"), int.from_bytes(f.read(2), "little")
    f.seek(info.header_offset + 30 + name_length + extra_length)
    raw = write(os.path.join(work, "raw.deflate"), f.read(info.compress_size))

# Each script takes the number of rounds as its argument; a side's figure is its run with ROUNDS
# rounds less its run with none, so that the start-up of either program drops out.
read_loop = """
set n 0
for {set i 0} {$i < [lindex $argv 0]} {incr i} {
    set f [open %s rb]
    while {[string length [set block [read $f 65536]]]} { incr n [string length $block] }
    close $f
}
if {$n != [lindex $argv 0] * %d} { error "read $n bytes" }
"""


def work_of(command, runs=5):
    """Wall and CPU time of ROUNDS rounds, start-up excluded: medians of runs with ROUNDS and 0."""
    full, empty = compare(command + [str(ROUNDS)], command + ["0"], runs)
    return full[0] - empty[0], full[1] - empty[1]


def compare_work(ours, baseline):
    work_of(ours, 1), work_of(baseline, 1)  # warm up
    return work_of(ours), work_of(baseline)


ours_script = write(os.path.join(work, "member_stored.tcl"),
                    f"zvfs::mount {winpath(stored_zip)} /bench\n" + read_loop % ("/bench/member.bin", size))
base_script = write(os.path.join(work, "plain_read.tcl"), read_loop % (winpath(plain), size))
ours, baseline = compare_work([quenletsh, winpath(ours_script)], [tclsh, winpath(base_script)])
report_speed("member read (32 x 16 MiB), stored ZIP member vs plain file (tclsh86s.exe)", ours, baseline, 0.85)

ours_script = write(os.path.join(work, "member_deflated.tcl"),
                    f"zvfs::mount {winpath(deflated_zip)} /bench\n" + read_loop % ("/bench/member.bin", size))
# The baseline reads the deflated bytes once and inflates them in memory each round with a
# zlib stream taken out in 1 MiB pieces ("zlib inflate" grows its result 64 KiB at a time,
# copying it each time, and would make a far slower baseline).
base_script = write(os.path.join(work, "inflate.tcl"), f"""
set f [open {winpath(raw)} rb]
set data [read $f]
close $f
for {{set i 0}} {{$i < [lindex $argv 0]}} {{incr i}} {{
    set s [zlib stream inflate]
    $s put -finalize $data
    set n 0
    while {{![$s eof]}} {{ incr n [string length [$s get 1048576]] }}
    $s close
    if {{$n != {size}}} {{ error "inflated $n bytes" }}
}}
""")
ours, baseline = compare_work([quenletsh, winpath(ours_script)], [tclsh, winpath(base_script)])
report_speed("member read (32 x 16 MiB), deflated ZIP member vs in-memory inflate (tclsh86s.exe)", ours, baseline,
             0.85)

# 3. Size of the wrapped Windows hello-setup.
setup = os.path.join(work, "hello-setup.exe")
subprocess.run([os.path.join(build, "quenlet-wrap"), os.path.join(source, "examples", "hello-setup"), "-o", setup,
                "-runtime", os.path.join(win_build, "quenlet.exe")], check=True, stdout=subprocess.DEVNULL)
size = os.path.getsize(setup)
print(f"wrapped Windows hello-setup: {size} bytes = {size / 2**20:.2f} MiB (goal < 8 MiB: "
      f"{'meets' if size < 8 * 2**20 else 'MISSES'})")
