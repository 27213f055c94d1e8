#!/usr/bin/env bash
# Runs a command on a virtual display of its own (Xvfb), which ends with it:
#   bash tools/with-display.sh <command> [arguments...]
# Each window test runs this way, so that tests run side by side never share
# a pointer, a keyboard focus or a window stack. Xvfb picks a free display
# number itself (-displayfd), so parallel starts never race for one.
set -uo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Now and then, with many servers starting at once on a busy machine, a
# server ends before it names its display and says nothing of why: another
# server is started then, three at most.
number=
for attempt in 1 2 3; do
  rm -f "$dir/display"
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  server=$!
  if read -r -t 30 number <"$dir/display" && [ -n "$number" ]; then
    break
  fi
  number=
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  echo "with-display: Xvfb did not start (attempt $attempt):" >&2
  cat "$dir/xvfb.log" >&2
done
[ -n "$number" ] || exit 1
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
