#!/usr/bin/env bash
# Installs what is missing, builds the program with its benchmarks and prints
# the table of the Linux build's figures beside bare Tk (bench/README.md).
#   bench.sh [--smoke]   --smoke: tiny sizes, a few seconds, figures without meaning
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh --linux-only
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLMARCH_BUILD_TESTS=OFF -DQUILLMARCH_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)"
exec bash scripts/with_display.sh bash bench/run_bench.sh --build-dir build-bench "$@"
