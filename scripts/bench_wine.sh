#!/usr/bin/env bash
# Runs bench/run_bench.sh for the Windows build in BUILD_DIR under Wine, on the
# current display (scripts/with_display.sh), with a Wine prefix of that build's
# own (scripts/wine_env.sh). scripts/bench.sh builds the folder and runs this.
#   bench_wine.sh BUILD_DIR [--smoke]
# Under Wine a log line costs about a hundred times what it does on Linux, so
# the full sizes are a tenth of the Linux table's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
sizes=(--small 2000 --large 20000 --jobs 50 --job-lines 200)
[[ " $* " == *" --smoke "* ]] && sizes=()
# shellcheck source=wine_env.sh
source scripts/wine_env.sh "$build"
status=0
bash bench/run_bench.sh --build-dir "$build" --runner "bash scripts/wine_run.sh" \
  --bare-host "$build/bench/bare_tk.exe" --label "Windows build under Wine" "${sizes[@]}" "$@" || status=$?
# Programs a failed run left behind end with the prefix's server.
"$WINESERVER" -k 2>/dev/null || true
exit $status
