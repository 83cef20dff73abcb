#!/usr/bin/env bash
# Throughput of one sparse member of 5 GiB (holes but for a few bytes) through each writer, with
# the archive on this file system (stored members keep the input's holes), against a baseline of
# the same run:
#   ZIP writer (level 1), bale zlib writer (level 1), stowage::gzip -level 1   vs  gzip -1 -c > /dev/null
#   bale stored writer, tar writer                                              vs  cat > /dev/null
#   tar writer                                                                  vs  GNU tar -c | cat > /dev/null
# A ratio above 1 means ours is faster. One run per case (each reads 5 GiB); the machine is shared,
# so CPU seconds (user + system) stand beside the elapsed ones. Skipped where the file system keeps
# no holes or has less than 2 GiB free.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUENLET_BUILD:-$PWD/build}
shell=$build/tests/stowage_shell
[ -x "$shell" ] || shell=$build/quenletsh
work=$(mktemp -d "${TMPDIR:-/tmp}/large-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

size=$((5 * 1024 * 1024 * 1024))
big=$work/big.sparse
printf head > "$big"
truncate -s $((size - 4)) "$big"
printf tail >> "$big"
if [ "$(stat -c %b "$big")" -gt 1024 ] || [ "$(df -Pk "$work" | awk 'NR==2{print $4}')" -lt $((2 * 1024 * 1024)) ]; then
  echo "skipped: no sparse files or less than 2 GiB free under ${TMPDIR:-/tmp}"
  exit 0
fi

cat > "$work/writers.tcl" <<'TCL'
lassign $argv what input output
file delete $output
if {[info commands ::stowage::zip::addfile] eq ""} { quenlet::loadStowage }
lappend auto_path $env(WRITERS_LIB)
switch -- $what {
    zip {
        package require stowage::zipfile
        set chan [open $output wb]
        set h [stowage::zipfile::create $chan -level 1]
        stowage::zipfile::add $h $input -name big
        stowage::zipfile::finish $h
        close $chan
    }
    balezlib - balenone {
        package require stowage::balefile
        set chan [open $output wb]
        set h [stowage::balefile::create $chan -method [string range $what 4 end] -level 1]
        stowage::balefile::add $h $input -name big
        stowage::balefile::finish $h
        close $chan
    }
    tar {
        package require stowage::tarfile
        set chan [open $output wb]
        set h [stowage::tarfile::create $chan]
        stowage::tarfile::add $h $input -name big
        stowage::tarfile::finish $h
        close $chan
    }
    gzip { stowage::gzip -level 1 $input $output }
}
TCL
export WRITERS_LIB=$PWD/lib

# Elapsed and CPU seconds (user + system) of one run.
measure() {
  local out s u y
  out=$( { /usr/bin/time -f "%e %U %S" "$@" > /dev/null; } 2>&1 | tail -1)
  read -r s u y <<< "$out"
  echo "$s $(awk "BEGIN{print $u + $y}")"
}
ratio() { awk "BEGIN{ if ($2 > 0) printf \"%.2f\", $1 / $2; else print \"-\" }"; }
gib() { awk "BEGIN{ if ($1 > 0) printf \"%.2f\", 5 / $1; else print \"inf\" }"; }

read -r cat_s cat_c < <(measure sh -c "cat '$big' > /dev/null")
read -r gz_s gz_c < <(measure sh -c "gzip -1 -c '$big' > /dev/null")
read -r gtar_s gtar_c < <(measure sh -c "tar -cf - -C '$work' big.sparse | cat > /dev/null")

printf "%-34s %9s %9s %9s %7s %8s %8s\n" "case (GiB/s elapsed)" ours baseline ratio "" "CPU s" "CPU s"
row() {  # name what baseline-name baseline-s baseline-cpu
  local s c
  read -r s c < <(measure "$shell" "$work/writers.tcl" "$2" "$big" "$work/out.$2")
  printf "%-34s %9s %9s %9s %7s %8s %8s  (on disk: %s KiB of %s bytes)\n" "$1 vs $3" "$(gib "$s")" "$(gib "$4")" \
    "$(ratio "$4" "$s")" "" "$c" "$5" "$(( $(stat -c %b "$work/out.$2") / 2 ))" "$(stat -c %s "$work/out.$2")"
  rm -f "$work/out.$2"
}
row "ZIP writer, level 1" zip "gzip -1" "$gz_s" "$gz_c"
row "bale zlib writer, level 1" balezlib "gzip -1" "$gz_s" "$gz_c"
row "stowage::gzip -level 1" gzip "gzip -1" "$gz_s" "$gz_c"
row "bale stored writer" balenone "cat" "$cat_s" "$cat_c"
row "tar writer" tar "cat" "$cat_s" "$cat_c"
row "tar writer" tar "GNU tar -c | cat" "$gtar_s" "$gtar_c"
