#!/bin/sh
# Runs a program on a private Xvfb. The server picks a free display itself
# (-displayfd), so parallel runs never race for the same display number;
# -noreset keeps it from resetting whenever its last client leaves.
# VC_XVFB_SCREEN gives the screen (width x height x depth, 1024x768x24
# unless set).
set -u
screen=${VC_XVFB_SCREEN:-1024x768x24}
tmp=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/log" &
server=$!
tries=0
while [ ! -s "$tmp/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$tmp/log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$tmp"
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$(head -n 1 "$tmp/display")"
export DISPLAY
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$tmp"
exit $status
