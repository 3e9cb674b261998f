#!/usr/bin/env bash
# The sleep timer with the window, end to end: `--seed 5 --stop-after 3s` under a real X server,
# on a session bus of the test's own, playing through ALSA into a PulseAudio sink. The desktop's
# media controls, read with gdbus as a panel reads them, see the player turn from Playing to
# Paused once the timer has faded the piece out; PlayPause then resumes it, and the window is
# closed. What reached the sound device is built from the piece as rendered and compared byte for
# byte: its first three seconds rounded up to a buffer (133120 frames) with the timer's fade over
# the last 132300 of them, silence while paused, the next buffer faded in, the piece going on from
# there, then the silence of the close. The resume is heard from the first frame the device had not
# played, so the fade-in may start at any frame: find_fade finds where.
set -u
bin=$1 closer=$2 fade=$3 find_fade=$4
min_piece_bytes=${5:-176400}  # how much of the piece must have been played after the resume
buffer=4096                   # one buffer of 1024 frames, 4 bytes each
timed=$((133120 * 4))         # the bytes the timer lets be heard
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testsupport/test-common.sh"  # fail, finish
source "$here/../../../testsupport/pulse-sandbox.sh"
source "$here/../../../testsupport/desktop-env.sh"
source "$here/../../../testsupport/desktop-program.sh"  # close_and_wait
dir=$(mktemp -d /tmp/veltikan-sleep-timer-XXXXXX)
PID= MONITOR_PID= DBUS_SESSION_BUS_PID=
cleanup() {
  [ -n "$PID" ] && kill -9 "$PID" 2>/dev/null
  [ -n "$MONITOR_PID" ] && kill "$MONITOR_PID" 2>/dev/null
  [ -n "$DBUS_SESSION_BUS_PID" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
  cleanup_desktop_env
  pulse_sandbox_stop
  rm -rf "$dir"
}
trap cleanup EXIT

name=org.mpris.MediaPlayer2.veltikan
path=/org/mpris/MediaPlayer2
player=org.mpris.MediaPlayer2.Player
mpris() { gdbus call --session --dest "$name" --object-path "$path" --method "$@"; }
status() { mpris org.freedesktop.DBus.Properties.Get "$player" PlaybackStatus 2>/dev/null; }
name_has_owner() {
  [ "$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null)" = "(true,)" ]
}
# saw TEXT SECONDS: waits up to SECONDS for the signal monitor to print TEXT.
saw() {
  for _ in $(seq $(($2 * 10))); do grep -q -F "$1" "$dir/monitor.log" && return 0; sleep 0.1; done
  return 1
}

start_xvfb "$dir" || exit 1
require_pulseaudio
pulse_sandbox_start "$dir" || exit 1
eval "$(dbus-launch --sh-syntax)"
[ -n "$DBUS_SESSION_BUS_PID" ] || { echo "no session bus"; exit 1; }
export XDG_CACHE_HOME="$dir/cache"  # where the media controls put the picture when not installed

gdbus monitor --session --dest "$name" --object-path "$path" >"$dir/monitor.log" 2>&1 &
MONITOR_PID=$!
"$bin" --seed 5 --stop-after 3s >"$dir/app.log" 2>&1 &
PID=$!
for _ in $(seq 300); do name_has_owner "$name" && break; sleep 0.1; done
name_has_owner "$name" || { fail "$name did not appear on the bus; the program said: $(cat "$dir/app.log")"; exit 1; }
first=$(status)
echo "at first: $first"
[ "$first" = "(<'Playing'>,)" ] || fail "the status at first is $first"

# Sanitizer builds play slower than real time: the three seconds take longer there.
if saw "{'PlaybackStatus': <'Paused'>}" 60; then
  [ "$(status)" = "(<'Paused'>,)" ] || fail "the status after the timer's end reads $(status)"
  echo "the timer paused the player"
else
  fail "no PropertiesChanged to Paused within 60 s of a 3 s timer"
fi
sleep 1
mpris "$player.PlayPause" >/dev/null || fail "PlayPause was refused"
saw "{'PlaybackStatus': <'Playing'>}" 10 || fail "no PropertiesChanged to Playing after PlayPause"
sleep 2
close_and_wait "$PID"
PID=
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS; log: $(cat "$dir/app.log")"

"$bin" --seed 5 --render - --seconds 30 >"$dir/piece.raw"
"$fade" sleep 132300 <"$dir/piece.raw" >"$dir/timed.raw"
played_stream
if ! cmp -s -n "$timed" "$dir/played.raw" "$dir/timed.raw"; then
  fail "the first $timed bytes played are not the piece with the timer's fade" \
       "(they agree for $(first_difference "$dir/played.raw" "$dir/timed.raw") bytes)"
else
  resumes_faded_in "$timed" "$timed"
  if [ -n "$RESUMED_AT" ]; then
    silence=$((RESUMED_AT - timed))
    echo "paused by the timer: $silence bytes ($((silence / 176)) ms) of silence, resumed at frame" \
         "$((RESUMED_AT / 4)) ($((RESUMED_AT / 4 % 1024)) into a buffer of 1024)"
    [ "$silence" -ge $((bytes_per_second / 2)) ] || fail "only $silence bytes of silence while paused for a second"
  fi
fi

finish
