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
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testsupport/test-common.sh"  # fail, finish
source "$here/../../../testsupport/pulse-sandbox.sh"
source "$here/../../../testsupport/desktop-env.sh"
source "$here/../../../testsupport/desktop-program.sh"
source "$here/../../../testsupport/lost-sound-server.sh"
mkdir -p "$artifacts"
start_desktop_test desktop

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

# hint_shown WINDOW: the mouse rests on the window's label; true when a tooltip window comes up,
# and then prints the tooltip's height in pixels.
hint_shown() {
  local window=$1 tip
  xdotool mousemove 0 0
  sleep 0.3
  xdotool mousemove --window "$window" 100 65
  # A tooltip that was shown before comes back only after a move within the window.
  sleep 0.1
  xdotool mousemove --window "$window" 102 66
  for _ in $(seq 30); do
    tip=$(viewable_windows "$PID" | grep -v -x -e "$window" | tail -1)
    [ -n "$tip" ] && { xwininfo -id "$tip" | sed -n 's/.*Height: //p'; return 0; }
    sleep 0.1
  done
  return 1
}

# The sound server goes away while the window plays and is back 2 s later: the window says in a
# tooltip that the device is looked for (nothing modal), and the piece goes on where it was. The
# tooltip otherwise names the piece, on one line where the device's hint takes two.
lost_server_case() {
  local lost_tip back_tip
  start_recorder "$dir" "$dir/heard1.raw"
  start_playing 4343 || return
  sleep 3
  lose_server "$dir"
  for _ in $(seq 50); do grep -q "lost the sound device" "$dir/app.log" && break; sleep 0.1; done
  sleep 0.3  # the window looks at the device every 250 ms
  if lost_tip=$(hint_shown "$WINDOW"); then
    import -window root "$artifacts/desktop-looking-for-device.png" 2>/dev/null
  else
    fail "no hint while the device was looked for"
  fi
  [ "$(viewable_windows "$PID" | wc -l)" -le 2 ] || fail "more than the window and its hint are up"
  bring_back_server "$dir" || { fail "the server did not start again"; return; }
  for _ in $(seq 100); do grep -q "is back" "$dir/app.log" && break; sleep 0.05; done
  sleep 0.5
  if back_tip=$(hint_shown "$WINDOW"); then
    import -window root "$artifacts/desktop-piece-tooltip.png" 2>/dev/null
    [ "$back_tip" -lt "${lost_tip:-0}" ] ||
      fail "the device's hint stays after the device is back (tooltip $back_tip px high, $lost_tip while lost)"
  else
    fail "no tooltip naming the piece after the device is back"
  fi
  # The tooltip goes when the mouse leaves; the close request is for the window itself.
  xdotool mousemove 0 0
  for _ in $(seq 30); do [ "$(viewable_windows "$PID" | wc -l)" -le 1 ] && break; sleep 0.1; done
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
