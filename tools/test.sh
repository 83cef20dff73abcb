#!/usr/bin/env bash
# Set-up, build, then every test: the Linux build's (C++ units, script suites, boot tests
# under Xvfb), then the Windows build's under Wine (see tests/windows/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
ctest --test-dir build --output-on-failure -j2 "$@"
if [ "${QUENLET_WINDOWS:-1}" != 0 ]; then
  ctest --test-dir build-win --output-on-failure -j2 "$@"
fi
