#!/usr/bin/env bash
# zvfs benchmarks: our figure, the baseline's figure from the same run, and the ratio, in
# elapsed time and in CPU time (user + system; on a loaded machine the figure that holds).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${QUENLET_BUILD:-$here/../../build}
data=$build/bench-zvfs
sh=$build/quenletsh
py=${PYTHON:-python3}
"$py" "$here/make_archives.py" "$data"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for a in m65000 m100000; do
  read -r ours count mountonly cpu < <("$sh" "$here/zvfs_bench.tcl" mount "$data/$a.zip" 3)
  read -r base names basecpu < <("$py" "$here/python_list.py" "$data/$a.zip" 3)
  echo "mount+list $a.zip ($count entries, $names names): ours ${ours}s (mount alone ${mountonly}s)," \
       "python zipfile open+namelist ${base}s, ratio ours/base $(ratio "$ours" "$base") (goal <= 0.5);" \
       "CPU ours ${cpu}s, base ${basecpu}s, ratio $(ratio "$cpu" "$basecpu")"
done

# Mounting the 100,000-member archive: time against Info-ZIP's `unzip -l` listing it, and
# the memory the mount takes at its peak and keeps, per member, against the same process
# just before the mount.
big=$data/m100000.zip
read -r _ members _ < <("$py" "$here/python_list.py" "$big" 1)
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

# Deflated members read to their end through the mount, against zlib inflating the same
# bytes in memory: a 256 MiB member (streamed) and one of 24 MiB of the machine's own files
# (decoded whole by libdeflate).
read_row() {  # label member archive runs goal
  local ours bytes cpu base bytes2 basecpu
  read -r ours bytes cpu < <("$sh" "$here/zvfs_bench.tcl" read "$data/$3.zip" "$2" "$4")
  read -r base bytes2 basecpu < <("$build/bench_zvfs_inflate" "$data/$3.zip" "$2" "$4")
  echo "$1, best of $4 ($bytes bytes, baseline $bytes2): ours ${ours}s, zlib in memory ${base}s," \
       "ratio base/ours (speed) $(ratio "$base" "$ours") (goal >= $5); CPU ours ${cpu}s, base ${basecpu}s," \
       "ratio base/ours $(ratio "$basecpu" "$cpu")"
}
read_row "read deflated 256 MiB member" big.txt big256 3 0.95
read_row "read deflated 24 MiB member of real files, whole" real.bin real24 10 1.5

native=$data/native10000
if [ ! -d "$native" ]; then
  mkdir -p "$native.tmp" && (cd "$native.tmp" && seq -f "file-%05g.dat" 0 9999 | xargs touch) && mv "$native.tmp" "$native"
fi
read -r ours n cpu < <("$sh" "$here/zvfs_bench.tcl" glob "$data/flat10000.zip" dir 25)
read -r base n2 basecpu < <("$sh" "$here/zvfs_bench.tcl" native "$native" 25)
echo "glob of a 10,000-entry directory ($n entries): ours ${ours}s, native directory ($n2 entries) ${base}s," \
     "ratio ours/native $(ratio "$ours" "$base") (no goal); CPU ours ${cpu}s, native ${basecpu}s," \
     "ratio $(ratio "$cpu" "$basecpu")"
