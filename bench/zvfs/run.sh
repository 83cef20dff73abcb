#!/usr/bin/env bash
# zvfs benchmarks: our figure, the baseline's figure from the same run, and the ratio.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${QUENLET_BUILD:-$here/../../build}
data=$build/bench-zvfs
sh=$build/quenletsh
py=${PYTHON:-python3}
"$py" "$here/make_archives.py" "$data"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for a in m65000 m100000; do
  read -r ours count mountonly < <("$sh" "$here/zvfs_bench.tcl" mount "$data/$a.zip" 3)
  read -r base names < <("$py" "$here/python_list.py" "$data/$a.zip" 3)
  echo "mount+list $a.zip ($count entries, $names names): ours ${ours}s (mount alone ${mountonly}s)," \
       "python zipfile open+namelist ${base}s, ratio ours/base $(ratio "$ours" "$base") (goal <= 0.5)"
done

# Mounting the 100,000-member archive: time against Info-ZIP's `unzip -l` listing it, and
# the memory the mount takes at its peak and keeps, per member, against the same process
# just before the mount.
big=$data/m100000.zip
read -r _ members < <("$py" "$here/python_list.py" "$big" 1)
read -r ours ourscpu < <("$sh" "$here/zvfs_bench.tcl" mounttime "$big" 5)
if command -v unzip > /dev/null; then
  read -r base basecpu < <("$py" "$here/timed_run.py" 5 unzip -l "$big")
  echo "mount $members-member zip, best of 5: ours ${ours}s (CPU ${ourscpu}s), unzip -l ${base}s" \
       "(CPU ${basecpu}s), ratio ours/base $(ratio "$ours" "$base") (CPU $(ratio "$ourscpu" "$basecpu"))" \
       "(goal <= 0.31)"
else
  echo "mount $members-member zip: ours ${ours}s (CPU ${ourscpu}s); unzip not installed, no baseline"
fi
read -r before peak after < <("$sh" "$here/zvfs_bench.tcl" memory "$big")
echo "mount memory, $members-member zip: peak $(( (peak - before) / members )) bytes a member," \
     "kept $(( (after - before) / members )) bytes a member (process before the mount:" \
     "$(( before / 1024 )) KiB resident; peak $(( peak / 1024 )) KiB) (goal: peak <= 200)"

read -r ours bytes < <("$sh" "$here/zvfs_bench.tcl" read "$data/big256.zip" big.txt 3)
read -r base bytes2 < <("$build/bench_zvfs_inflate" "$data/big256.zip" big.txt 3)
echo "read deflated 256 MiB member, best of 3 ($bytes bytes, baseline $bytes2): ours ${ours}s," \
     "zlib in memory ${base}s, ratio base/ours (speed) $(ratio "$base" "$ours") (goal >= 0.85)"

read -r ours n < <("$sh" "$here/zvfs_bench.tcl" glob "$data/flat10000.zip" dir 5)
native=$data/native10000
if [ ! -d "$native" ]; then
  mkdir -p "$native.tmp" && (cd "$native.tmp" && seq -f "file-%05g.dat" 0 9999 | xargs touch) && mv "$native.tmp" "$native"
fi
read -r base n2 < <(echo "set best {}; for {set i 0} {\$i < 5} {incr i} { set t [clock microseconds]; set n [llength [glob -directory $native *]]; set dt [expr {([clock microseconds] - \$t) / 1e6}]; if {\$best eq {} || \$dt < \$best} { set best \$dt } }; puts [format {%.6f %d} \$best \$n]" | "$sh")
echo "glob of a 10,000-entry directory ($n entries): ours ${ours}s, native directory ($n2 entries) ${base}s," \
     "ratio ours/native $(ratio "$ours" "$base") (no goal)"
