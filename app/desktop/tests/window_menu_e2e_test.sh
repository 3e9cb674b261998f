#!/usr/bin/env bash
# The window's menu as a user drives it: a real X server, the program started with no options, a
# seed typed into its dialog, the music played through ALSA into a PulseAudio sink, keys pressed
# in the window. What reached the sound device is built from the pieces as rendered and compared
# byte for byte:
# - Ctrl+N and another number: the old piece from its start, one buffer (1024 frames) of it faded
#   out, then the new piece from its start, then the silence of the close;
# - Space, a wait, Space: the piece, one buffer faded out, silence, the next buffer faded in, the
#   piece going on from there, then the silence of the close.
# A command is heard from the first frame the device had not played, so a fade may start at any
# frame: find_fade finds where, and the stream is then compared exactly around it.
# Also: right click and the Menu key open the menu (screenshot menu.png in the artifacts folder),
# and Ctrl+I the piece's picture (piece-info.png).
# Reported, not asserted: the time from Return to the new piece reaching ALSA, and the program's
# processor time while playing and while paused. Asserted: once paused for long enough that the
# device rests, the program costs less processor time than while playing.
set -u
bin=$1 closer=$2 artifacts=$3 fade=$4 find_fade=$5
min_piece_bytes=${6:-176400}  # how much of each piece must have been played at least
buffer=4096                   # one buffer of 1024 frames, 4 bytes each
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testsupport/test-common.sh"  # fail, finish
source "$here/../../../testsupport/pulse-sandbox.sh"
source "$here/../../../testsupport/desktop-env.sh"
source "$here/../../../testsupport/desktop-program.sh"
mkdir -p "$artifacts"
start_desktop_test menu

# press KEYS: keys pressed in the main window.
press() {
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null
  xdotool key "$@"
}

# cpu_us PID: processor time the process's threads have used so far, in microseconds (the
# scheduler's count in nanoseconds; the clock ticks of /proc/PID/stat are too coarse for this).
cpu_us() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { print int(ns / 1000) }'; }

# faded_out PIECE WHAT: $dir/played.raw is PIECE (WHAT, in what is said) from its start, then one
# buffer of it faded out, at any frame; sets FADED_AT to that buffer's first byte. Fails and
# returns 1 when there is no fade-out to be found.
faded_out() {
  local piece=$1 what=$2
  FADED_AT=$(fade_start out "$piece" 0 0 2>"$dir/find.log") ||
    { fail "no fade-out of $what where the stream leaves it: $(cat "$dir/find.log")"; return 1; }
  echo "$what played $FADED_AT bytes ($((FADED_AT / 176)) ms) before its faded buffer" \
       "(at frame $((FADED_AT / 4)), $((FADED_AT / 4 % 1024)) into a buffer of 1024)"
  [ "$FADED_AT" -ge "$min_piece_bytes" ] || fail "only $FADED_AT bytes of $what before its fade"
  cmp -s -n "$FADED_AT" "$dir/played.raw" "$piece" ||
    fail "the $FADED_AT bytes before the fade are not $what from its start"
  bytes "$piece" "$FADED_AT" "$buffer" | "$fade" out >"$dir/faded.raw"
  bytes "$dir/played.raw" "$FADED_AT" "$buffer" | cmp -s - "$dir/faded.raw" ||
    fail "the buffer at byte $FADED_AT is not $what faded out"
}

# The menu: right click and the Menu key each bring up a window of the program, which Escape closes.
menu_case() {
  local menu
  start_playing 7070 || return
  xdotool mousemove --window "$WINDOW" 120 110 click 3
  if menu=$(wait_for_window "$PID" "$WINDOW"); then
    sleep 0.5  # painted, for the screenshot
    import -window root "$artifacts/menu.png" 2>/dev/null
    echo "the menu is $(xwininfo -id "$menu" | sed -n 's/.*Width: //p') x $(xwininfo -id "$menu" | sed -n 's/.*Height: //p') px"
    xdotool key Escape
  else
    fail "no menu on a right click"
  fi
  sleep 0.3
  [ "$(viewable_windows "$PID" | wc -l)" -eq 1 ] || fail "the menu stays after Escape"
  press Menu
  wait_for_window "$PID" "$WINDOW" >/dev/null || fail "no menu on the Menu key"
  xdotool key Escape
  sleep 0.3
  # Ctrl+I: the piece's picture in a dialog of its own (screenshot piece-info.png).
  press ctrl+i
  if menu=$(wait_for_window "$PID" "$WINDOW"); then
    sleep 0.5  # drawn and painted
    import -window "$menu" "$artifacts/piece-info.png" 2>/dev/null
    [ "$(xwininfo -id "$menu" | sed -n 's/.*Width: //p')" -ge 512 ] || fail "the picture's dialog is too narrow"
    xdotool key Escape
    sleep 0.3
  else
    fail "no dialog on Ctrl+I"
  fi
  close_and_wait "$PID"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after the menu; log: $(cat "$dir/app.log")"
}
menu_case

