#!/usr/bin/env bash
# The main job (tools/main.sh runs it after the build): wraps the example installer
# examples/hello-setup into build/hello-setup and runs it. With an X display it shows the
# installer's wizard; without one it installs unattended into a fresh directory and lists it.
set -euo pipefail
cd "$(dirname "$0")/.."

build/quenlet-wrap examples/hello-setup -o build/hello-setup

# Whether an X display is reachable: ask the runtime itself, which starts without Tk when
# there is none.
probe=$(mktemp /tmp/quenlet-probe.XXXXXX.tcl)
trap 'rm -f "$probe"' EXIT
echo 'exit [expr {[llength [info commands ::tk]] ? 0 : 1}]' >"$probe"
if [ -n "${DISPLAY:-}" ] && timeout 30 build/quenlet "$probe" >/dev/null 2>&1; then
  echo "Running build/hello-setup (close its window or finish the wizard to end)"
  exec build/hello-setup
fi

target=$(mktemp -d /tmp/hello-setup-target.XXXXXX)
echo "No X display reachable: running build/hello-setup --unattended --target $target"
build/hello-setup --unattended --target "$target"
echo "Installed files:"
find "$target" -type f | sort
"$target/bin/hello.sh"
