#!/usr/bin/env bash
# Installs what is missing, builds the program with its benchmarks and prints
# the tables of its figures beside bare Tk (bench/README.md): the Linux build,
# then the Windows build under Wine.
#   bench.sh [--smoke] [--linux-only | --windows-only]
# --smoke         tiny sizes, figures without meaning
# --linux-only    the Linux table alone (installs nothing for Windows)
# --windows-only  the Windows table alone
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=() linux=1 windows=1
for word in "$@"; do
  case "$word" in
    --smoke) smoke=(--smoke) ;;
    --linux-only) windows=0 ;;
    --windows-only) linux=0 ;;
    *) echo "bench: unknown argument $word" >&2; exit 2 ;;
  esac
done
jobs=$(nproc)

if ((linux)); then
  bash scripts/install_deps.sh --linux-only
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLMARCH_BUILD_TESTS=OFF -DQUILLMARCH_BUILD_BENCH=ON >/dev/null
  cmake --build build-bench -j "$jobs"
  bash scripts/with_display.sh bash bench/run_bench.sh --build-dir build-bench "${smoke[@]}"
fi

if ((windows)); then
  ((linux)) && echo
  bash scripts/install_deps.sh
  # The static Tcl/Tk the tests' Windows build uses; built once (a stamp in the folder).
  bash scripts/build_tcltk_win.sh build-win/tcltk
  cmake -S . -B build-win-bench -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLMARCH_TCLTK_WIN_PREFIX="$PWD/build-win/tcltk/prefix" \
    -DQUILLMARCH_BUILD_TESTS=OFF -DQUILLMARCH_BUILD_BENCH=ON >/dev/null
  cmake --build build-win-bench -j "$jobs"
  bash scripts/with_display.sh bash scripts/bench_wine.sh build-win-bench "${smoke[@]}"
fi