# Ctrl+N and 6262 while 5151 plays.
another_number_case() {
  local dialog pressed new_at gap_ms
  start_playing 5151 || return
  sleep 2
  press ctrl+n
  dialog=$(wait_for_window "$PID" "$WINDOW") || { fail "no seed dialog on Ctrl+N"; describe "$PID" "$dir/app.log"; return; }
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool type --delay 20 6262
  : >"$dir/sizes"
  pressed=$(date +%s%N)
  xdotool key Return
  # How far the tee has got, every few milliseconds for a second: when the new piece reached ALSA.
  for _ in $(seq 300); do
    echo "$((($(date +%s%N) - pressed) / 1000)) $(stat -c %s "$dir/tee.raw")" >>"$dir/sizes"
    sleep 0.003
  done
  sleep 2
  close_and_wait "$PID"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after another number; log: $(cat "$dir/app.log")"

  "$bin" --seed 5151 --render - --seconds 30 >"$dir/old.raw"
  "$bin" --seed 6262 --render - --seconds 30 >"$dir/new.raw"
  played_stream
  faded_out "$dir/old.raw" "the old piece" || return
  new_at=$((FADED_AT + buffer))
  tail -c +"$((new_at + 1))" "$dir/played.raw" >"$dir/after.raw"
  MIN_MATCHED_BYTES=$min_piece_bytes is_prefix_then_silence "$dir/after.raw" "$dir/new.raw" ||
    fail "after the faded buffer the stream is not the new piece from its start, then silence"
  # The switch gap: from Return to the new piece's first bytes handed to ALSA. The tee grows a
  # period (100 ms) at a time, so this is known to within one.
  gap_ms=$(awk -v at="$new_at" '$2 <= at { before = int($1 / 1000) } $2 > at { print before "-" int($1 / 1000); exit }' "$dir/sizes")
  echo "switch: the new piece reached ALSA ${gap_ms:-?} ms after Return, after a fade of 1024 frames (23 ms)"
}
another_number_case

# Space, about four seconds and a half, Space, while 5252 plays.
pause_case() {
  local playing_cpu paused_cpu resting_cpu before resting_from silent_from silence
  start_playing 5252 || return
  sleep 1
  before=$(cpu_us "$PID"); sleep 2; playing_cpu=$(($(cpu_us "$PID") - before))
  press space
  sleep 0.2
  # Two windows that overlap: the 2 s right after the pause, and 3 s from 1.5 s after it, by when
  # the device rests (after a second of silence, looked for four times a second).
  before=$(cpu_us "$PID"); sleep 1.3
  resting_from=$(cpu_us "$PID"); sleep 0.7
  paused_cpu=$(($(cpu_us "$PID") - before)); sleep 2.3
  resting_cpu=$(($(cpu_us "$PID") - resting_from))
  press space
  sleep 2
  close_and_wait "$PID"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after pausing; log: $(cat "$dir/app.log")"
  echo "processor time: $((playing_cpu / 2000)) ms a second while playing, $((paused_cpu / 2000)) while" \
       "paused, $((resting_cpu / 3000)) once the device rests"
  # Not a threshold: the same program, measured the same way, playing and resting.
  [ $((resting_cpu * 2)) -lt $((playing_cpu * 3)) ] ||
    fail "paused with the device resting, the program costs as much processor time as playing" \
         "(${resting_cpu} us in 3 s, ${playing_cpu} us in 2 s)"

  "$bin" --seed 5252 --render - --seconds 30 >"$dir/piece.raw"
  played_stream
  faded_out "$dir/piece.raw" "the piece" || return
  silent_from=$((FADED_AT + buffer))
  resumes_faded_in "$silent_from" "$silent_from"
  [ -n "$RESUMED_AT" ] || return
  silence=$((RESUMED_AT - silent_from))
  echo "paused: $silence bytes ($((silence / 176)) ms) of silence after the fade"
  [ "$silence" -ge $((176400 / 2)) ] || fail "only $silence bytes of silence while paused for 4.5 s"
}
pause_case

echo "$failures failed"
[ $failures -eq 0 ]
