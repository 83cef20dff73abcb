#!/usr/bin/env bash
# Runs a command of the Windows build's tests with the run's display (see wine_prefix.sh).
#   wine_run.sh PREFIX COMMAND...
set -euo pipefail
prefix=$1
shift
if [ ! -s "$prefix.display" ]; then
  echo "wine_run.sh: no display for $prefix: run the test wine.prefix first" >&2
  exit 1
fi
export DISPLAY=":$(cat "$prefix.display")"
exec "$@"
