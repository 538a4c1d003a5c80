#!/usr/bin/env bash
# Runs the Windows tests of a cross-build folder on the current display.
# Wine's prefix belongs to the display it first ran on, so it is made (once)
# here, before CTest starts timing anything.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1 jobs=$2 status=0
# shellcheck source=wine_env.sh
source scripts/wine_env.sh "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 || status=$?
# Children that tests left running end with the prefix's server.
"$WINESERVER" -k 2>/dev/null || true
exit $status
