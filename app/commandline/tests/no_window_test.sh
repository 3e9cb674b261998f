#!/usr/bin/env bash
# --no-window as a user runs it, against a real ALSA client path: PulseAudio with a null sink
# (paced in real time) behind ALSA's file plugin, which keeps every byte the program played.
# The program plays for about three seconds and is stopped with SIGTERM; what it played must be
# exactly the beginning of --render - for the same seed, followed by nothing but silence (the
# buffers refilled after the render hook was cleared) for at least 300 ms, and it must exit with
# status 0. With --stop-after 3s it fades out and ends by itself; a stop signal before that ends it
# as before. Then the sound server goes away while the piece plays, and comes back (or does not).
set -u
bin=$1
min_piece_bytes=${2:-176400}  # how much of the piece must have been played at least
describe=$3                   # the describe_stream tool
max_stop_ms=${4:-1000}        # from SIGTERM to the end of the process
fade=$5                       # the fade_buffer tool
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testsupport/pulse-sandbox.sh"
source "$here/../../../testsupport/lost-sound-server.sh"
dir=$(mktemp -d /tmp/veltikan-no-window-XXXXXX)
player=
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null && wait "$player" 2>/dev/null
  stop_recorder
  pulse_sandbox_stop
  rm -rf "$dir"
}
trap cleanup EXIT
source "$(dirname "$0")/../../../testsupport/test-common.sh"  # fail, finish

# No device at all: the default PCM names a card that is not there.
echo 'pcm.!default { type hw card 31 device 0 }' >"$dir/nocard.conf"
ALSA_CONFIG_PATH="$dir/nocard.conf" "$bin" --seed 5 --no-window >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 1 ] || fail "without a device: exit $status, expected 1"
grep -q "cannot open the sound device: No such file or directory" "$dir/err" ||
  fail "without a device: stderr is $(cat "$dir/err")"
"$bin" --no-window >/dev/null 2>"$dir/err"
status=$?
[ "$status" -eq 2 ] || fail "--no-window without --seed: exit $status, expected 2"

require_pulseaudio
pulse_sandbox_start "$dir" || exit 1
"$bin" --seed 5 --no-window >"$dir/out" 2>"$dir/err" &
player=$!
sleep 3
kill -TERM "$player"
wait "$player"
status=$?
player=
[ "$status" -eq 0 ] || fail "exit $status after SIGTERM, expected 0; stderr: $(cat "$dir/err")"
grep -q "underruns" "$dir/err" && echo "note: $(grep underruns "$dir/err")"

"$bin" --seed 5 --render - --seconds 10 >"$dir/reference.raw" 2>/dev/null
played=$(stat -c %s "$dir/tee.raw" 2>/dev/null || echo 0)
# Everything before the first byte that differs from the reference is the piece.
piece=$(first_difference "$dir/tee.raw" "$dir/reference.raw")
if [ "$piece" -ge "$played" ]; then
  fail "the played stream ($played bytes) has no silence after the piece"
else
  silence=$((played - piece))
  nonzero=$(tail -c "$silence" "$dir/tee.raw" | tr -d '\0' | wc -c)
  echo "played $played bytes: $piece of the piece, then $silence of silence"
  [ "$nonzero" -eq 0 ] || fail "$nonzero non-zero bytes after the piece"
  [ "$piece" -ge "$min_piece_bytes" ] || fail "less than $min_piece_bytes bytes of the piece were played"
  [ "$silence" -ge "$min_silent_bytes" ] ||
    fail "only $silence bytes of silence after the piece, expected $min_silent_bytes or more"
  [ $((played % 4)) -eq 0 ] || fail "$played bytes is not a whole number of frames"
fi

# SIGHUP (the terminal closed) and SIGQUIT (Ctrl-\) close as SIGTERM does: status 0, the piece
# from its start, then the silence of the buffers refilled after the hook was cleared.
for signal in HUP QUIT; do
  rm -f "$dir"/tee.raw*
  "$bin" --seed 5 --no-window >"$dir/out" 2>"$dir/err" &
  player=$!
  sleep 2
  kill -"$signal" "$player"
  for _ in $(seq 100); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$player" 2>/dev/null && { fail "still playing 10 s after SIG$signal"; kill -KILL "$player"; }
  wait "$player"
  status=$?
  player=
  [ "$status" -eq 0 ] || fail "exit $status after SIG$signal, expected 0; stderr: $(cat "$dir/err")"
  cmp -s -n 44100 "$dir/tee.raw" "$dir/reference.raw" || fail "SIG$signal: the piece was not played"
  [ "$(tail -c 4096 "$dir/tee.raw" | tr -d '\0' | wc -c)" -eq 0 ] || fail "SIG$signal: the sound did not end in silence"
done

# stop_player: SIGTERM, then waits; sets STATUS and STOP_MS.
stop_player() {
  local start
  start=$(date +%s%N)
  kill -TERM "$player"
  wait "$player"
  STATUS=$?
  STOP_MS=$((($(date +%s%N) - start) / 1000000))
  player=
}

