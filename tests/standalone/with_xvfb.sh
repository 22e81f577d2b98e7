#!/usr/bin/env bash
# Runs a command on a private Xvfb display that Xvfb picks itself, for test
# programs that open windows (under Wine too).
# Usage: with_xvfb.sh COMMAND [ARGUMENT...]
set -u
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do [[ -s "$display_file" ]] && break; sleep 0.1; done
[[ -s "$display_file" ]] || { echo "no Xvfb display"; exit 1; }
DISPLAY=:$(cat "$display_file") "$@"
