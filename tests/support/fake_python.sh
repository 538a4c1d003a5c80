#!/bin/sh
# Stands in for a Python interpreter with Nuitka and pip. Each call is recorded
# as <mode>.<n>.argv (NUL-separated), .program (the path it ran as), .cwd and
# .env (NUL-separated), and answered from the control files <mode>.out (bytes),
# <mode>.exit, <mode>.sleep and <mode>.hold (wait until <mode>.release exists).
# <mode>.late_hold waits, after <mode>.out has gone out, until
# <mode>.late_release exists and then prints <mode>.late_out. A wait also ends
# when the stand-in folder is gone, so no stand-in outlives its test.
# <mode>.done marks the end.
dir=$QUILLMARCH_STANDIN_DIR
if [ "$1" = "-m" ] && [ "$2" = "nuitka" ] && [ "$3" = "--version" ]; then mode=version
elif [ "$1" = "-m" ] && [ "$2" = "nuitka" ]; then mode=compile
elif [ "$1" = "-m" ] && [ "$2" = "pip" ]; then mode=install
else mode=other
fi
n=0
while [ -e "$dir/$mode.$n.argv" ]; do n=$((n + 1)); done
for a in "$@"; do printf '%s\0' "$a"; done > "$dir/$mode.$n.argv.tmp"
printf '%s' "$0" > "$dir/$mode.$n.program"
pwd > "$dir/$mode.$n.cwd"
env -0 > "$dir/$mode.$n.env"
mv "$dir/$mode.$n.argv.tmp" "$dir/$mode.$n.argv"

if [ -f "$dir/$mode.hold" ]; then
  while [ ! -e "$dir/$mode.release" ] && [ -d "$dir" ]; do sleep 0.02; done
fi
[ -f "$dir/$mode.sleep" ] && sleep "$(cat "$dir/$mode.sleep")"
[ -f "$dir/$mode.out" ] && cat "$dir/$mode.out"
if [ -f "$dir/$mode.late_hold" ]; then
  while [ ! -e "$dir/$mode.late_release" ] && [ -d "$dir" ]; do sleep 0.02; done
  [ -f "$dir/$mode.late_out" ] && cat "$dir/$mode.late_out"
fi
if [ "$mode" = compile ] && [ -f "$dir/compile.make_output_dir" ]; then
  for a in "$@"; do
    case "$a" in --output-dir=*) mkdir -p "${a#--output-dir=}" ;; esac
  done
fi
status=0
[ -f "$dir/$mode.exit" ] && status=$(cat "$dir/$mode.exit")
: > "$dir/$mode.$n.done"
exit "$status"
