#!/usr/bin/env bash
# Installs what is missing, builds the Linux program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh --linux-only
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARCH_BUILD_TESTS=OFF
cmake --build build --target quillmarch
exec ./build/quillmarch
