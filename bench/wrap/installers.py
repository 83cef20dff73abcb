#!/usr/bin/env python3
"""Wrap benchmarks; run by bench/wrap/run.sh under Xvfb.

1. Installers. A payload of about 40 MB of this machine's own files (Python's standard library)
   with a few symbolic links, wrapped by quenlet-wrap with -method zlib and -method lzma, and
   packed by makeself with --gzip and --xz. For each: the size, the time to build it, and the
   time of an unattended install into a fresh directory (median of several runs, wall clock
   and CPU time). Every install is compared with the payload byte for byte once.
2. Start-up. A trivial program (its main.tcl exits), one whose splash.tcl exits, and one whose
   main.tcl reads 600 kB of its own scripts (Tk's library), with the runtime's core and the
   application stored with zlib, with the application alone in LZMA, and with everything in
   LZMA, against wish8.6 running the same script (reading the same files from disk).
Each case prints our figure, the baseline's, and the ratio."""
import filecmp
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

build, source, work = sys.argv[1:4]
quenletsh = os.path.join(build, "quenletsh")
wrap_tool = os.path.join(build, "quenlet-wrap")
PAYLOAD_BYTES = 40 * 1000 * 1000
INSTALL_RUNS = 5
STARTUP_RUNS = 21
NO_DISPLAY = dict(os.environ, DISPLAY="")


