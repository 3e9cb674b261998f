#!/usr/bin/env bash
# The desktop program as a user runs it: a real X server, the program started with no options,
# a seed typed into its dialog, the music played through ALSA into a PulseAudio sink, the window
# closed with a real close request. What reached the sound device must be exactly the beginning
# of the rendered piece, then at least 300 ms of silence: what closing sends while it waits.
# The sound server also goes away while the window plays, and comes back (or does not).
# Screenshots are kept in the artifacts folder.
set -u
bin=$1 closer=$2 artifacts=$3
min_piece_bytes=${4:-176400}  # how much of the piece must have been played at least
max_close_ms=${5:-2000}       # from the close request to the end of the process
describe=$6                   # the describe_stream tool
# After the render hook is cleared, closing waits half a second before the sound stops: what the
# device gets then is the rest of the piece (at most the four buffers of 1024 frames, 93 ms),
# then silence (zero bytes). ALSA takes it 100 ms at a time as room appears, so four to six such
# writes fall into the wait (seen: all three), and at least 400 - 93 = 307 ms of it is silence.
min_silent_bytes=$((300 * 44100 / 1000 * 4))
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../testsupport/desktop-env.sh"
source "$here/../../scripts/pulse-sandbox.sh"
source "$here/../../testsupport/lost-sound-server.sh"
dir=$(mktemp -d /tmp/veltikan-desktop-XXXXXX)
trap 'cleanup_desktop_env; stop_recorder; pulse_sandbox_stop; rm -rf "$dir"' EXIT
mkdir -p "$artifacts"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

start_xvfb "$dir" || exit 1
pulse_sandbox_start "$dir" || exit 1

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

# A good seed: music, then silence after the close.
good_seed_case() {
  local pid pressed
  start_at_dialog || return
  pid=$PID
  import -window root "$artifacts/desktop-seed-dialog.png" 2>/dev/null
  xdotool type --delay 20 4242
  pressed=$(date +%s%N)
  xdotool key Return
  # Reported, not asserted: from Return to the first bytes handed to ALSA (composing, priming).
  for _ in $(seq 400); do [ -s "$dir/tee.raw" ] && break; sleep 0.005; done
  echo "first sound reached ALSA $((($(date +%s%N) - pressed) / 1000000)) ms after Return"
  sleep 3
  echo "peak resident memory while playing: $(sed -n 's/VmHWM:\s*//p' /proc/$pid/status)"
  import -window root "$artifacts/desktop-playing.png" 2>/dev/null
  close_and_wait "$pid"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after closing; log: $(cat "$dir/app.log")"
  [ "$CLOSE_MS" -lt "$max_close_ms" ] || fail "closing took $CLOSE_MS ms"
  echo "closed in $CLOSE_MS ms"
  "$bin" --seed 4242 --render - --seconds 20 >"$dir/reference.raw"
  MIN_MATCHED_BYTES=$min_piece_bytes MIN_SILENT_BYTES=$min_silent_bytes \
    is_prefix_then_silence "$dir/tee.raw" "$dir/reference.raw" ||
    fail "the device did not get the piece of seed 4242 followed by $min_silent_bytes bytes of silence or more"
}
good_seed_case

# A bad seed: the error box, then a silent window; closing ends the program normally.
bad_seed_case() {
  local pid box
  start_at_dialog || return
  pid=$PID
  xdotool type --delay 20 abc
  xdotool key Return
  box=$(wait_for_window "$pid" "$DIALOG") || { fail "no error box"; describe "$pid" "$dir/app.log"; return; }
  sleep 0.5  # painted, for the screenshot
  import -window root "$artifacts/desktop-error-box.png" 2>/dev/null
  [ "$(xwininfo -id "$box" | sed -n 's/.*Width: //p')" -lt 600 ] || fail "the error box is not up"
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
  sleep 0.5
  close_and_wait "$pid"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after a bad seed; log: $(cat "$dir/app.log")"
  [ -s "$dir/tee.raw" ] && fail "sound reached the device after a bad seed"
}
bad_seed_case

# start_playing SEED: starts the program, types SEED into the dialog; sets PID and WINDOW.
start_playing() {
  start_at_dialog || return 1
  xdotool type --delay 20 "$1"
  xdotool key Return
  WINDOW=$(wait_for_window "$PID" "$DIALOG") || { fail "no main window"; describe "$PID" "$dir/app.log"; return 1; }
}

# hint_shown WINDOW: the mouse rests on the window's label; true when a tooltip window comes up.
hint_shown() {
  local window=$1 tip
  xdotool mousemove 0 0
  sleep 0.3
  xdotool mousemove --window "$window" 100 65
  for _ in $(seq 30); do
    tip=$(viewable_windows "$PID" | grep -v -x -e "$window" | tail -1)
    [ -n "$tip" ] && return 0
    sleep 0.1
  done
  return 1
}

# The sound server goes away while the window plays and is back 2 s later: the window says in a
# tooltip that the device is looked for (nothing modal), and the piece goes on where it was.
lost_server_case() {
  start_recorder "$dir" "$dir/heard1.raw"
  start_playing 4343 || return
  sleep 3
  lose_server "$dir"
  for _ in $(seq 50); do grep -q "lost the sound device" "$dir/app.log" && break; sleep 0.1; done
  sleep 0.3  # the window looks at the device every 250 ms
  if hint_shown "$WINDOW"; then
    import -window root "$artifacts/desktop-looking-for-device.png" 2>/dev/null
  else
    fail "no hint while the device was looked for"
  fi
  [ "$(viewable_windows "$PID" | wc -l)" -le 2 ] || fail "more than the window and its hint are up"
  bring_back_server "$dir" || { fail "the server did not start again"; return; }
  for _ in $(seq 100); do grep -q "is back" "$dir/app.log" && break; sleep 0.05; done
  sleep 0.5
  hint_shown "$WINDOW" && fail "the hint stays after the device is back"
  sleep 1.5
  close_and_wait "$PID"
  sleep 0.3
  stop_recorder
  echo "the program said: $(cat "$dir/app.log")"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after the device came back"
  [ "$(grep -c "lost the sound device (.*); trying again" "$dir/app.log")" -eq 1 ] || fail "not one line about the loss"
  [ "$(grep -c "the sound device is back after" "$dir/app.log")" -eq 1 ] || fail "not one line about the return"
  "$bin" --seed 4343 --render - --seconds 20 >"$dir/reference.raw"
  check_resumed_play "$describe" "$dir" "$dir/reference.raw" "$min_piece_bytes"
}
lost_server_case

# The server goes away and never comes back: closing the window still ends the program at once.
gone_server_case() {
  start_playing 4344 || return
  sleep 2
  pulse_sandbox_stop
  sleep 2
  close_and_wait "$PID"
  echo "closed in $CLOSE_MS ms while the device was gone"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after closing with the device gone"
  [ "$CLOSE_MS" -lt "$max_close_ms" ] || fail "closing with the device gone took $CLOSE_MS ms"
}
gone_server_case

echo "$failures failed"
[ $failures -eq 0 ]
