#!/usr/bin/env bash
# Makes a fresh Wine prefix for one run of the Windows build's tests (the first start of Wine
# in a prefix takes seconds, so the run's tests share it). Wine's offers to install Mono and
# Gecko are declined: nothing here needs them.
#   wine_prefix.sh PREFIX
set -euo pipefail
prefix=$1
export WINEDEBUG=-all WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml="
if [ -d "$prefix" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
mkdir -p "$(dirname "$prefix")"
start=$(date +%s)
wineboot -i >/dev/null 2>&1
wineserver -w
echo "Wine prefix $prefix made in $(( $(date +%s) - start )) s"