def run(command, env=None, **kwargs):
    """Wall-clock time of one run and the CPU time (user + system) of its processes."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=env, **kwargs)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def median(samples):
    return statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples)


def make_payload(app):
    """Copies files of /usr/lib/python3.11 (sorted, caches left out) until PAYLOAD_BYTES."""
    root = "/usr/lib/python3.11"
    total = count = 0
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if d not in ("__pycache__", "site-packages", "dist-packages"))
        for name in sorted(files):
            path = os.path.join(directory, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            target = os.path.join(app, "payload", os.path.relpath(path, root))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(path, target)
            total += os.path.getsize(path)
            count += 1
            if total >= PAYLOAD_BYTES:
                return count, total
    return count, total


def add_links(app):
    """A link to a file and one to a directory inside the payload, one to a file outside."""
    payload = os.path.join(app, "payload")
    first_dir = sorted(d for d in os.listdir(payload) if os.path.isdir(os.path.join(payload, d)))[0]
    os.symlink("os.py" if os.path.exists(os.path.join(payload, "os.py")) else sorted(os.listdir(payload))[0],
               os.path.join(payload, "link-to-file"))
    os.symlink(first_dir, os.path.join(payload, "link-to-dir"))
    outside = os.path.join(work, "outside.txt")
    with open(outside, "w") as f:
        f.write("a file outside the application directory\n")
    os.symlink(outside, os.path.join(payload, "link-outside"))


INSTALL_TCL = r"""
# Unattended install: copies the payload to the directory named by the last argument.
proc copyTree {from to} {
    file mkdir $to
    foreach path [glob -nocomplain -directory $from * .*] {
        set name [file tail $path]
        if {$name eq "." || $name eq ".."} continue
        if {[file isdirectory $path]} {
            copyTree $path [file join $to $name]
        } else {
            set in [open $path rb]
            set out [open [file join $to $name] wb]
            fcopy $in $out
            close $in
            close $out
        }
    }
}
copyTree /quenletvfs/payload [lindex $argv end]
exit 0
"""

INSTALL_SH = """#!/bin/sh
# Unattended install: copies the payload to the directory named by the first argument.
mkdir -p "$1" && cp -R payload/. "$1"/
"""


def same_tree(a, b):
    compare = filecmp.dircmp(a, b)
    if compare.left_only or compare.right_only or compare.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, compare.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in compare.common_dirs)


def installers():
    app = os.path.join(work, "app")
    count, total = make_payload(app)
    add_links(app)
    with open(os.path.join(app, "main.tcl"), "w") as f:
        f.write(INSTALL_TCL)
    # makeself gets the same files with the links resolved (tar would keep them as links, and
    # the one leading outside would dangle once installed).
    flat = os.path.join(work, "flat")
    shutil.copytree(app, flat, symlinks=False)
    os.remove(os.path.join(flat, "main.tcl"))
    with open(os.path.join(flat, "install.sh"), "w") as f:
        f.write(INSTALL_SH)
    os.chmod(os.path.join(flat, "install.sh"), 0o755)
    reference = os.path.join(flat, "payload")
    print(f"payload: {count} files, {total / 1e6:.1f} MB, from /usr/lib/python3.11, "
          f"with links to a file, a directory and a file outside", flush=True)

    cases = {}
    for method in ("zlib", "lzma"):
        output = os.path.join(work, f"setup-{method}.run")
        cases[f"quenlet-wrap -method {method}"] = (
            [wrap_tool, app, "-o", output, "-method", method], output, lambda o, t: [o, t])
    for method in ("gzip", "xz"):
        output = os.path.join(work, f"setup-{method}.makeself")
        cases[f"makeself --{method}"] = (
            ["makeself", f"--{method}", "--quiet", "--nox11", flat, output, "bench", "./install.sh"],
            output, lambda o, t: [o, "--quiet", "--nox11", "--noprogress", "--", t])

    results = {}
    for label, (command, output, install) in cases.items():
        built = run(command, env=NO_DISPLAY)
        target = os.path.join(work, "target")
        shutil.rmtree(target, ignore_errors=True)
        run(install(output, target), env=NO_DISPLAY)
        intact = same_tree(reference, target)
        results[label] = {"size": os.path.getsize(output), "build": built, "intact": intact,
                          "install": [], "command": install(output, target)}
    # Installs in alternating rounds, so that the machine's load meets every case alike.
    for _ in range(INSTALL_RUNS):
        for label, r in results.items():
            shutil.rmtree(os.path.join(work, "target"), ignore_errors=True)
            r["install"].append(run(r["command"], env=NO_DISPLAY))
    shutil.rmtree(os.path.join(work, "target"), ignore_errors=True)

    base = results["makeself --gzip"]
    base_install = median(base["install"])
    print("installer                  size (bytes)  vs gzip   build wall/CPU s   install wall/CPU s   "
          "install vs makeself --gzip (wall, CPU)   byte for byte")
    for label, r in results.items():
        wall, cpu = median(r["install"])
        print(f"{label:26} {r['size']:12}  {r['size'] / base['size']:6.2f}   "
              f"{r['build'][0]:7.2f} / {r['build'][1]:6.2f}   {wall:8.3f} / {cpu:7.3f}   "
              f"{wall / base_install[0]:8.2f}, {cpu / base_install[1]:5.2f}"
              f"                       {'yes' if r['intact'] else 'NO'}", flush=True)
    lz = results["quenlet-wrap -method lzma"]
    print(f"goal: lzma smaller than makeself --gzip: {'meets' if lz['size'] < base['size'] else 'MISSES'}; "
          f"lzma installs faster than makeself --gzip: "
          f"{'meets' if median(lz['install'])[0] < base_install[0] else 'MISSES'}", flush=True)
    shutil.rmtree(app, ignore_errors=True)
    shutil.rmtree(flat, ignore_errors=True)


def startup():
    trivial = "exit 0\n"
    script = os.path.join(work, "trivial.tcl")
    with open(script, "w") as f:
        f.write(trivial)
    # An application that reads its own scripts at start: Tk's library (about 600 kB of Tcl).
    scripts = {}
    tk = "/usr/share/tcltk/tk8.6"
    for sub in ("", "ttk"):
        for name in sorted(os.listdir(os.path.join(tk, sub))):
            if name.endswith(".tcl"):
                with open(os.path.join(tk, sub, name)) as f:
                    scripts[os.path.join("scripts", sub, name)] = f.read()
    reader = ("foreach f [glob /quenletvfs/scripts/*.tcl /quenletvfs/scripts/ttk/*.tcl] "
              "{ set c [open $f]; read $c; close $c }\nexit 0\n")
    apps = {}
    for kind, files in (("boot", {"main.tcl": trivial}),
                        ("splash", {"main.tcl": trivial, "splash.tcl": trivial}),
                        ("scripts", {"main.tcl": reader, **scripts})):
        root = os.path.join(work, f"app-{kind}")
        os.makedirs(root)
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        apps[kind] = root
    # A runtime whose core members are LZMA, made by the build's own script.
    lzma_runtime = os.path.join(work, "quenlet-lzma")
    subprocess.run([quenletsh, os.path.join(source, "src", "startup", "tcl", "build_runtime.tcl"),
                    lzma_runtime, os.path.join(build, "src", "startup", "quenlet_stripped"),
                    os.path.join(build, "src", "startup", "core_members.txt"), "lzma"],
                   check=True, env=dict(os.environ, TCLLIBPATH=os.path.join(source, "lib")))
    wrap_script = os.path.join(source, "src", "startup", "wrap", "main.tcl")
    variants = {
        "core zlib, application zlib": ([], "zlib"),
        "core zlib, application lzma": ([], "lzma"),
        "all lzma": (["-runtime", lzma_runtime], "lzma"),
    }
    programs = {}
    for label, (runtime, method) in variants.items():
        for kind, root in apps.items():
            output = os.path.join(work, f"{kind}-{method}-{len(runtime)}.run")
            if runtime:
                command = [quenletsh, wrap_script, root, "-o", output, *runtime, "-method", method]
            else:
                command = [wrap_tool, root, "-o", output, "-method", method]
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=NO_DISPLAY)
            programs[label, kind] = output
    print(f"core sizes: zlib runtime {os.path.getsize(os.path.join(build, 'quenlet'))} bytes, "
          f"lzma runtime {os.path.getsize(lzma_runtime)} bytes", flush=True)
    reader_script = os.path.join(work, "reader.tcl")
    with open(reader_script, "w") as f:
        f.write(reader.replace("/quenletvfs/scripts", os.path.join(apps["scripts"], "scripts")))
    for kind, what, baseline in (("boot", "start-up to main.tcl", script),
                                 ("splash", "start-up to splash.tcl", script),
                                 ("scripts", "start-up reading 600 kB of the application's scripts",
                                  reader_script)):
        commands = {label: [programs[label, kind]] for label in variants}
        commands["wish8.6"] = ["wish8.6", baseline]
        for command in commands.values():
            run(command)  # warm the page cache
        samples = {label: [] for label in commands}
        for _ in range(STARTUP_RUNS):
            for label, command in commands.items():
                samples[label].append(run(command))
        wish = median(samples["wish8.6"])
        print(f"{what}: wish8.6 {wish[0] * 1000:.1f} ms (CPU {wish[1] * 1000:.1f} ms)")
        for label in variants:
            wall, cpu = median(samples[label])
            print(f"  {label:28} {wall * 1000:7.1f} ms, ratio to wish {wall / wish[0]:.2f} "
                  f"(goal <= 1.2: {'meets' if wall / wish[0] <= 1.2 else 'MISSES'}); "
                  f"CPU {cpu * 1000:6.1f} ms, ratio {cpu / wish[1]:.2f}", flush=True)


if __name__ == "__main__":
    which = sys.argv[4:] or ["installers", "startup"]
    if "installers" in which:
        installers()
    if "startup" in which:
        startup()
