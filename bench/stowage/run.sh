#!/usr/bin/env bash
# Writer throughput and memory, wall-clock and CPU time (user + system) side by side:
#   stowage::bale::zlib::addfile on 8 files of 32 MiB (the whole-buffer bound: each compressed in
#     one call through libdeflate) against gzip -6 on the same files     goal >= 2.0
#   stowage::bale::zlib::addfile on one 256 MiB file (past the bound: zlib streaming) against
#     gzip -6                                                              goal >= 0.9
#   stowage::bale::none::addfile against cp on the same 256 MiB file      goal >= 0.8
# peak memory of the zlib writer at the bound (32 MiB) and at 64 and 256 MiB input, to show that
# it does not grow with the file past the bound. stowage::bale::lzma::addfile (preset 6) against
# xz -6 writing the .lzma format on a 64 MiB file, and its peak memory at 16 and 64 MiB (both
# beyond the preset's 8 MiB dictionary).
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
set input [lassign $argv writer archive]
if {[info commands ::stowage::bale::none::addfile] eq ""} { quenlet::loadStowage }
set chan [open $archive wb]
set ::stowage::b:info(headers) ""
foreach file $input { ::stowage::bale::${writer}::addfile b $chan $file }
close $chan
TCL

# One run: "seconds cpu-seconds peak-KiB".
run_once() {
    local out s u y kb
    out=$( { /usr/bin/time -f "%e %U %S %M" "$@" > /dev/null; } 2>&1 | tail -1)
    read -r s u y kb <<< "$out"
    echo "$s $(awk "BEGIN{print $u + $y}") $kb"
}

# Ours and the baseline in alternating rounds, so that both meet the same load on a shared
# machine; for each, the best wall time, the best CPU time and the highest peak memory of three
# runs. Sets <prefix>_s, <prefix>_c and <prefix>_kb.
# Usage: pair VAR-PREFIX-OURS VAR-PREFIX-BASE -- ours... -- baseline...
pair() {
    local ours_name=$1 base_name=$2; shift 2
    local ours=() base=() side=""
    for word in "$@"; do
        if [ "$word" = "--" ]; then side=${side:+base}; side=${side:-ours}; continue; fi
        if [ "$side" = ours ]; then ours+=("$word"); else base+=("$word"); fi
    done
    local o_s="" o_c="" o_kb=0 b_s="" b_c="" b_kb=0 s c kb
    for _ in 1 2 3; do
        read -r s c kb < <(run_once "${base[@]}")
        if [ -z "$b_s" ] || awk "BEGIN{exit !($s < $b_s)}"; then b_s=$s; fi
        if [ -z "$b_c" ] || awk "BEGIN{exit !($c < $b_c)}"; then b_c=$c; fi
        [ "$kb" -gt "$b_kb" ] && b_kb=$kb
        read -r s c kb < <(run_once "${ours[@]}")
        if [ -z "$o_s" ] || awk "BEGIN{exit !($s < $o_s)}"; then o_s=$s; fi
        if [ -z "$o_c" ] || awk "BEGIN{exit !($c < $o_c)}"; then o_c=$c; fi
        [ "$kb" -gt "$o_kb" ] && o_kb=$kb
    done
    printf -v "${ours_name}_s" %s "$o_s"; printf -v "${ours_name}_c" %s "$o_c"; printf -v "${ours_name}_kb" %s "$o_kb"
    printf -v "${base_name}_s" %s "$b_s"; printf -v "${base_name}_c" %s "$b_c"; printf -v "${base_name}_kb" %s "$b_kb"
}

ratio() { awk "BEGIN{printf \"%.2f\", $1}"; }

make_input 256 "$work/in256"
make_input 64 "$work/in64"
head -c $((16 * 1024 * 1024)) "$work/in64" > "$work/in16"
# Eight files at the whole-buffer bound (32 MiB), cut from the 256 MiB input.
parts=()
for i in 0 1 2 3 4 5 6 7; do
    dd if="$work/in256" of="$work/part$i" bs=1M skip=$((i * 32)) count=32 status=none
    parts+=("$work/part$i")
