#!/usr/bin/env bash
# The main job (tools/main.sh runs it after the build): wraps the example installer
# examples/hello-setup into build/hello-setup and runs it, then wraps it for Windows with the
# same Linux wrap tool into build-win/hello-setup.exe and runs that under Wine. With an X
# display each shows the installer's wizard; without one each installs unattended into a
# fresh directory and lists it (Wine then gets a private Xvfb display, which Tk on Windows
# needs even when it shows no window).
set -euo pipefail
cd "$(dirname "$0")/.."

build/quenlet-wrap examples/hello-setup -o build/hello-setup

# Whether an X display is reachable: ask the runtime itself, which starts without Tk when
# there is none.
probe=$(mktemp /tmp/quenlet-probe.XXXXXX.tcl)
trap 'rm -f "$probe"' EXIT
echo 'exit [expr {[llength [info commands ::tk]] ? 0 : 1}]' >"$probe"
display=0
if [ -n "${DISPLAY:-}" ] && timeout 30 build/quenlet "$probe" >/dev/null 2>&1; then
  display=1
fi

if [ "$display" = 1 ]; then
  echo "Running build/hello-setup (close its window or finish the wizard to end)"
  build/hello-setup || true
else
  target=$(mktemp -d /tmp/hello-setup-target.XXXXXX)
  echo "No X display reachable: running build/hello-setup --unattended --target $target"
  build/hello-setup --unattended --target "$target"
  echo "Installed files:"
  find "$target" -type f | sort
  "$target/bin/hello.sh"
fi

[ -f build-win/quenlet.exe ] || exit 0
echo
build/quenlet-wrap examples/hello-setup -o build-win/hello-setup.exe -runtime build-win/quenlet.exe
export WINEPREFIX="$PWD/build-win/wine-main" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ "$display" = 1 ]; then
  echo "Running build-win/hello-setup.exe under Wine (close its window or finish the wizard to end)"
  exec wine build-win/hello-setup.exe
fi
target=$(mktemp -d /tmp/hello-setup-windows.XXXXXX)
echo "Running build-win/hello-setup.exe --unattended --target Z:$target under Wine and Xvfb"
xvfb-run -a sh -c 'wine build-win/hello-setup.exe --unattended --target "Z:$1"; status=$?; wineserver -k; exit $status' \
  sh "$target"
echo "Installed files:"
find "$target" -type f | sort
