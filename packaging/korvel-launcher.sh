#!/bin/sh
# Starts the Korvel program from its own folder, where it finds the plug-in in
# VST3/ beside itself. Relative to this script, so the installed tree can move.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/korvel/Korvel" "$@"
