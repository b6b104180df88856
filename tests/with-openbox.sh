#!/usr/bin/env bash
# Runs a command under a window manager, as users have one: tests/with-openbox.sh COMMAND...
# Starts openbox on $DISPLAY, waits until it manages the screen, runs the command, then stops
# openbox. The command's exit status is the script's. Under a window manager a frame is shown
# only once the manager answers and windows are reparented and placed by it, which a bare
# Xvfb never does.
set -u
[ -n "${DISPLAY:-}" ] || { echo "with-openbox: no DISPLAY" >&2; exit 2; }
command -v openbox >/dev/null || { echo "with-openbox: openbox is not installed (scripts/setup)" >&2; exit 2; }

# A configuration folder of its own: nothing of the user's session is read or written.
wm_home=$(mktemp -d)
wm=""
stop_wm() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  rm -rf "$wm_home"
}
trap stop_wm EXIT

# The manager announces itself on the root window once it runs. A display that is still
# coming up (many servers start side by side under a parallel test run) can refuse the first
# connection: then the manager is started again.
for attempt in 1 2 3 4 5; do
  XDG_CONFIG_HOME=$wm_home XDG_CACHE_HOME=$wm_home openbox --sm-disable >"$wm_home/log" 2>&1 &
  wm=$!
  for _ in $(seq 1 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      break 2
    fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$wm" 2>/dev/null; then
    break
  fi
  wait "$wm" 2>/dev/null
  wm=""
  if [ "$attempt" = 5 ]; then
    echo "with-openbox: openbox did not start:" >&2
    cat "$wm_home/log" >&2
    exit 2
  fi
  sleep 0.5
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "with-openbox: openbox did not take the screen" >&2; exit 2; }

"$@"
status=$?
exit $status
