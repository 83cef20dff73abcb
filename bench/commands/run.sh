#!/usr/bin/env bash
# Benchmarks of the zlib and sha1 commands against real tools on the same bytes.
#   sha1 -chan over a 512 MiB page-cached file vs sha1sum (whole processes, best of 3),
#   once with the SHA instructions (when present) and once forced portable;
#   zlib compress / decompress of 64 MiB vs Python's zlib (the call alone, data in memory, best of 3).
# Prints: case, our seconds, baseline seconds, ratio (baseline / ours: above 1 means we are faster),
# in wall-clock and in CPU time.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUENLET_BUILD:-$PWD/build}
shell=$build/tests/commands_shell   # Tcl with zlib and sha1 registered
quenletsh=$build/quenletsh
python=${PYTHON:-python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

report() { # case ours-wall baseline-wall ours-cpu baseline-cpu
    awk -v c="$1" -v o="$2" -v b="$3" -v oc="$4" -v bc="$5" 'BEGIN {
        printf "%-34s ours %8.3f s  baseline %8.3f s  ratio %5.2f  |  CPU ours %8.3f s  baseline %8.3f s  ratio %5.2f\n",
               c, o, b, b / o, oc, bc, bc / oc }'
}
best_of_3() { # command...: the best of three runs by wall time, as "wall cpu" in seconds (GNU time)
    local best="" t
    for _ in 1 2 3; do
        t=$(/usr/bin/time -f "%e %U %S" "$@" 2>&1 >/dev/null | tail -1)
        best=$(awk -v t="$t" -v b="$best" 'BEGIN { split(t, x, " "); w = x[1]; c = x[2] + x[3]
            if (b == "") { print w, c; exit } split(b, y, " "); if (w < y[1]) print w, c; else print b }')
    done
    echo "$best"
}

# --- sha1 -chan vs sha1sum
big=$work/big.bin
head -c $((512 * 1024 * 1024)) /dev/urandom >"$big"
cat "$big" >/dev/null
printf 'set f [open [lindex $argv 0] rb]\nputs [sha1 -chan $f]\nclose $f\n' >"$work/sha1.tcl"
ours=$("$shell" "$work/sha1.tcl" "$big" | awk '{print $2}')
theirs=$(sha1sum "$big" | awk '{print $1}')
[ "$ours" = "$theirs" ] || { echo "sha1 digests differ: $ours vs $theirs"; exit 1; }
read -r base_s base_c < <(best_of_3 sha1sum "$big")
if grep -q sha_ni /proc/cpuinfo; then
    read -r ours_s ours_c < <(best_of_3 "$shell" "$work/sha1.tcl" "$big")
    report "sha1 -chan 512MiB (SHA-NI)" "$ours_s" "$base_s" "$ours_c" "$base_c"
fi
read -r ours_s ours_c < <(best_of_3 env QUENLET_SHA1_PORTABLE=1 "$shell" "$work/sha1.tcl" "$big")
report "sha1 -chan 512MiB (portable)" "$ours_s" "$base_s" "$ours_c" "$base_c"
rm -f "$big"

# --- zlib compress / decompress vs Python's zlib
"$python" - "$work/data.bin" <<'PY'
import random, sys
# 64 MiB of text-like data: words from a small vocabulary with random numbers.
rng = random.Random(64)
words = [b"setup", b"archive", b"member", b"install", b"quenlet", b"directory", b"file", b"version"]
parts, size = [], 0
while size < 64 * 1024 * 1024:
    chunk = b" ".join(rng.choice(words) + str(rng.randrange(100000)).encode() for _ in range(1000)) + b"\n"
    parts.append(chunk)
    size += len(chunk)
open(sys.argv[1], "wb").write(b"".join(parts)[: 64 * 1024 * 1024])
PY
cat >"$work/zlib.tcl" <<'EOF2'
set f [open [lindex $argv 0] rb]; set data [read $f]; close $f
source [lindex $argv 1]
# The best of three by wall time, as "wall cpu".
proc best {script} {
    set best {}
    for {set i 0} {$i < 3} {incr i} {
        set t [clock microseconds]; set c [cpuSeconds]
        set r [uplevel 1 $script]
        set c [expr {[cpuSeconds] - $c}]
        set t [expr {([clock microseconds] - $t) / 1e6}]
        if {$best eq {} || $t < [lindex $best 0]} {set best [list $t $c]}
    }
    return $best
}
set c [best {zlib compress $data}]
set packed [zlib compress $data]
set d [best {zlib decompress $packed}]
if {[zlib decompress $packed] ne $data} {error "round trip failed"}
puts "$c $d [string length $packed]"
EOF2
cat >"$work/zlib.py" <<'EOF2'
import sys, time, zlib
data = open(sys.argv[1], "rb").read()
def best(fn):  # the best of three by wall time, as "wall cpu"
    b = None
    for _ in range(3):
        t, c = time.perf_counter(), time.process_time()
        fn()
        t, c = time.perf_counter() - t, time.process_time() - c
        b = (t, c) if b is None or t < b[0] else b
    return "%f %f" % b
def compress():
    c = zlib.compressobj(-1, zlib.DEFLATED, 15, 9)  # the same settings as ours
    return c.compress(data) + c.flush()
packed = compress()
print(best(compress), best(lambda: zlib.decompress(packed)), len(packed))
EOF2
read -r our_c our_cc our_d our_dc our_len < <("$quenletsh" "$work/zlib.tcl" "$work/data.bin" "$PWD/bench/cpu_seconds.tcl")
read -r py_c py_cc py_d py_dc py_len < <("$python" "$work/zlib.py" "$work/data.bin")
[ "$our_len" = "$py_len" ] || echo "note: compressed sizes differ: $our_len vs $py_len"
report "zlib compress 64MiB" "$our_c" "$py_c" "$our_cc" "$py_cc"
report "zlib decompress 64MiB" "$our_d" "$py_d" "$our_dc" "$py_dc"
