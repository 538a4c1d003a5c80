#!/usr/bin/env bash
# Runs a command with DISPLAY set: the caller's display, or a private Xvfb
# started for the command and stopped after it.
set -euo pipefail
if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
for display in $(seq 90 140); do
  [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if DISPLAY=":$display" xdpyinfo >/dev/null 2>&1; then
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    status=0
    DISPLAY=":$display" "$@" || status=$?
    exit $status
  fi
  kill "$xvfb_pid" 2>/dev/null || true
done
echo "with_display: no X display could be started" >&2
exit 1
