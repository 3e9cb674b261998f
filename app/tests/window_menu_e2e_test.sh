#!/usr/bin/env bash
# The window's menu as a user drives it: a real X server, the program started with no options, a
# seed typed into its dialog, the music played through ALSA into a PulseAudio sink, keys pressed
# in the window. What reached the sound device is built from the pieces as rendered and compared
# byte for byte:
# - Ctrl+N and another number: the old piece from its start, one buffer of it faded out, then the
#   new piece from its start, then the silence of the close;
# - Space, a wait, Space: the piece, one buffer faded out, silence, the next buffer faded in, the
#   piece going on from there, then the silence of the close.
# Also: right click and the Menu key open the menu (screenshot menu.png in the artifacts folder).
# Reported, not asserted: the time from Return to the new piece reaching ALSA, and the program's
# processor time while playing and while paused.
set -u
bin=$1 closer=$2 artifacts=$3 fade=$4
min_piece_bytes=${5:-176400}  # how much of each piece must have been played at least
buffer=4096                   # one buffer of 1024 frames, 4 bytes each
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../testsupport/desktop-env.sh"
source "$here/../../testsupport/desktop-program.sh"
source "$here/../../scripts/pulse-sandbox.sh"
dir=$(mktemp -d /tmp/veltikan-menu-XXXXXX)
trap 'cleanup_desktop_env; pulse_sandbox_stop; rm -rf "$dir"' EXIT
mkdir -p "$artifacts"
source "$(dirname "$0")/../../testsupport/test-common.sh"  # fail, finish

start_xvfb "$dir" || exit 1
require_pulseaudio
pulse_sandbox_start "$dir" || exit 1

# bytes FILE FROM COUNT: COUNT bytes of FILE from offset FROM.
bytes() { tail -c +"$(($2 + 1))" "$1" | head -c "$3"; }

# first_difference A B: the offset of the first byte where A and B differ (the shorter length if
# one is a prefix of the other).
first_difference() {
  local verdict
  verdict=$(cmp "$1" "$2" 2>&1)
  case $verdict in
    *" differ: byte "*) echo $(($(echo "$verdict" | sed -n 's/.* differ: byte \([0-9]*\),.*/\1/p') - 1)) ;;
    *"EOF on "*) echo "$verdict" | sed -n 's/.* after byte \([0-9]*\).*/\1/p' ;;
    *) stat -c %s "$1" ;;
  esac
}

# first_nonzero FILE FROM: the offset of the first non-zero byte of FILE at or after FROM.
first_nonzero() {
  local skip
  skip=$(tail -c +"$(($2 + 1))" "$1" | od -An -v -tu1 -w1 | awk '$1 != 0 { print NR - 1; exit }')
  echo $(($2 + ${skip:-$(($(stat -c %s "$1") - $2))}))
}

# press KEYS: keys pressed in the main window.
press() {
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null
  xdotool key "$@"
}

# cpu_us PID: processor time the process's threads have used so far, in microseconds (the
# scheduler's count in nanoseconds; the clock ticks of /proc/PID/stat are too coarse for this).
cpu_us() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { print int(ns / 1000) }'; }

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
  close_and_wait "$PID"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after the menu; log: $(cat "$dir/app.log")"
}
menu_case

