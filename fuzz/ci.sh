#!/usr/bin/env bash
# CI check of the fuzz targets: builds them with clang (AddressSanitizer, UBSan, libFuzzer)
# into build-fuzz and runs each one briefly over its seed corpus, about a minute in all.
# Fails when a target does not build or finds anything.
# Usage: fuzz/ci.sh [SECONDS_PER_TARGET]   (default 8)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-8}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUENLET_FUZZ=ON -DQUENLET_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target quenlet_fuzzers
NICE=0 bash fuzz/run.sh "$seconds"
