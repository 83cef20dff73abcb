#!/usr/bin/env bash
# Runtime benchmarks, under Xvfb: start-up against wish8.6, start-up with a large archive,
# time to splash.tcl with many members after it, and the size of the wrapped example.
set -euo pipefail
cd "$(dirname "$0")/../.."
export QUENLET_BUILD=${QUENLET_BUILD:-$PWD/build}
work=$(mktemp -d /tmp/quenlet-bench-runtime.XXXXXX)
trap 'rm -rf "$work"' EXIT
exec xvfb-run -a python3 bench/runtime/startup.py "$QUENLET_BUILD" "$PWD" "$work"
