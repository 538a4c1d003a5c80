#!/usr/bin/env bash
# Cross-builds the program and its tests for 64-bit Windows in build-win and
# runs the tests: the unit and window tests under Wine, the check of the
# built program file on this host, and the program end to end under Wine
# (tests/win32/e2e_test.sh, on an Xvfb and a Wine prefix of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
jobs=$(nproc)
build=build-win

echo "=== windows ==="
# Static Tcl/Tk for Windows; a stamp in the folder skips it once it is built.
bash scripts/build_tcltk_win.sh "$build/tcltk"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLMARCH_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

bash scripts/with_display.sh bash scripts/run_windows_tests.sh "$build" "$jobs"
