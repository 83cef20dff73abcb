#!/usr/bin/env bash
# Runs every benchmark suite (bench/<suite>/run.sh) against build/, or only the suites named.
# Each suite prints, per case: our figure, the baseline's figure measured in the same run, and the ratio.
set -uo pipefail
cd "$(dirname "$0")/.."
export QUENLET_BUILD=${QUENLET_BUILD:-$PWD/build}
suites=("$@")
if [ "${#suites[@]}" -eq 0 ]; then
  for f in bench/*/run.sh; do suites+=("$(basename "$(dirname "$f")")"); done
fi
for s in "${suites[@]}"; do
  echo "== $s"
  bash "bench/$s/run.sh" || echo "suite $s failed with status $?"
done
