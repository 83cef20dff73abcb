#!/usr/bin/env bash
# Writer throughput and memory: stowage::bale::zlib::addfile against gzip -6, and
# stowage::bale::none::addfile against cp, on the same 256 MiB file; peak memory of the writers at
# 64 MiB and 256 MiB input to show that it does not grow with the file. stowage::bale::lzma::addfile
# (preset 6) against xz -6 writing the .lzma format on a 64 MiB file, and its peak memory at 16 and
# 64 MiB (both beyond the preset's 8 MiB dictionary).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUENLET_BUILD:-$PWD/build}
shell=$build/tests/stowage_shell
[ -x "$shell" ] || shell=$build/quenletsh
work=$(mktemp -d "${TMPDIR:-/tmp}/stowage-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Input: real files of this machine (libraries, text, documentation) concatenated to the size,
# so that the data compresses like the files an installer carries.
make_input() {  # size-in-MiB path
    local bytes=$(($1 * 1024 * 1024))
    find /usr/lib/x86_64-linux-gnu /usr/share/doc /usr/include -type f -size +4k 2>/dev/null | sort |
        while read -r f; do cat "$f" 2>/dev/null || true; done | head -c "$bytes" > "$2" || true
    local got
    got=$(stat -c %s "$2")
    while [ "$got" -lt "$bytes" ]; do  # a small machine: repeat what there is
        head -c $((bytes - got)) "$2" >> "$2.more"; cat "$2.more" >> "$2"; rm -f "$2.more"
        got=$(stat -c %s "$2")
    done
}

cat > "$work/add.tcl" <<'TCL'
lassign $argv writer input archive
if {[info commands ::stowage::bale::none::addfile] eq ""} { quenlet::loadStowage }
set chan [open $archive wb]
set ::stowage::b:info(headers) ""
::stowage::bale::${writer}::addfile b $chan $input
close $chan
TCL

# One run: "seconds peak-KiB".
run_once() {
    local out
    out=$( { /usr/bin/time -f "%e %M" "$@" > /dev/null; } 2>&1 | tail -1)
    echo "$out"
}

# Ours and the baseline in alternating rounds, so that both meet the same load on a shared
# machine; for each, the best time and the highest peak memory of three runs.
# Usage: pair VAR-PREFIX-OURS VAR-PREFIX-BASE -- ours... -- baseline...
pair() {
    local ours_name=$1 base_name=$2; shift 2
    local ours=() base=() side=""
    for word in "$@"; do
        if [ "$word" = "--" ]; then side=${side:+base}; side=${side:-ours}; continue; fi
        if [ "$side" = ours ]; then ours+=("$word"); else base+=("$word"); fi
    done
    local o_s="" o_kb=0 b_s="" b_kb=0 s kb
    for _ in 1 2 3; do
        read -r s kb < <(run_once "${base[@]}")
        if [ -z "$b_s" ] || awk "BEGIN{exit !($s < $b_s)}"; then b_s=$s; fi
        [ "$kb" -gt "$b_kb" ] && b_kb=$kb
        read -r s kb < <(run_once "${ours[@]}")
        if [ -z "$o_s" ] || awk "BEGIN{exit !($s < $o_s)}"; then o_s=$s; fi
        [ "$kb" -gt "$o_kb" ] && o_kb=$kb
    done
    printf -v "${ours_name}_s" %s "$o_s"; printf -v "${ours_name}_kb" %s "$o_kb"
    printf -v "${base_name}_s" %s "$b_s"; printf -v "${base_name}_kb" %s "$b_kb"
}

ratio() { awk "BEGIN{printf \"%.2f\", $1}"; }

make_input 256 "$work/in256"
make_input 64 "$work/in64"
head -c $((16 * 1024 * 1024)) "$work/in64" > "$work/in16"
cat "$work/in256" > /dev/null  # into the page cache
mib=256

pair zl gz -- "$shell" "$work/add.tcl" zlib "$work/in256" "$work/out.zl" \
    -- sh -c "gzip -6 -c '$work/in256' > '$work/out.gz'"
pair no cp -- "$shell" "$work/add.tcl" none "$work/in256" "$work/out.none" \
    -- cp "$work/in256" "$work/out.cp"
# Memory at a quarter of the size (the baseline side of these pairs is not reported).
pair zl64 gz64 -- "$shell" "$work/add.tcl" zlib "$work/in64" "$work/out64.zl" -- true
pair no64 cp64 -- "$shell" "$work/add.tcl" none "$work/in64" "$work/out64.none" -- true
pair lz xz -- "$shell" "$work/add.tcl" lzma "$work/in64" "$work/out64.lz" \
    -- sh -c "xz --format=lzma -6 -c '$work/in64' > '$work/out64.lzma'"
pair lz16 xz16 -- "$shell" "$work/add.tcl" lzma "$work/in16" "$work/out16.lz" -- true

echo "input: 256 MiB, compressed by gzip -6 to $(stat -c %s "$work/out.gz") bytes, by zlib addfile to $(stat -c %s "$work/out.zl") bytes"
printf "%-34s %10s %12s %8s %s\n" case ours baseline ratio goal
printf "%-34s %8s/s %10s/s %8s %s\n" "zlib addfile vs gzip -6 (MiB/s)" \
    "$(ratio "$mib / $zl_s")" "$(ratio "$mib / $gz_s")" "$(ratio "$gz_s / $zl_s")" ">= 0.9"
printf "%-34s %8s/s %10s/s %8s %s\n" "none addfile vs cp (MiB/s)" \
    "$(ratio "$mib / $no_s")" "$(ratio "$mib / $cp_s")" "$(ratio "$cp_s / $no_s")" ">= 0.8"
printf "%-34s %10s %12s %8s %s\n" "zlib peak KiB 256 MiB vs 64 MiB" "$zl_kb" "$zl64_kb" \
    "$(ratio "$zl_kb / $zl64_kb")" "flat (~1.0)"
printf "%-34s %8s/s %10s/s %8s %s\n" "lzma addfile vs xz -6 (MiB/s)" \
    "$(ratio "64 / $lz_s")" "$(ratio "64 / $xz_s")" "$(ratio "$xz_s / $lz_s")" ">= 0.9"
echo "  (64 MiB: xz --format=lzma -6 $(stat -c %s "$work/out64.lzma") bytes, lzma addfile $(stat -c %s "$work/out64.lz") bytes)"
printf "%-34s %10s %12s %8s %s\n" "lzma peak KiB 64 MiB vs 16 MiB" "$lz_kb" "$lz16_kb" \
    "$(ratio "$lz_kb / $lz16_kb")" "flat (~1.0)"
printf "%-34s %10s %12s %8s %s\n" "none peak KiB 256 MiB vs 64 MiB" "$no_kb" "$no64_kb" \
    "$(ratio "$no_kb / $no64_kb")" "flat (~1.0)"
