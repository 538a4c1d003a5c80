#!/usr/bin/env bash
# Builds the Windows program and packs it as it ships: build-win/dist/quillmarch/
# with quillmarch.exe and the toolkit's script folders tcl/ and tk/ beside it,
# and the same folder in build-win/quillmarch-windows.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
build=build-win

bash scripts/build_tcltk_win.sh "$build/tcltk"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLMARCH_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillmarch

dist="$build/dist"
rm -rf "$dist" "$build/quillmarch-windows.zip"
mkdir -p "$dist/quillmarch"
# The debug information stays in the build folder.
x86_64-w64-mingw32-strip --strip-debug -o "$dist/quillmarch/quillmarch.exe" "$build/quillmarch.exe"
cp -a "$build/tcl" "$build/tk" "$dist/quillmarch/"
(cd "$dist" && zip -qr -X ../quillmarch-windows.zip quillmarch)
echo "package_windows: $dist/quillmarch and $build/quillmarch-windows.zip"
