#!/usr/bin/env bash
# Wrapped installers against makeself, and the start-up cost of LZMA members: see installers.py.
set -euo pipefail
cd "$(dirname "$0")/../.."
export QUENLET_BUILD=${QUENLET_BUILD:-$PWD/build}
work=$(mktemp -d "${TMPDIR:-/tmp}/quenlet-bench-wrap.XXXXXX")
trap 'rm -rf "$work"' EXIT
exec xvfb-run -a python3 bench/wrap/installers.py "$QUENLET_BUILD" "$PWD" "$work" "$@"