# --stop-after 3s: three seconds of the piece rounded up to a buffer (133120 frames), faded out
# over all of them (132300 frames), then silence, and the program ends by itself with 0, closing as
# after a stop signal.
rm -f "$dir"/tee.raw*
"$bin" --seed 5 --no-window --stop-after 3s >"$dir/out" 2>"$dir/err" &
player=$!
for _ in $(seq 300); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
kill -0 "$player" 2>/dev/null && { fail "still playing 30 s after --stop-after 3s"; kill -KILL "$player"; }
wait "$player"
status=$?
player=
echo "--stop-after 3s: $(cat "$dir/err")"
[ "$status" -eq 0 ] || fail "exit $status after --stop-after 3s, expected 0"
grep -q "stops after 3s" "$dir/err" || fail "--stop-after 3s: the start does not say when it stops"
"$bin" --seed 5 --render - --seconds 4 2>/dev/null | "$fade" sleep 132300 >"$dir/timed.raw"
timed=$(stat -c %s "$dir/timed.raw")
played=$(stat -c %s "$dir/tee.raw" 2>/dev/null || echo 0)
[ "$timed" -eq $((133120 * 4)) ] || fail "the timed stretch is $timed bytes"
if ! cmp -s -n "$timed" "$dir/tee.raw" "$dir/timed.raw"; then
  fail "--stop-after 3s: the first $timed bytes played are not the piece with the timer's fade" \
       "(they agree for $(first_difference "$dir/tee.raw" "$dir/timed.raw") bytes)"
else
  nonzero=$(tail -c +"$((timed + 1))" "$dir/tee.raw" | tr -d '\0' | wc -c)
  echo "--stop-after 3s: played $played bytes, $timed of them the timed piece"
  [ "$nonzero" -eq 0 ] || fail "--stop-after 3s: $nonzero non-zero bytes after the timer's end"
  [ $((played - timed)) -ge "$min_silent_bytes" ] ||
    fail "--stop-after 3s: only $((played - timed)) bytes of silence after the timer's end"
fi

# A stop signal before the timer's end stops at once, as without it: the piece (its fade would
# begin only after 59.5 minutes), then silence.
rm -f "$dir"/tee.raw*
"$bin" --seed 5 --no-window --stop-after 1h >"$dir/out" 2>"$dir/err" &
player=$!
sleep 2
stop_player
[ "$STATUS" -eq 0 ] || fail "exit $STATUS after SIGTERM with a timer set, expected 0"
[ "$STOP_MS" -lt "$max_stop_ms" ] || fail "SIGTERM with a timer set took $STOP_MS ms"
piece=$(first_difference "$dir/tee.raw" "$dir/reference.raw")
[ "$piece" -ge "$min_piece_bytes" ] || fail "SIGTERM with a timer set: only $piece bytes of the piece"
[ "$(tail -c +"$((piece + 1))" "$dir/tee.raw" | tr -d '\0' | wc -c)" -eq 0 ] ||
  fail "SIGTERM with a timer set: not silence after the piece"

# The server goes away after 3 s of the piece and is back on the same socket 2 s later: the piece
# goes on from where the lost device stopped taking it, and the program says so, once each.
lost_server_case() {
  rm -f "$dir"/tee.raw*
  start_recorder "$dir" "$dir/heard1.raw"
  "$bin" --seed 5 --no-window >"$dir/out" 2>"$dir/err" &
  player=$!
  sleep 3
  lose_server "$dir"
  sleep 2
  bring_back_server "$dir" || { fail "the server did not start again"; return; }
  for _ in $(seq 100); do grep -q "is back" "$dir/err" && break; sleep 0.05; done
  sleep 2
  stop_player
  sleep 0.3  # the silence after the piece reaches the recorder
  stop_recorder
  echo "stderr: $(cat "$dir/err")"
  [ "$STATUS" -eq 0 ] || fail "exit $STATUS after SIGTERM, expected 0"
  [ "$(grep -c "^veltikan: lost the sound device (.*); trying again$" "$dir/err")" -eq 1 ] ||
    fail "not one line about the loss"
  [ "$(grep -c "^veltikan: the sound device is back after [0-9]*\.[0-9] s$" "$dir/err")" -eq 1 ] ||
    fail "not one line about the return"
  grep -q "ALSA lib" "$dir/err" && fail "ALSA printed to the terminal itself"
  "$bin" --seed 5 --render - --seconds 20 >"$dir/reference.raw" 2>/dev/null
  check_resumed_play "$describe" "$dir" "$dir/reference.raw" "$min_piece_bytes"
}
lost_server_case

# The server goes away and never comes back: SIGTERM still ends the program at once, with 0.
gone_server_case() {
  "$bin" --seed 5 --no-window >"$dir/out" 2>"$dir/err" &
  player=$!
  sleep 2
  pulse_sandbox_stop
  sleep 2
  stop_player
  echo "stopped $STOP_MS ms after SIGTERM while the device was gone; stderr: $(cat "$dir/err")"
  [ "$STATUS" -eq 0 ] || fail "exit $STATUS after SIGTERM with the device gone, expected 0"
  [ "$STOP_MS" -lt "$max_stop_ms" ] || fail "SIGTERM took $STOP_MS ms with the device gone"
  grep -q "lost the sound device" "$dir/err" || fail "the loss was not said"
  grep -q "is back" "$dir/err" && fail "a return was said that did not happen"
}
gone_server_case

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
