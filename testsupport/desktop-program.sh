# Shell functions that drive the desktop program under Xvfb (testsupport/desktop-env.sh) as a
# user would: its windows, its seed dialog, its close. Source this file; the caller sets bin (the
# program), closer (the close-request tool) and dir (a scratch folder whose tee.raw the sound
# sandbox writes), and defines fail MESSAGE.

# viewable_windows PID: the ids of the process's windows that are on screen, oldest first.
viewable_windows() {
  local id
  for id in $(xdotool search --pid "$1" 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && echo "$id"
  done
}

# wait_for_window PID [EXCEPT]: the newest window of the process on screen, other than EXCEPT.
# Gives up after 30 s (a sanitizer build on a loaded machine can take several to start).
wait_for_window() {
  local pid=$1 except=${2:-} id deadline=$((SECONDS + 30))
  while [ $SECONDS -lt $deadline ]; do
    id=$(viewable_windows "$pid" | grep -v -x "${except:-none}" | tail -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# describe PID LOG: what the process is doing when a window it should show is missing.
describe() {
  local pid=$1 log=$2 task
  if kill -0 "$pid" 2>/dev/null; then
    echo "  the program still runs; its threads (name, state, waiting in):"
    for task in /proc/"$pid"/task/*; do
      echo "    $(cat "$task/comm") $(sed 's/.*) \(.\).*/\1/' "$task/stat") $(cat "$task/wchan" 2>/dev/null)"
    done
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
  else
    wait "$pid"
    echo "  the program ended with status $?"
  fi
  echo "  its output: $(cat "$log")"
}

# close_and_wait PID: sends a close request to the main window, then waits for the process.
close_and_wait() {
  local pid=$1 wid start
  EXIT_STATUS=-1 CLOSE_MS=-1
  wid=$(wait_for_window "$pid") || { fail "no main window"; kill "$pid"; return 1; }
  [ "$(xprop -id "$wid" _NET_WM_NAME)" = '_NET_WM_NAME(UTF8_STRING) = "Вельтикан"' ] ||
    fail "main window title: $(xprop -id "$wid" _NET_WM_NAME)"
  # What lets a desktop match the window to its menu entry (StartupWMClass) and show its icon.
  [ "$(xprop -id "$wid" WM_CLASS)" = 'WM_CLASS(STRING) = "veltikan", "veltikan"' ] ||
    fail "main window class: $(xprop -id "$wid" WM_CLASS)"
  xprop -id "$wid" _NET_WM_ICON | grep -q "Icon (48 x 48)" || fail "the main window has no 48 px icon"
  start=$(date +%s%N)
  "$closer" "$wid"
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the program still runs 5 s after the close request"
    kill -9 "$pid"
  fi
  wait "$pid"
  EXIT_STATUS=$?
  CLOSE_MS=$((($(date +%s%N) - start) / 1000000))
}

# start_at_dialog: starts the program with no options and focuses its seed dialog; sets PID and
# DIALOG. Without the dialog, reports what the program was doing and returns false.
start_at_dialog() {
  rm -f "$dir"/tee.raw*
  "$bin" >"$dir/app.log" 2>&1 &
  PID=$!
  DIALOG=$(wait_for_window "$PID") || { fail "no seed dialog"; describe "$PID" "$dir/app.log"; return 1; }
  xdotool windowfocus --sync "$DIALOG" 2>/dev/null
}

# start_playing SEED: starts the program, types SEED into the dialog; sets PID and WINDOW.
start_playing() {
  start_at_dialog || return 1
  xdotool type --delay 20 "$1"
  xdotool key Return
  WINDOW=$(wait_for_window "$PID" "$DIALOG") || { fail "no main window"; describe "$PID" "$dir/app.log"; return 1; }
}
