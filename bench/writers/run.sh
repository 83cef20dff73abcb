#!/usr/bin/env bash
# Writer throughput and memory on 256 MiB of mixed data (a tree of real files of this machine):
#   ZIP writer (stowage::zipfile::addtree, level 6)  vs  Info-ZIP zip -6 -r     goal >= 2.0
#     (the tree's files are within the whole-buffer bound: libdeflate compresses each in one call;
#     zip and ours alternate over five rounds)
#   tar writer (stowage::tarfile::addtree)            vs  GNU tar -c             goal >= 0.9
#     (and the same bytes as one member, to show the data path apart from per-file costs;
#     both tar cases alternate GNU tar and ours over five rounds)
#   stowage::gzip -level 6 on the tree as one file    vs  gzip -6                goal >= 0.9
#     (256 MiB: past the bound, zlib streaming) and on its first 32 MiB (at the bound: libdeflate)
#   stowage::gunzip of gzip's output                  vs  gzip -dc               goal >= 0.9
# and the peak memory of each writer on one file of 64 MiB and of 256 MiB (flat: ratio ~1.0).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUENLET_BUILD:-$PWD/build}
shell=$build/tests/stowage_shell
[ -x "$shell" ] || shell=$build/quenletsh
here=$PWD/bench/writers
work=$(mktemp -d "${TMPDIR:-/tmp}/writers-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$here/make_tree.py" "$work/tree" 256
files=$(find "$work/tree" -type f | wc -l)
find "$work/tree" -type f -print0 | sort -z | xargs -0 cat > "$work/all256"
head -c $((64 * 1024 * 1024)) "$work/all256" > "$work/all64"
head -c $((32 * 1024 * 1024)) "$work/all256" > "$work/all32"
cat "$work/all256" > /dev/null

cat > "$work/writers.tcl" <<'TCL'
lassign $argv what input output
# A new file, as the baselines make: truncating an old one costs extra on some file systems.
file delete $output
if {[info commands ::stowage::zip::addfile] eq ""} { quenlet::loadStowage }
lappend auto_path $env(WRITERS_LIB)
switch -- $what {
    ziptree - tartree - zipfile - tarfile {
        set kind [string range $what 0 2]
        package require stowage::${kind}file
        set chan [open $output wb]
        set h [stowage::${kind}file::create $chan]
        if {[string match *tree $what]} {
            stowage::${kind}file::addtree $h $input
        } else {
            stowage::${kind}file::add $h $input
        }
        stowage::${kind}file::finish $h
        close $chan
    }
    gzip { stowage::gzip -level 6 $input $output }
    gunzip { stowage::gunzip $input $output }
}
TCL
script=$work/writers.tcl
export WRITERS_LIB=$PWD/lib

# Best elapsed seconds, best CPU seconds (user + system) and largest peak resident KiB of a
# command over $runs runs (three, one for the memory cases). Every run writes a new output file. The machine is shared, so both times are shown: elapsed time includes
# waiting for the processor, CPU time does not.
measure() {
    local best_s="" best_cpu="" best_kb=0 out s u y kb cpu
    for _ in $(seq "${runs:-3}"); do
        out=$( { /usr/bin/time -f "%e %U %S %M" "$@" > /dev/null; } 2>&1 | tail -1)
        read -r s u y kb <<< "$out"
        cpu=$(awk "BEGIN{print $u + $y}")
        if [ -z "$best_s" ] || awk "BEGIN{exit !($s < $best_s)}"; then best_s=$s; fi
        if [ -z "$best_cpu" ] || awk "BEGIN{exit !($cpu < $best_cpu)}"; then best_cpu=$cpu; fi
        [ "$kb" -gt "$best_kb" ] && best_kb=$kb
    done
    echo "$best_s $best_cpu $best_kb"
}
# The same for a baseline (a shell command line) and our command, run alternately for $pairs
# rounds (five): on a shared machine both then meet the same moments of load, where three runs of
# one followed by three of the other can land in a quiet and a busy spell. Prints the best elapsed
# and CPU seconds of the baseline, then of ours.
measure_pair() {
    local baseline=$1 bs="" bc="" os="" oc="" s c
    shift
    for _ in $(seq "${pairs:-5}"); do
        read -r s c _ < <(runs=1 measure sh -c "$baseline")
        if [ -z "$bs" ] || awk "BEGIN{exit !($s < $bs)}"; then bs=$s; fi
        if [ -z "$bc" ] || awk "BEGIN{exit !($c < $bc)}"; then bc=$c; fi
        read -r s c _ < <(runs=1 measure "$@")
        if [ -z "$os" ] || awk "BEGIN{exit !($s < $os)}"; then os=$s; fi
        if [ -z "$oc" ] || awk "BEGIN{exit !($c < $oc)}"; then oc=$c; fi
    done
    echo "$bs $bc $os $oc"
}
ratio() { awk "BEGIN{printf \"%.2f\", $1}"; }
mib=256

# zip -6 and ours alternate too, so that the ratio compares runs that met the same load.
read -r zip_s zip_c ourzip_s ourzip_c < <(measure_pair "cd '$work/tree' && rm -f '$work/base.zip' && zip -6 -r -q '$work/base.zip' ." \
    "$shell" "$script" ziptree "$work/tree" "$work/ours.zip")
# The tar runs take about a second each: GNU tar and ours alternate, five rounds.
read -r tar_s tar_c ourtar_s ourtar_c < <(measure_pair "rm -f '$work/base.tar' && tar -cf '$work/base.tar' -C '$work/tree' ." \
    "$shell" "$script" tartree "$work/tree" "$work/ours.tar")
# The same bytes as one member: the data path without the per-file costs.
read -r tar1_s tar1_c ourtar1_s ourtar1_c < <(measure_pair "rm -f '$work/base1.tar' && tar -cf '$work/base1.tar' -C '$work' all256" \
    "$shell" "$script" tarfile "$work/all256" "$work/ours1.tar")
read -r gz_s gz_c _ < <(measure sh -c "rm -f '$work/base.gz' && gzip -6 -c '$work/all256' > '$work/base.gz'")
read -r ourgz_s ourgz_c gz256_kb < <(measure "$shell" "$script" gzip "$work/all256" "$work/ours.gz")
read -r gz32_s gz32_c _ < <(measure sh -c "rm -f '$work/base32.gz' && gzip -6 -c '$work/all32' > '$work/base32.gz'")
read -r ourgz32_s ourgz32_c _ < <(measure "$shell" "$script" gzip "$work/all32" "$work/ours32.gz")
read -r gunz_s gunz_c _ < <(measure sh -c "rm -f '$work/base.out' && gzip -dc '$work/base.gz' > '$work/base.out'")
read -r ourgunz_s ourgunz_c gunz256_kb < <(measure "$shell" "$script" gunzip "$work/base.gz" "$work/ours.out")

# Memory: one member of 64 MiB against one of 256 MiB, one run each.
runs=1
read -r _ _ zip256_kb < <(measure "$shell" "$script" zipfile "$work/all256" "$work/m.zip")
read -r _ _ zip64_kb < <(measure "$shell" "$script" zipfile "$work/all64" "$work/m.zip")
read -r _ _ tar256_kb < <(measure "$shell" "$script" tarfile "$work/all256" "$work/m.tar")
read -r _ _ tar64_kb < <(measure "$shell" "$script" tarfile "$work/all64" "$work/m.tar")
read -r _ _ gz64_kb < <(measure "$shell" "$script" gzip "$work/all64" "$work/m.gz")
gzip -6 -c "$work/all64" > "$work/base64.gz"
read -r _ _ gunz64_kb < <(measure "$shell" "$script" gunzip "$work/base64.gz" "$work/m.out")

unzip -tq "$work/ours.zip" > /dev/null && zip_ok=valid || zip_ok=INVALID
cmp -s "$work/ours.out" "$work/all256" && gunz_ok=exact || gunz_ok=DIFFERENT
gzip -dc "$work/ours32.gz" | cmp -s - "$work/all32" && gz32_ok=valid || gz32_ok=INVALID
echo "input: $files files, 256 MiB; ZIP: ours $(stat -c %s "$work/ours.zip") bytes ($zip_ok), zip -6 $(stat -c %s "$work/base.zip");" \
    "gzip: ours $(stat -c %s "$work/ours.gz"), gzip -6 $(stat -c %s "$work/base.gz");" \
    "32 MiB: ours $(stat -c %s "$work/ours32.gz") ($gz32_ok), gzip -6 $(stat -c %s "$work/base32.gz"); gunzip output $gunz_ok"
printf "%-36s %11s %13s %6s %8s %8s %s\n" "case (MiB/s)" ours baseline ratio "CPU s" "CPU s" goal
row() {
    printf "%-36s %9s/s %11s/s %6s %8s %8s %s (CPU ratio %s)\n" "$1" "$(ratio "${size:-$mib} / $2")" \
        "$(ratio "${size:-$mib} / $3")" "$(ratio "$3 / $2")" "$4" "$5" "$6" "$(ratio "$5 / $4")"
}
row "ZIP writer vs zip -6 -r" "$ourzip_s" "$zip_s" "$ourzip_c" "$zip_c" ">= 2.0"
row "tar writer vs GNU tar -c" "$ourtar_s" "$tar_s" "$ourtar_c" "$tar_c" ">= 0.9"
row "tar writer, one 256 MiB member" "$ourtar1_s" "$tar1_s" "$ourtar1_c" "$tar1_c" "(data path)"
row "stowage::gzip vs gzip -6" "$ourgz_s" "$gz_s" "$ourgz_c" "$gz_c" ">= 0.9"
size=32 row "stowage::gzip 32 MiB vs gzip -6" "$ourgz32_s" "$gz32_s" "$ourgz32_c" "$gz32_c" "(libdeflate)"
row "stowage::gunzip vs gzip -dc" "$ourgunz_s" "$gunz_s" "$ourgunz_c" "$gunz_c" ">= 0.9"
mem() { printf "%-36s %10s %12s %8s %s\n" "$1" "$2" "$3" "$(ratio "$2 / $3")" "flat (~1.0)"; }
mem "ZIP peak KiB 256 MiB vs 64 MiB" "$zip256_kb" "$zip64_kb"
mem "tar peak KiB 256 MiB vs 64 MiB" "$tar256_kb" "$tar64_kb"
mem "gzip peak KiB 256 MiB vs 64 MiB" "$gz256_kb" "$gz64_kb"
mem "gunzip peak KiB 256 MiB vs 64 MiB" "$gunz256_kb" "$gunz64_kb"
