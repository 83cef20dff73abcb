#!/usr/bin/env bash
# Set-up, build, then the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
if [ -x tools/main-job.sh ]; then
  exec bash tools/main-job.sh
fi
echo 'puts "quenletsh [info patchlevel]: [lsort [package names]]"' | build/quenletsh
