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
# shellcheck source-path=SCRIPTDIR source=wine_env.sh
source "$here/wine_env.sh" "" || exit 1
# The first program in a session also starts Wine's own services, and they keep its
# standard streams open until they quit some seconds after the program: a caller
# reading them (CTest) would wait that long each time. A throwaway program with
# nothing attached starts them first, or finds them already running.
"$WINELOADER" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
exec "$WINELOADER" "$@"
