#!/usr/bin/env bash
# balevfs benchmarks: member reads against plain reads and in-memory decoding, mounting a
# large directory against Python's zipfile, and peak memory while reading a 1 GiB member.
# Prints: case, our figure, the baseline's figure, ratio, goal (each timing: best of three runs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${QUENLET_BUILD:-$here/../../build}
sh="$build/quenletsh"
baseline="$build/bench_balevfs_baseline"
py=${PYTHON:-python3}
tmp=$(mktemp -d /tmp/balevfs-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
MiB=$((1024 * 1024))

# Best (lowest) of three runs of a command that prints seconds first: the machine is shared.
best3() {
  local best="" t
  for _ in 1 2 3; do
    read -r t _ < <("$@")
    best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
warm() { cat "$1" > /dev/null; }

echo "case | ours | baseline | ratio | goal"

# 1. stored member, 256 MiB, 64 KiB reads, against Tcl reading the same bytes from the file
read -r off stored < <("$py" "$here/make_archive.py" member "$tmp/stored.bale" none $((256 * MiB)))
warm "$tmp/stored.bale"
ours=$(best3 "$sh" "$here/read.tcl" member "$tmp/stored.bale")
base=$(best3 "$sh" "$here/read.tcl" plain "$tmp/stored.bale" "$off" $((256 * MiB)))
echo "stored 256 MiB read (MB/s) | $(ratio 256 "$ours") | $(ratio 256 "$base") | $(ratio "$base" "$ours") | >= 0.90"
rm -f "$tmp/stored.bale"

# 2./3. zlib and LZMA members of 256 MiB, against in-memory decoding loops
for method in zlib lzma; do
  read -r off stored < <("$py" "$here/make_archive.py" member "$tmp/$method.bale" $method $((256 * MiB)))
  warm "$tmp/$method.bale"
  ours=$(best3 "$sh" "$here/read.tcl" member "$tmp/$method.bale")
  base=$(best3 "$baseline" $method "$tmp/$method.bale" "$off" "$stored" $((256 * MiB)))
  echo "$method 256 MiB read (MB/s) | $(ratio 256 "$ours") | $(ratio 256 "$base") | $(ratio "$base" "$ours") | >= 0.85"
  rm -f "$tmp/$method.bale"
done

# 4. mounting 100,000 members against Python's zipfile opening and listing the same names
"$py" "$here/make_archive.py" many "$tmp/many.bale" "$tmp/many.zip" 100000
warm "$tmp/many.bale"; warm "$tmp/many.zip"
ours=$(best3 "$sh" "$here/read.tcl" mount "$tmp/many.bale")
base=$(best3 "$py" -c '
import sys, time, zipfile
t = time.perf_counter()
with zipfile.ZipFile(sys.argv[1]) as z:
    names = z.namelist()
print("%.3f" % (time.perf_counter() - t))' "$tmp/many.zip")
echo "mount 100,000 members (s) | $ours | $base | $(ratio "$ours" "$base") | <= 0.50"
rm -f "$tmp/many.bale" "$tmp/many.zip"

# 5. peak memory growth while reading a 1 GiB zlib member
"$py" "$here/make_archive.py" member "$tmp/huge.bale" zlib $((1024 * MiB)) > /dev/null
read -r growth _ < <("$sh" "$here/read.tcl" memory "$tmp/huge.bale")
echo "peak memory growth reading 1 GiB (KiB) | $growth | - | - | < 16384"
