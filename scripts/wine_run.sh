#!/usr/bin/env bash
# Runs a Windows executable under Wine with the build's prefix; passes the
# arguments through and exits with the program's exit code.
#   wine_run.sh PROGRAM.exe [ARG...]
set -uo pipefail
if (($# < 1)); then
  echo "usage: wine_run.sh PROGRAM.exe [ARG...]" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# An explicit (empty) argument: a bare source would hand it this script's arguments.
# shellcheck source=wine_env.sh
source "$here/wine_env.sh" "" || exit 1
exec "$WINELOADER" "$@"
