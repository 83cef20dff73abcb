#!/usr/bin/env bash
# The Windows build's dependencies: the mingw-w64 toolchain and Wine from Debian's packages
# (tools/deps/windows-cross.list), then a static Tcl/Tk 8.6, liblzma, libdeflate and the Itcl DLL
# cross-built for i686-w64-mingw32 from Debian's source packages into a cache outside any
# build tree:
#
#   ${QUENLET_WINDOWS_CACHE:-/var/cache/quenlet-windows}/<key>
#
# where <key> names the source versions and this recipe's revision. A cache that is there
# is used as it is; a new key is built once (about ten minutes on two cores). Prints the
# cache directory as its last line. Run as root.
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)
recipe=2                               # raise when the way of building changes
jobs=${QUENLET_WINDOWS_JOBS:-2}
cache_root=${QUENLET_WINDOWS_CACHE:-/var/cache/quenlet-windows}
host=i686-w64-mingw32

say() { echo "windows-deps: $*" >&2; }

if [ "$(id -u)" -ne 0 ]; then
  echo "windows-deps.sh must run as root (it calls dpkg and apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

# --- packages -------------------------------------------------------------------------------
need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  say "adding the i386 architecture (for wine32)"
  dpkg --add-architecture i386
  need_update=1
fi
# deb-src entries for the archives this machine already uses.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  say "adding deb-src entries beside /etc/apt/sources.list.d/debian.sources"
  sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    >/etc/apt/sources.list.d/quenlet-deb-src.sources
  need_update=1
fi
mapfile -t packages < <(sed -e 's/#.*//' deps/windows-cross.list | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "$need_update" = 1 ] || [ "${#missing[@]}" -gt 0 ]; then
  apt_get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  say "installing ${missing[*]}"
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- the cache key: the source versions apt would fetch ---------------------------------------
source_version() {
  local v
  v=$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)
  if [ -z "$v" ]; then
    apt_get update -qq
    v=$(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -1)
  fi
  [ -n "$v" ] || { echo "windows-deps.sh: no source package $1" >&2; exit 1; }
  echo "$v"
}
tcl_v=$(source_version tcl8.6)
tk_v=$(source_version tk8.6)
xz_v=$(source_version xz-utils)
itcl_v=$(source_version itcl3)
deflate_v=$(source_version libdeflate)
key=$(echo "tcl-$tcl_v.tk-$tk_v.xz-$xz_v.deflate-$deflate_v.itcl-$itcl_v.r$recipe" | tr ':~' '__')
cache="$cache_root/$key"
mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
flock 9
if [ -f "$cache/complete" ]; then
  echo "$cache"
  exit 0
fi

# --- the build --------------------------------------------------------------------------------
say "building the static Tcl/Tk, liblzma, libdeflate and Itcl for $host into $cache"
work=$(mktemp -d "${TMPDIR:-/tmp}/quenlet-windows-deps.XXXXXX")
stage="$cache.partial"
trap 'rm -rf "$work" "$stage"' EXIT
rm -rf "$stage"
mkdir -p "$stage"
cd "$work"
log="$work/build.log"
run() { "$@" >>"$log" 2>&1 || { tail -40 "$log" >&2; echo "windows-deps.sh: failed: $*" >&2; exit 1; }; }

say "fetching sources"
run apt_get source -qq "tcl8.6=$tcl_v" "tk8.6=$tk_v" "xz-utils=$xz_v" "libdeflate=$deflate_v"
# itcl3's Debian patch file is not served; its original tarball is enough.
itcl_url=$(apt_get source --print-uris "itcl3=$itcl_v" | sed -n "s/^'\([^']*\.orig\.tar\.[a-z0-9]*\)'.*/\1/p" | head -1)
[ -n "$itcl_url" ] || { echo "windows-deps.sh: no original tarball of itcl3" >&2; exit 1; }
run curl -fsSL -o itcl.tar.gz "$itcl_url"
mkdir itcl && tar -xzf itcl.tar.gz -C itcl --strip-components=1
tcl_src=$(find "$work" -maxdepth 1 -type d -name 'tcl8.6-*' | head -1)
tk_src=$(find "$work" -maxdepth 1 -type d -name 'tk8.6-*' | head -1)
xz_src=$(find "$work" -maxdepth 1 -type d -name 'xz-utils-*' | head -1)
deflate_src=$(find "$work" -maxdepth 1 -type d -name 'libdeflate-*' | head -1)

say "Tcl (about 3 minutes)"
cd "$tcl_src/win"
run ./configure --host=$host --disable-shared --prefix="$stage"
run make -j"$jobs"
run make install
mkdir -p "$stage/include/tcl-private/generic" "$stage/include/tcl-private/win"
cp "$tcl_src"/generic/*.h "$stage/include/tcl-private/generic/"
cp "$tcl_src"/win/*.h "$stage/include/tcl-private/win/"

say "Tk (about 3 minutes)"
cd "$tk_src/win"
run ./configure --host=$host --disable-shared --prefix="$stage" --with-tcl="$tcl_src/win"
run make -j"$jobs"
run make install
mkdir -p "$stage/include/tk-private/generic" "$stage/include/tk-private/win" "$stage/share/tk-rc"
cp "$tk_src"/generic/*.h "$stage/include/tk-private/generic/"
cp "$tk_src"/win/*.h "$stage/include/tk-private/win/"
cp -r "$tk_src"/xlib "$stage/include/tk-private/xlib"
# Tk's resources (cursors, icons, its version block): a static Tk needs them in the program.
cp "$tk_src"/win/rc/* "$stage/share/tk-rc/"

say "liblzma"
cd "$xz_src"
run ./configure --host=$host --prefix="$stage" --disable-shared --enable-static --enable-threads=no \
  --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links \
  --disable-scripts --disable-doc --disable-nls
run make -C src/liblzma -j"$jobs"
run make -C src/liblzma install

say "libdeflate"
# Its Makefile names the static library for mingw "libdeflatestatic.lib"; install it under the
# name a linker searching for -ldeflate finds.
cd "$deflate_src"
run make libdeflatestatic.lib CC=$host-gcc-posix AR=$host-ar -j"$jobs"
install -m644 libdeflatestatic.lib "$stage/lib/libdeflate.a"
install -m644 libdeflate.h "$stage/include/libdeflate.h"

say "Itcl"
cd "$work/itcl"
run ./configure --host=$host --prefix="$stage" --with-tcl="$tcl_src/win" --with-tclinclude="$tcl_src/generic"
run make -j"$jobs"
run make install

# The files that name their own installation directory name the cache, not the stage.
sed -i "s|$stage|$cache|g" "$stage"/lib/pkgconfig/*.pc "$stage"/lib/*.la "$stage"/lib/*Config.sh
echo "tcl8.6 $tcl_v, tk8.6 $tk_v, xz-utils $xz_v, libdeflate $deflate_v, itcl3 $itcl_v; recipe $recipe" >"$stage/complete"
mv "$stage" "$cache"
say "done: $cache"
echo "$cache"
