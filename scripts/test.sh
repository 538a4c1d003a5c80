#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests, and runs every
# test: the plain Linux build, the same suite under AddressSanitizer +
# UndefinedBehaviorSanitizer and under ThreadSanitizer, and the Windows build
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
jobs=$(nproc)

run_suite() {
  local preset=$1 dir=$2
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build "$dir" -j "$jobs"
  bash scripts/with_display.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$PWD/tests/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp"

run_suite linux build
run_suite asan build-asan
run_suite tsan build-tsan

bash scripts/test_windows.sh
