#!/usr/bin/env bash
# Builds static Tcl and Tk 8.6 for 64-bit Windows with MinGW-w64 (posix threads) from
# Debian's source packages, and installs them into OUT/prefix:
#   prefix/lib/{libtcl86.a,libtclstub86.a,libtk86.a,libtkstub86.a}
#   prefix/include/{tcl.h,tk.h,...}, prefix/lib/tcl8.6, prefix/lib/tk8.6 (script libraries)
#   prefix/rc/ (Tk's resource script tk_base.rc and the files it pulls in)
# Usage: build_tcltk_win.sh [OUT]   (default: build-win/tcltk in this checkout)
# Safe to run again: a stamp in OUT skips work already done.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$repo/build-win/tcltk}")"
prefix="$out/prefix"
stamp="$out/.built"
host=x86_64-w64-mingw32
jobs="$(nproc)"

if [[ -f "$stamp" && -f "$prefix/lib/libtk86.a" && -f "$prefix/lib/libtcl86.a" ]]; then
  echo "build_tcltk_win: up to date in $prefix"
  exit 0
fi

for tool in "$host-gcc-posix" "$host-g++-posix" "$host-windres" "$host-ar" "$host-ranlib"; do
  command -v "$tool" >/dev/null || { echo "build_tcltk_win: $tool not found (run scripts/install_deps.sh)" >&2; exit 1; }
done
command -v dpkg-source >/dev/null || { echo "build_tcltk_win: dpkg-source not found (install dpkg-dev)" >&2; exit 1; }

# apt-get source needs the deb-src lines; Debian 12 keeps them in deb822 form.
enable_deb_src() {
  local sources=/etc/apt/sources.list.d/debian.sources
  if grep -Rqs '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null; then
    return 0
  fi
  if [[ -f "$sources" ]] && ! grep -q '^Types:.*deb-src' "$sources"; then
    if [[ $(id -u) -ne 0 ]]; then
      echo "build_tcltk_win: need root to add deb-src to $sources" >&2
      exit 1
    fi
    sed -i 's/^Types: *deb *$/Types: deb deb-src/' "$sources"
    apt-get update -qq
  elif ! compgen -G '/var/lib/apt/lists/*_source_Sources*' >/dev/null; then
    apt-get update -qq
  fi
}

mkdir -p "$out/src"
cd "$out/src"

tcl_dir="$(find . -maxdepth 1 -type d -name 'tcl8.6-*' | sort | tail -n1)"
tk_dir="$(find . -maxdepth 1 -type d -name 'tk8.6-*' | sort | tail -n1)"
if [[ -z "$tcl_dir" || -z "$tk_dir" ]]; then
  enable_deb_src
  # Only downloads and unpacks; the sandbox user could not write into a root-only folder.
  apt-get source -qq -o APT::Sandbox::User=root tcl8.6 tk8.6
  tcl_dir="$(find . -maxdepth 1 -type d -name 'tcl8.6-*' | sort | tail -n1)"
  tk_dir="$(find . -maxdepth 1 -type d -name 'tk8.6-*' | sort | tail -n1)"
fi
[[ -n "$tcl_dir" && -n "$tk_dir" ]] || { echo "build_tcltk_win: Tcl/Tk sources missing in $out/src" >&2; exit 1; }
tcl_src="$out/src/${tcl_dir#./}"
tk_src="$out/src/${tk_dir#./}"

export CC="$host-gcc-posix" CXX="$host-g++-posix"
export AR="$host-ar" RANLIB="$host-ranlib" RC="$host-windres"

configure_flags=(--build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" --host="$host" --prefix="$prefix" --enable-64bit --enable-threads --disable-shared)

# Out-of-tree builds so the unpacked sources stay clean.
mkdir -p "$out/build/tcl" "$out/build/tk"

cd "$out/build/tcl"
[[ -f Makefile ]] || "$tcl_src/win/configure" "${configure_flags[@]}" >configure.log
make -j"$jobs" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
make install >install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }

cd "$out/build/tk"
[[ -f Makefile ]] || "$tk_src/win/configure" "${configure_flags[@]}" --with-tcl="$out/build/tcl" >configure.log
make -j"$jobs" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
make install >install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }

# Tk's resources (cursors, icons, dialogs) come in through tk_base.rc; keep it with its files
# so an executable's own .rc can include it. wish's generated manifest (common controls v6,
# DPI awareness) is kept there as a model for the program's own.
mkdir -p "$prefix/rc"
cp -a "$tk_src/win/rc/." "$prefix/rc/"
cp "$out/build/tk/wish.exe.manifest" "$prefix/rc/"

touch "$stamp"
echo "build_tcltk_win: installed into $prefix"