# Ctrl+N and 6262 while 5151 plays.
another_number_case() {
  local dialog pressed switch_at new_at gap_ms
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
  # The fade-out's first frame is at full level, so the old piece differs from the stream within
  # the faded buffer, which begins on a buffer's edge.
  switch_at=$(($(first_difference "$dir/tee.raw" "$dir/old.raw") / buffer * buffer))
  new_at=$((switch_at + buffer))
  echo "the old piece played $switch_at bytes ($((switch_at / 176)) ms) before its faded buffer"
  [ "$switch_at" -ge "$min_piece_bytes" ] || fail "only $switch_at bytes of the old piece before the switch"
  bytes "$dir/old.raw" "$switch_at" "$buffer" | "$fade" out >"$dir/faded.raw"
  bytes "$dir/tee.raw" "$switch_at" "$buffer" | cmp -s - "$dir/faded.raw" ||
    fail "the buffer at byte $switch_at is not the old piece faded out"
  tail -c +"$((new_at + 1))" "$dir/tee.raw" >"$dir/after.raw"
  MIN_MATCHED_BYTES=$min_piece_bytes is_prefix_then_silence "$dir/after.raw" "$dir/new.raw" ||
    fail "after the faded buffer the stream is not the new piece from its start, then silence"
  # The switch gap: from Return to the new piece's first bytes handed to ALSA. The tee grows a
  # period (100 ms) at a time, so this is known to within one.
  gap_ms=$(awk -v at="$new_at" '$2 <= at { before = int($1 / 1000) } $2 > at { print before "-" int($1 / 1000); exit }' "$dir/sizes")
  echo "switch: the new piece reached ALSA ${gap_ms:-?} ms after Return, after a fade of 1024 frames (23 ms)"
}
another_number_case

# Space, about two seconds, Space, while 5252 plays.
pause_case() {
  local playing_cpu paused_cpu before paused_at silent_from resumed_at silence
  start_playing 5252 || return
  sleep 1
  before=$(cpu_us "$PID"); sleep 2; playing_cpu=$(($(cpu_us "$PID") - before))
  press space
  sleep 0.2
  before=$(cpu_us "$PID"); sleep 2; paused_cpu=$(($(cpu_us "$PID") - before))
  press space
  sleep 2
  close_and_wait "$PID"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after pausing; log: $(cat "$dir/app.log")"
  echo "processor time: $((playing_cpu / 2000)) ms a second while playing, $((paused_cpu / 2000)) while paused"

  "$bin" --seed 5252 --render - --seconds 30 >"$dir/piece.raw"
  paused_at=$(($(first_difference "$dir/tee.raw" "$dir/piece.raw") / buffer * buffer))
  [ "$paused_at" -ge "$min_piece_bytes" ] || fail "only $paused_at bytes of the piece before the pause"
  bytes "$dir/piece.raw" "$paused_at" "$buffer" | "$fade" out >"$dir/faded.raw"
  bytes "$dir/tee.raw" "$paused_at" "$buffer" | cmp -s - "$dir/faded.raw" ||
    fail "the buffer at byte $paused_at is not the piece faded out"
  # The fade-in's first frames are at 1/1024, often zero: it begins on the last buffer's edge
  # before the first sound after the silence.
  silent_from=$((paused_at + buffer))
  resumed_at=$(first_nonzero "$dir/tee.raw" "$silent_from")
  resumed_at=$((silent_from + (resumed_at - silent_from) / buffer * buffer))
  silence=$((resumed_at - silent_from))
  echo "paused: $silence bytes ($((silence / 176)) ms) of silence after the fade"
  [ "$silence" -ge $((176400 / 2)) ] || fail "only $silence bytes of silence while paused for 2 s"
  bytes "$dir/piece.raw" "$silent_from" "$buffer" | "$fade" in >"$dir/faded.raw"
  bytes "$dir/tee.raw" "$resumed_at" "$buffer" | cmp -s - "$dir/faded.raw" ||
    fail "the buffer at byte $resumed_at is not the piece's next buffer faded in"
  tail -c +"$((silent_from + buffer + 1))" "$dir/piece.raw" >"$dir/rest.raw"
  tail -c +"$((resumed_at + buffer + 1))" "$dir/tee.raw" >"$dir/after.raw"
  MIN_MATCHED_BYTES=$min_piece_bytes is_prefix_then_silence "$dir/after.raw" "$dir/rest.raw" ||
    fail "after the fade-in the stream is not the piece going on from the next frame, then silence"
}
pause_case

echo "$failures failed"
[ $failures -eq 0 ]
