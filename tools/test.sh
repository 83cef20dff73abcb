#!/usr/bin/env bash
# Set-up, build, then every test (C++ units, script suites, boot tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
ctest --test-dir build --output-on-failure -j2 "$@"
