#!/usr/bin/env bash
# Writer throughput and memory: stowage::bale::zlib::addfile against gzip -6, and
# stowage::bale::none::addfile against cp, on the same 256 MiB file; peak memory of the writers at
# 64 MiB and 256 MiB input to show that it does not grow with the file.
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

# Seconds and peak resident KiB of a command, best of two runs.
measure() {
    local best_s="" best_kb=0 out s kb
    for _ in 1 2; do
        out=$( { /usr/bin/time -f "%e %M" "$@" > /dev/null; } 2>&1 | tail -1)
        s=${out% *}; kb=${out#* }
        if [ -z "$best_s" ] || awk "BEGIN{exit !($s < $best_s)}"; then best_s=$s; fi
        [ "$kb" -gt "$best_kb" ] && best_kb=$kb
    done
    echo "$best_s $best_kb"
}

ratio() { awk "BEGIN{printf \"%.2f\", $1}"; }

make_input 256 "$work/in256"
make_input 64 "$work/in64"
cat "$work/in256" > /dev/null  # into the page cache
mib=256

read -r gz_s gz_kb < <(measure sh -c "gzip -6 -c '$work/in256' > '$work/out.gz'")
read -r zl_s zl_kb < <(measure "$shell" "$work/add.tcl" zlib "$work/in256" "$work/out.zl")
read -r cp_s cp_kb < <(measure cp "$work/in256" "$work/out.cp")
read -r no_s no_kb < <(measure "$shell" "$work/add.tcl" none "$work/in256" "$work/out.none")
read -r zl64_s zl64_kb < <(measure "$shell" "$work/add.tcl" zlib "$work/in64" "$work/out64.zl")
read -r no64_s no64_kb < <(measure "$shell" "$work/add.tcl" none "$work/in64" "$work/out64.none")

echo "input: 256 MiB, compressed by gzip -6 to $(stat -c %s "$work/out.gz") bytes, by zlib addfile to $(stat -c %s "$work/out.zl") bytes"
printf "%-34s %10s %12s %8s %s\n" case ours baseline ratio goal
printf "%-34s %8s/s %10s/s %8s %s\n" "zlib addfile vs gzip -6 (MiB/s)" \
    "$(ratio "$mib / $zl_s")" "$(ratio "$mib / $gz_s")" "$(ratio "$gz_s / $zl_s")" ">= 0.9"
printf "%-34s %8s/s %10s/s %8s %s\n" "none addfile vs cp (MiB/s)" \
    "$(ratio "$mib / $no_s")" "$(ratio "$mib / $cp_s")" "$(ratio "$cp_s / $no_s")" ">= 0.8"
printf "%-34s %10s %12s %8s %s\n" "zlib peak KiB 256 MiB vs 64 MiB" "$zl_kb" "$zl64_kb" \
    "$(ratio "$zl_kb / $zl64_kb")" "flat (~1.0)"
printf "%-34s %10s %12s %8s %s\n" "none peak KiB 256 MiB vs 64 MiB" "$no_kb" "$no64_kb" \
    "$(ratio "$no_kb / $no64_kb")" "flat (~1.0)"
