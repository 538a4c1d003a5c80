#!/bin/sh
# Stands in for the desktop opener: records what it was asked to open.
dir=$QUILLMARCH_STANDIN_DIR
n=0
while [ -e "$dir/xdg-open.$n.argv" ]; do n=$((n + 1)); done
for a in "$@"; do printf '%s\0' "$a"; done > "$dir/xdg-open.$n.argv.tmp"
mv "$dir/xdg-open.$n.argv.tmp" "$dir/xdg-open.$n.argv"
exit 0
