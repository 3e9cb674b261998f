#!/usr/bin/env bash
# The desktop's media controls end to end: the window plays under a real X server into a
# PulseAudio sink, on a session bus of the test's own, and is driven only through that bus with
# gdbus, as a panel or the media keys would: the interfaces and properties are read, PlayPause
# twice pauses and resumes, Next switches to another piece, Quit ends the program. What reached the
# sound device is checked against the rendered pieces:
#   piece A from its start, fade-out, silence (paused), fade-in, piece A going on from where it
#   faded out, fade-out, piece N (Next's number) from its start, silence after Quit.
# A fade is one buffer of 1024 frames (4096 bytes): the piece's own frames at a lower level.
# Then the program started under an English locale names its piece in English (the translation
# it carries inside). Last, the program started with no bus to reach says nothing about it and
# closes normally.
set -u
bin=$1 closer=$2 describe=$3
min_piece_bytes=${4:-176400}  # how much of each stretch of a piece must have been played at least
max_quit_ms=${5:-2000}        # from Quit to the end of the process
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testsupport/desktop-env.sh"
source "$here/../../../testsupport/pulse-sandbox.sh"
source "$here/../../../testsupport/lost-sound-server.sh"  # the recorder on the sink
dir=$(mktemp -d /tmp/veltikan-mpris-XXXXXX)
PID= MONITOR_PID= DBUS_SESSION_BUS_PID=
cleanup() {
  [ -n "$PID" ] && kill -9 "$PID" 2>/dev/null
  [ -n "$MONITOR_PID" ] && kill "$MONITOR_PID" 2>/dev/null
  [ -n "$DBUS_SESSION_BUS_PID" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
  cleanup_desktop_env
  stop_recorder
  pulse_sandbox_stop
  rm -rf "$dir"
}
trap cleanup EXIT
source "$(dirname "$0")/../../../testsupport/test-common.sh"  # fail, finish
# The piece's name is said in the user's language: Russian here, whatever this machine's locale.
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=ru_RU.UTF-8

name=org.mpris.MediaPlayer2.veltikan
path=/org/mpris/MediaPlayer2
player=org.mpris.MediaPlayer2.Player
fade_bytes=4096
cycle_us=$((32768 * 1837 * 1000000 / 44100))  # one whole cycle, rounded down to a microsecond

mpris() { gdbus call --session --dest "$name" --object-path "$path" --method "$@"; }
property() { mpris org.freedesktop.DBus.Properties.Get "$player" "$1"; }
name_has_owner() {
  [ "$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null)" = "(true,)" ]
}
# microseconds REPLY: the number in a reply such as "(<int64 3010000>,)".
microseconds() { sed -n 's/.*int64 \([0-9]*\).*/\1/p' <<<"$1"; }
# saw TEXT: waits up to 5 s for the signal monitor to print TEXT.
saw() {
  for _ in $(seq 50); do grep -q -F "$1" "$dir/monitor.log" && return 0; sleep 0.1; done
  return 1
}

start_xvfb "$dir" || exit 1
require_pulseaudio
pulse_sandbox_start "$dir" || exit 1
eval "$(dbus-launch --sh-syntax)"
[ -n "$DBUS_SESSION_BUS_PID" ] || { echo "no session bus"; exit 1; }
export XDG_CACHE_HOME="$dir/cache"  # where the controls put the picture when not installed

start_recorder "$dir" "$dir/heard.raw"
"$bin" --seed 4242 >"$dir/app.log" 2>&1 &
PID=$!
for _ in $(seq 300); do name_has_owner "$name" && break; sleep 0.1; done
name_has_owner "$name" || { fail "$name did not appear on the bus; the program said: $(cat "$dir/app.log")"; exit 1; }

# What a panel reads.
introspection=$(gdbus introspect --session --dest "$name" --object-path "$path")
for interface in org.mpris.MediaPlayer2 "$player"; do
  grep -q -F "interface $interface {" <<<"$introspection" || fail "no interface $interface"
done
root=$(mpris org.freedesktop.DBus.Properties.GetAll org.mpris.MediaPlayer2)
properties=$(mpris org.freedesktop.DBus.Properties.GetAll "$player")
for entry in "'Identity': <'Вельтикан'>" "'DesktopEntry': <'org.veltikan.Veltikan'>" "'CanQuit': <true>" \
             "'CanRaise': <true>"; do
  grep -q -F "$entry" <<<"$root" || fail "$entry not in $root"
done
for entry in "'PlaybackStatus': <'Playing'>" "'xesam:title': <'Пьеса 4242'>" \
             "'mpris:trackid': <objectpath '/org/veltikan/Veltikan/piece/4242'>" \
             "'mpris:length': <int64 $cycle_us>" "'CanPlay': <true>" "'CanPause': <true>" "'CanGoNext': <true>"; do
  grep -q -F "$entry" <<<"$properties" || fail "$entry not in $properties"
done
# The piece's own picture, drawn off the window's thread into the cache folder (the icon until it
# is there): the same PNG that --picture writes, which decodes to the picture's pixels.
art_is_picture() {  # NUMBER: waits up to 5 s for mpris:artUrl to name NUMBER's picture
  local art
  for _ in $(seq 50); do
    art=$(property Metadata | sed -n "s|.*'mpris:artUrl': <'file://\([^']*\)'>.*|\1|p")
    [ "$art" = "$XDG_CACHE_HOME/veltikan/pieces/$1.png" ] && break
    sleep 0.1
  done
  "$bin" --seed "$1" --picture "$dir/picture-$1.png" || fail "--picture failed for $1"
  cmp -s "$art" "$dir/picture-$1.png" || fail "the art of $1 is '$art', not its picture"
  [ "$(identify -format '%m %wx%h' "$art" 2>&1)" = "PNG 512x512" ] || fail "the art of $1 does not decode"
}
art_is_picture 4242

# The position goes on while playing.
first=$(microseconds "$(property Position)")
sleep 1
second=$(microseconds "$(property Position)")
echo "position: $first µs, a second later $second µs"
# (Sanitizer builds render slower than real time: only an upper bound on how far.)
[ $((second - first)) -gt 0 ] && [ $((second - first)) -lt 1500000 ] || fail "the position moved $((second - first)) µs in 1 s"
sleep 2

# PlayPause twice: paused for 1.5 s, with the position standing still, then playing on.
gdbus monitor --session --dest "$name" --object-path "$path" >"$dir/monitor.log" 2>&1 &
MONITOR_PID=$!
saw "is owned by" || fail "the signal monitor did not start"
mpris "$player.PlayPause" >/dev/null || fail "PlayPause was refused"
saw "{'PlaybackStatus': <'Paused'>}" || fail "no PropertiesChanged to Paused"
[ "$(property PlaybackStatus)" = "(<'Paused'>,)" ] || fail "status after one PlayPause: $(property PlaybackStatus)"
sleep 0.3  # the fade-out buffer
first=$(microseconds "$(property Position)")
sleep 1.2
second=$(microseconds "$(property Position)")
[ "$first" = "$second" ] || fail "the position moved while paused: $first -> $second µs"
mpris "$player.PlayPause" >/dev/null || fail "the second PlayPause was refused"
saw "{'PlaybackStatus': <'Playing'>}" || fail "no PropertiesChanged to Playing"
[ "$(property PlaybackStatus)" = "(<'Playing'>,)" ] || fail "status after two PlayPause: $(property PlaybackStatus)"
sleep 3

# Next: another number, said in a signal and read back, and heard.
mpris "$player.Next" >/dev/null || fail "Next was refused"
saw "{'Metadata': <{" || fail "no PropertiesChanged for Metadata after Next"
next=$(property Metadata | sed -n "s/.*'xesam:title': <'Пьеса \(-\?[0-9]*\)'>.*/\1/p")
echo "Next chose $next"
[ -n "$next" ] && [ "$next" != 4242 ] || fail "the title after Next: $(property Metadata)"
grep -q -F "'xesam:title': <'Пьеса $next'>" "$dir/monitor.log" || fail "the signal did not name $next"
[ -n "$next" ] && art_is_picture "$next"
sleep 3

# Quit closes the program as its close box does.
start=$(date +%s%N)
mpris org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit was refused"
for _ in $(seq 50); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PID" 2>/dev/null && { fail "the program still runs 5 s after Quit"; kill -9 "$PID"; }
wait "$PID"
status=$?
PID=
quit_ms=$((($(date +%s%N) - start) / 1000000))
echo "Quit ended the program in $quit_ms ms with status $status; it said: $(cat "$dir/app.log")"
[ "$status" -eq 0 ] || fail "exit status $status after Quit"
[ "$quit_ms" -lt "$max_quit_ms" ] || fail "Quit took $quit_ms ms"
name_has_owner "$name" && fail "$name is still on the bus"
sleep 0.3
stop_recorder

# What the device got (the tee) and what the sink played (the recorder), against the pieces.
"$bin" --seed 4242 --render - --seconds 20 >"$dir/piece-a.raw"
[ -n "$next" ] && "$bin" --seed "$next" --render - --seconds 10 >"$dir/piece-n.raw"
cat "$dir"/tee.raw* >"$dir/played.raw"
"$describe" "$dir/played.raw" "$dir/piece-a.raw" >"$dir/played-a.runs"
echo "the device got, against 4242: $(tr '\n' ';' <"$dir/played-a.runs")"
# The stretches of piece A that are at least a fade long (a fade's first frame is the piece's).
mapfile -t a_runs < <(awk -v f=$fade_bytes '$1 == "piece" && $4 > f' "$dir/played-a.runs")
if [ "${#a_runs[@]}" -ne 2 ]; then
  fail "piece 4242 is not heard in two stretches (before the pause, after it)"
else
  read -r _ at1 ref1 bytes1 <<<"${a_runs[0]}"
  read -r _ at2 ref2 bytes2 <<<"${a_runs[1]}"
  [ "$at1" -eq 0 ] && [ "$ref1" -eq 0 ] || fail "the device did not get piece 4242 from its start"
  [ "$bytes1" -ge "$min_piece_bytes" ] && [ "$bytes2" -ge "$min_piece_bytes" ] ||
    fail "too little of piece 4242 before ($bytes1) or after ($bytes2) the pause"
  # Resumed where it faded out: the fade-out and fade-in buffers are the piece's next frames.
  gap=$((ref2 - ref1 - bytes1))
  echo "the pause: the piece goes on $gap bytes after its last exact byte (the two fades: $((2 * fade_bytes)))"
  [ "$gap" -ge 0 ] && [ "$gap" -le $((2 * fade_bytes)) ] || fail "after the pause the piece skips or repeats ($gap bytes)"
fi
if [ -n "$next" ]; then
  "$describe" "$dir/played.raw" "$dir/piece-n.raw" >"$dir/played-n.runs"
  echo "the device got, against $next: $(tr '\n' ';' <"$dir/played-n.runs")"
  read -r kind atn refn bytesn <<<"$(awk '$1 == "piece" && $3 == 0' "$dir/played-n.runs" | head -1)"
  if [ "${kind:-}" != piece ]; then
    fail "the device never got the beginning of piece $next"
  else
    [ "$bytesn" -ge "$min_piece_bytes" ] || fail "only $bytesn bytes of piece $next"
    if [ "${#a_runs[@]}" -eq 2 ]; then
      switch=$((atn - at2 - bytes2))
      echo "the switch: piece $next starts $switch bytes after piece 4242's last exact byte"
      [ "$switch" -ge 0 ] && [ "$switch" -le "$fade_bytes" ] || fail "the switch took $switch bytes (a fade is $fade_bytes)"
    fi
    rest=$(tail -c +$((atn + bytesn + 1)) "$dir/played.raw" | tr -d '\000' | wc -c)
    [ "$rest" -eq 0 ] || fail "after piece $next the device got $rest non-zero bytes"
  fi
fi
# While paused the sink played silence: at least a second of it between the two stretches.
"$describe" "$dir/heard.raw" "$dir/piece-a.raw" >"$dir/heard-a.runs"
echo "the sink played, against 4242: $(tr '\n' ';' <"$dir/heard-a.runs")"
# (Silence after the last stretch of piece A is the switch and the close, not the pause.)
longest_pause=$(awk -v f=$fade_bytes '
  $1 == "piece" && $4 > f { if (seen) best = longest; seen = 1 }
  $1 == "silence" && seen && $3 > longest { longest = $3 }
  END { print best + 0 }' "$dir/heard-a.runs")
echo "the sink was silent for $((longest_pause * 1000 / bytes_per_second)) ms while paused"
[ "$longest_pause" -ge "$bytes_per_second" ] || fail "the sink was not silent for a second while paused"

# Under an English locale: "Piece", not "Пьеса".
LANG=en_US.UTF-8 "$bin" --seed 4244 >"$dir/english.log" 2>&1 &
PID=$!
for _ in $(seq 300); do name_has_owner "$name" && break; sleep 0.1; done
title=$(property Metadata 2>&1 | grep -o "'xesam:title': <'[^']*'>")
[ "$title" = "'xesam:title': <'Piece 4244'>" ] || fail "under English the title was: $title"
mpris org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit was refused under English"
wait "$PID"
PID=

# Without a bus to reach: the program plays and closes as before, and says nothing.
DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" "$bin" --seed 4243 >"$dir/no-bus.log" 2>&1 &
PID=$!
window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | tail -1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  fail "no window without a bus; the program said: $(cat "$dir/no-bus.log")"
else
  sleep 1
  "$closer" "$window"
  for _ in $(seq 50); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PID" 2>/dev/null && { fail "the program still runs 5 s after the close request"; kill -9 "$PID"; }
  wait "$PID"
  status=$?
  PID=
  [ "$status" -eq 0 ] || fail "exit status $status without a bus"
  [ -s "$dir/no-bus.log" ] && fail "without a bus the program said: $(cat "$dir/no-bus.log")"
fi

echo "$failures failed"
[ $failures -eq 0 ]
