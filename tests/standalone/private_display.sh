# Sourced by the program's window tests. start_private_display FIRST LAST starts
# an Xvfb server on the first free display number from FIRST to LAST, exports
# DISPLAY, keeps the server's process id in `xvfb` and kills it when the shell
# exits. Returns 1 when no display could be had.
start_private_display() {
  local n
  display=""
  for n in $(seq "$1" "$2"); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb=$!
    # Our own server must be the one answering (another user's may hold the number).
    for _ in $(seq 50); do
      kill -0 $xvfb 2>/dev/null || break
      xdpyinfo -display ":$n" >/dev/null 2>&1 && { display=":$n"; break; }
      sleep 0.1
    done
    [[ -n "$display" ]] && break
    kill $xvfb 2>/dev/null
  done
  [[ -n "$display" ]] || return 1
  export DISPLAY=$display
  trap 'kill $xvfb 2>/dev/null' EXIT
}
