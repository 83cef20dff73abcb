#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking Quenlet need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config
  # Tcl/Tk 8.6, linked statically, with private headers
  tcl8.6-dev tk8.6-dev
  # extensions loaded on demand or linked in
  itcl3-dev tcl-thread tclx8.4-dev
  # compression libraries
  zlib1g-dev liblzma-dev
  # X libraries that a static Tk needs
  libx11-dev libxss-dev libxext-dev libxft-dev libfontconfig1-dev libfreetype-dev
  # tests
  googletest libgtest-dev libgmock-dev tcl8.6 xvfb xauth
  python3 zip unzip xz-utils gzip tar coreutils util-linux
  liblnk-utils binutils-mingw-w64-x86-64
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
)

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh must run as root (it calls apt-get)" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
