#!/usr/bin/env bash
# balevfs benchmarks: member reads against plain reads and in-memory decoding, mounting a
# large directory against Python's zipfile, and peak memory while reading a 1 GiB member.
# Prints: case, our figure, the baseline's figure, the ratio in elapsed time and in CPU time
# (user + system), goal. Each figure is the best of three processes, elapsed and CPU each on its
# own; on a loaded machine the CPU ratio is the figure that holds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${QUENLET_BUILD:-$here/../../build}
sh="$build/quenletsh"
baseline="$build/bench_balevfs_baseline"
py=${PYTHON:-python3}
tmp=$(mktemp -d /tmp/balevfs-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
MiB=$((1024 * 1024))

# Best (lowest) elapsed and best CPU seconds of three runs of a command that prints both first.
best3() {
  local wall="" cpu="" w c
  for _ in 1 2 3; do
    read -r w c _ < <("$@")
    wall=$(awk -v a="$w" -v b="$wall" 'BEGIN { print (b == "" || a < b) ? a : b }')
    cpu=$(awk -v a="$c" -v b="$cpu" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$wall $cpu"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
warm() { cat "$1" > /dev/null; }
# A speed row: case, MiB read, our "wall cpu", the baseline's "wall cpu", goal.
speed_row() {
  local w c bw bc
  read -r w c <<< "$3"
  read -r bw bc <<< "$4"
  echo "$1 | $(ratio "$2" "$w") | $(ratio "$2" "$bw") | $(ratio "$bw" "$w") | $(ratio "$bc" "$c")" \
       "(CPU s $c vs $bc) | $5"
}

echo "case | ours | baseline | ratio | CPU ratio | goal"

# 1. stored member, 256 MiB, 64 KiB reads, against Tcl reading the same bytes from the file
read -r off stored _ < <("$py" "$here/make_archive.py" member "$tmp/stored.bale" none $((256 * MiB)))
warm "$tmp/stored.bale"
ours=$(best3 "$sh" "$here/read.tcl" member "$tmp/stored.bale")
base=$(best3 "$sh" "$here/read.tcl" plain "$tmp/stored.bale" "$off" $((256 * MiB)))
speed_row "stored 256 MiB read (MB/s)" 256 "$ours" "$base" ">= 0.90"
rm -f "$tmp/stored.bale"

# 2./3. zlib and LZMA members of 256 MiB, streamed, against in-memory decoding loops
for method in zlib lzma; do
  read -r off stored _ < <("$py" "$here/make_archive.py" member "$tmp/$method.bale" $method $((256 * MiB)))
  warm "$tmp/$method.bale"
  ours=$(best3 "$sh" "$here/read.tcl" member "$tmp/$method.bale")
  base=$(best3 "$baseline" $method "$tmp/$method.bale" "$off" "$stored" $((256 * MiB)))
  goal=">= 0.85"
  [ "$method" = zlib ] && goal=">= 0.95"
  speed_row "$method 256 MiB read, streamed (MB/s)" 256 "$ours" "$base" "$goal"
  if [ "$method" = zlib ]; then
    # Over the whole-member bound: streamed, so the memory stays that of the buffers.
    read -r growth _ < <("$sh" "$here/read.tcl" memory "$tmp/$method.bale")
    echo "peak memory growth reading it (KiB) | $growth | - | - | - | < 16384"
  fi
  rm -f "$tmp/$method.bale"
done

# 4. a zlib member of 24 MiB of the machine's own files, decoded whole (libdeflate), against
#    zlib inflating the same bytes in memory; ten reads per process
read -r off stored size < <("$py" "$here/make_archive.py" member "$tmp/whole.bale" zlib $((24 * MiB)) files)
warm "$tmp/whole.bale"
ours=$(best3 "$sh" "$here/read.tcl" member "$tmp/whole.bale" 10)
base=$(best3 "$baseline" zlib "$tmp/whole.bale" "$off" "$stored" "$size" 10)
speed_row "zlib 24 MiB member of real files, read whole (MB/s)" "$(ratio "$size" $MiB)" "$ours" "$base" ">= 1.5"
# The whole member is held while its channel is open: the growth stays near its size.
read -r growth _ < <("$sh" "$here/read.tcl" memory "$tmp/whole.bale")
echo "peak memory growth reading it (KiB) | $growth | - | - | - | <= $(( (size + stored) / 1024 + 4096 ))"
rm -f "$tmp/whole.bale"

# 5. mounting 100,000 members against Python's zipfile opening and listing the same names
"$py" "$here/make_archive.py" many "$tmp/many.bale" "$tmp/many.zip" 100000
warm "$tmp/many.bale"; warm "$tmp/many.zip"
ours=$(best3 "$sh" "$here/read.tcl" mount "$tmp/many.bale")
base=$(best3 "$py" -c '
import sys, time, zipfile
t, c = time.perf_counter(), time.process_time()
with zipfile.ZipFile(sys.argv[1]) as z:
    names = z.namelist()
print("%.4f %.4f" % (time.perf_counter() - t, time.process_time() - c))' "$tmp/many.zip")
read -r w c <<< "$ours"
read -r bw bc <<< "$base"
echo "mount 100,000 members (s) | $w | $bw | $(ratio "$w" "$bw") | $(ratio "$c" "$bc") (CPU s $c vs $bc) | <= 0.50"
rm -f "$tmp/many.bale" "$tmp/many.zip"

# 6. peak memory growth while reading a 1 GiB zlib member
"$py" "$here/make_archive.py" member "$tmp/huge.bale" zlib $((1024 * MiB)) > /dev/null
read -r growth _ < <("$sh" "$here/read.tcl" memory "$tmp/huge.bale")
echo "peak memory growth reading 1 GiB (KiB) | $growth | - | - | - | < 16384"
