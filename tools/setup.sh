#!/usr/bin/env bash
# Installs the Debian packages the project needs and builds everything: the Linux programs
# into build/, then the Windows programs, cross-built with mingw-w64, into build-win/
# (tools/windows-deps.sh installs the cross toolchain and Wine and builds the static
# Tcl/Tk, liblzma and Itcl once into its cache). QUENLET_WINDOWS=0 leaves the Windows build out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja ${QUENLET_CMAKE_ARGS:-}
cmake --build build
if [ "${QUENLET_WINDOWS:-1}" != 0 ]; then
  deps=$(bash tools/windows-deps.sh | tail -n 1)
  cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DQUENLET_WINDOWS_DEPS="$deps" -DQUENLET_HOST_BUILD="$PWD/build"
  cmake --build build-win
fi
