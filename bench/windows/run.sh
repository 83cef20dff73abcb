#!/usr/bin/env bash
# Windows benchmarks under Wine and Xvfb, against the cross-built wish86s.exe and tclsh86s.exe
# measured in the same run: start-up of a wrapped trivial program, member reads against a
# plain file read and an in-memory inflate, and the size of the wrapped hello-setup.
# Uses build-win/ (QUENLET_WIN_BUILD) and build/'s wrap tool (QUENLET_BUILD).
set -euo pipefail
cd "$(dirname "$0")/../.."
export QUENLET_BUILD=${QUENLET_BUILD:-$PWD/build}
export QUENLET_WIN_BUILD=${QUENLET_WIN_BUILD:-$PWD/build-win}
if [ ! -f "$QUENLET_WIN_BUILD/quenlet.exe" ]; then
  echo "no Windows build in $QUENLET_WIN_BUILD (tools/setup.sh makes it): nothing measured"
  exit 0
fi
deps=$(sed -n 's/^QUENLET_WINDOWS_DEPS:PATH=//p' "$QUENLET_WIN_BUILD/CMakeCache.txt")
prefix="$QUENLET_WIN_BUILD/wine-bench"
work=$(mktemp -d /tmp/quenlet-bench-windows.XXXXXX)
trap 'bash tests/windows/wine_prefix.sh stop "$prefix"; rm -rf "$work"' EXIT
bash tests/windows/wine_prefix.sh start "$prefix" >/dev/null
export WINEPREFIX="$prefix" WINEDEBUG=-all DISPLAY=":$(cat "$prefix.display")"
python3 bench/windows/windows.py "$QUENLET_BUILD" "$QUENLET_WIN_BUILD" "$deps" "$PWD" "$work"
