#!/usr/bin/env bash
# Runs every fuzz target (or those named) for TIME seconds each, one after the other,
# and reports executions, coverage and findings per target.
#
# Usage: fuzz/run.sh TIME [TARGET...]        (targets without the "fuzz_" prefix)
# Env:   BUILD_DIR (default build-fuzz), NICE (default 10), FUZZ_EXTRA_ARGS (more libFuzzer flags)
#
# The build directory is configured with clang, AddressSanitizer and UBSan when it does
# not exist yet. Seeds are made afresh by fuzz/make_corpus.py into a directory of this
# run's own (so two runs can share a build directory); what the fuzzer learns accumulates
# in BUILD_DIR/corpus/. Inputs that crash, leak, hang
# or exhaust memory are kept in BUILD_DIR/findings/ and make the script fail.
# Tcl's allocator keeps freed memory in its own caches, so leak detection is off.
set -euo pipefail
cd "$(dirname "$0")/.."
time_per_target=${1:?usage: fuzz/run.sh TIME [TARGET...]}
shift
build=$(realpath -m "${BUILD_DIR:-build-fuzz}")
nice_level=${NICE:-10}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQUENLET_FUZZ=ON -DQUENLET_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quenlet_fuzzers >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz_*; do targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
fi

seeds=$(mktemp -d "$build/seeds.XXXXXX")
trap 'rm -rf "$seeds"' EXIT
python3 fuzz/make_corpus.py "$seeds"
mkdir -p "$build/corpus" "$build/findings" "$build/logs"

dictionary_of() {
  case "$1" in
    bale_*|pe_*) echo fuzz/bale.dict ;;
    zip_*) echo fuzz/zip.dict ;;
    zlib_*|sha1_*|stowage_*) echo fuzz/commands.dict ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
printf '%-16s %8s %10s %8s %8s %8s %9s\n' target seconds executions edges features corpus findings
for t in "${targets[@]}"; do
  exe="$build/fuzz_$t"
  [ -x "$exe" ] || { echo "no target $exe" >&2; failed=1; continue; }
  mkdir -p "$build/corpus/$t" "$seeds/$t"
  dict=$(dictionary_of "$t")
  before=$(ls "$build/findings" | grep -c "^$t-" || true)
  start=$(date +%s)
  set +e
  nice -n "$nice_level" "$exe" "$build/corpus/$t" "$seeds/$t" \
    ${dict:+-dict=$PWD/$dict} -max_total_time="$time_per_target" -timeout=25 -rss_limit_mb=2560 \
    -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    ${FUZZ_EXTRA_ARGS:-} >"$build/logs/$t.log" 2>&1
  rc=$?
  set -e
  seconds=$(( $(date +%s) - start ))
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$' | tail -1 || true)
  last=$(grep -E '(INITED|NEW|REDUCE|pulse|DONE) +cov:' "$build/logs/$t.log" | tail -1 || true)
  edges=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  features=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(sed -n 's/.*corp: \([0-9]*\).*/\1/p' <<<"$last")
  after=$(ls "$build/findings" | grep -c "^$t-" || true)
  found=$((after - before))
  printf '%-16s %8s %10s %8s %8s %8s %9s\n' "$t" "$seconds" "${execs:-?}" "${edges:-?}" "${features:-?}" \
    "${corpus:-?}" "$found"
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    grep -E '==== fuzz finding|ERROR: |SUMMARY: ' "$build/logs/$t.log" | head -5 | sed 's/^/    /'
    ls -t "$build/findings" | grep "^$t-" | head -3 | sed "s|^|    $build/findings/|"
  fi
done
exit "$failed"