done
cat "$work/in256" > /dev/null  # into the page cache
mib=256

pair zw gzw -- "$shell" "$work/add.tcl" zlib "$work/out.zw" "${parts[@]}" \
    -- sh -c "gzip -6 -c $(printf "'%s' " "${parts[@]}") > '$work/out.gzw'"
pair zl gz -- "$shell" "$work/add.tcl" zlib "$work/out.zl" "$work/in256" \
    -- sh -c "gzip -6 -c '$work/in256' > '$work/out.gz'"
pair no cp -- "$shell" "$work/add.tcl" none "$work/out.none" "$work/in256" \
    -- cp "$work/in256" "$work/out.cp"
# Memory at the bound and at a quarter of the size (the baseline side of these pairs is not reported).
pair zl32 gz32 -- "$shell" "$work/add.tcl" zlib "$work/out32.zl" "$work/part0" -- true
pair zl64 gz64 -- "$shell" "$work/add.tcl" zlib "$work/out64.zl" "$work/in64" -- true
pair no64 cp64 -- "$shell" "$work/add.tcl" none "$work/out64.none" "$work/in64" -- true
pair lz xz -- "$shell" "$work/add.tcl" lzma "$work/out64.lz" "$work/in64" \
    -- sh -c "xz --format=lzma -6 -c '$work/in64' > '$work/out64.lzma'"
pair lz16 xz16 -- "$shell" "$work/add.tcl" lzma "$work/out16.lz" "$work/in16" -- true

echo "input: 256 MiB, compressed by gzip -6 to $(stat -c %s "$work/out.gz") bytes, by zlib addfile to $(stat -c %s "$work/out.zl") bytes"
echo "  as 8 files of 32 MiB: gzip -6 $(stat -c %s "$work/out.gzw") bytes (8 members), zlib addfile $(stat -c %s "$work/out.zw") bytes (with 8 records of 256 bytes)"
printf "%-38s %11s %13s %6s %8s %8s %s\n" "case (MiB/s)" ours baseline ratio "CPU s" "CPU s" goal
row() {  # label MiB ours-s base-s ours-cpu base-cpu goal
    printf "%-38s %9s/s %11s/s %6s %8s %8s %s (CPU ratio %s)\n" "$1" "$(ratio "$2 / $3")" "$(ratio "$2 / $4")" \
        "$(ratio "$4 / $3")" "$5" "$6" "$7" "$(ratio "$6 / $5")"
}
row "zlib addfile 8x32 MiB vs gzip -6" "$mib" "$zw_s" "$gzw_s" "$zw_c" "$gzw_c" ">= 2.0"
row "zlib addfile 256 MiB vs gzip -6" "$mib" "$zl_s" "$gz_s" "$zl_c" "$gz_c" ">= 0.9"
row "none addfile vs cp" "$mib" "$no_s" "$cp_s" "$no_c" "$cp_c" ">= 0.8"
row "lzma addfile vs xz -6 (64 MiB)" 64 "$lz_s" "$xz_s" "$lz_c" "$xz_c" ">= 0.9"
echo "  (64 MiB: xz --format=lzma -6 $(stat -c %s "$work/out64.lzma") bytes, lzma addfile $(stat -c %s "$work/out64.lz") bytes)"
mem() { printf "%-38s %10s %12s %8s %s\n" "$1" "$2" "$3" "$(ratio "$2 / $3")" "$4"; }
echo "peak memory (KiB): ours, against ours at the smaller size"
mem "zlib peak KiB 256 MiB vs 64 MiB" "$zl_kb" "$zl64_kb" "flat (~1.0)"
mem "zlib peak KiB 32 MiB (bound) vs 64 MiB" "$zl32_kb" "$zl64_kb" "the bound's cost: the file and its compressed form"
mem "lzma peak KiB 64 MiB vs 16 MiB" "$lz_kb" "$lz16_kb" "flat (~1.0)"
mem "none peak KiB 256 MiB vs 64 MiB" "$no_kb" "$no64_kb" "flat (~1.0)"
