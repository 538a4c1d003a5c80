#!/bin/sh
# Stands in for the interpreter locator: prints which.out, exits with which.exit.
dir=$QUILLMARCH_STANDIN_DIR
for a in "$@"; do printf '%s\0' "$a"; done > "$dir/which.argv"
[ -f "$dir/which.out" ] && cat "$dir/which.out"
status=0
[ -f "$dir/which.exit" ] && status=$(cat "$dir/which.exit")
exit "$status"
