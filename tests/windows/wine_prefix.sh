#!/usr/bin/env bash
# Set-up and clean-up of one run of the Windows build's tests:
#   wine_prefix.sh start PREFIX    a fresh Wine prefix, and an Xvfb display for the whole run
#   wine_prefix.sh stop PREFIX     ends the run's Wine programs and its display
# The run's tests share both: Wine's first start in a prefix takes seconds, and the desktop
# process that Wine starts with the first program of a prefix serves every later window, so
# all of them must see the same, lasting display (one started without a display, or on a
# display that has gone, makes every later window fail). PREFIX.display holds the display's
# number and PREFIX.xvfb its process id; wine_run.sh reads them.
set -euo pipefail
action=$1
prefix=$2
export WINEDEBUG=-all WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml="

stop() {
  if [ -d "$prefix" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -f "$prefix.xvfb" ]; then
    kill "$(cat "$prefix.xvfb")" 2>/dev/null || true
    rm -f "$prefix.xvfb" "$prefix.display"
  fi
}

case $action in
  stop)
    stop
    ;;
  start)
    stop
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    exec 3>"$prefix.display.new"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! >"$prefix.xvfb"
    exec 3>&-
    for _ in $(seq 100); do
      [ -s "$prefix.display.new" ] && break
      sleep 0.1
    done
    mv "$prefix.display.new" "$prefix.display"
    export DISPLAY=":$(cat "$prefix.display")"
    start=$(date +%s)
    wineboot -i >/dev/null 2>&1
    echo "Wine prefix $prefix made in $(( $(date +%s) - start )) s; display $DISPLAY"
    ;;
  *)
    echo "usage: wine_prefix.sh start|stop PREFIX" >&2
    exit 2
    ;;
esac
