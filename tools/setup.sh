#!/usr/bin/env bash
# Installs the Debian packages the project needs and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja ${QUENLET_CMAKE_ARGS:-}
cmake --build build
