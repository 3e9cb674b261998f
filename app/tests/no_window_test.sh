#!/usr/bin/env bash
# --no-window as a user runs it, against a real ALSA client path: PulseAudio with a null sink
# (paced in real time) behind ALSA's file plugin, which keeps every byte the program played.
# The program plays for about three seconds and is stopped with SIGTERM; what it played must be
# exactly the beginning of --render - for the same seed, followed by nothing but silence (the
# buffers refilled after the render hook was cleared) for at least 300 ms, and it must exit with
# status 0.
set -u
bin=$1
min_piece_bytes=${2:-176400}  # how much of the piece must have been played at least
# After the render hook is cleared, stopping waits half a second before the sound stops: what the
# device gets then is the rest of the piece (at most the four buffers of 1024 frames, 93 ms),
# then silence (zero bytes). ALSA takes it 100 ms at a time as room appears, so four to six such
# writes fall into the wait (seen: all three), and at least 400 - 93 = 307 ms of it is silence.
min_silent_bytes=$((300 * 44100 / 1000 * 4))
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/pulse-sandbox.sh"
dir=$(mktemp -d /tmp/veltikan-no-window-XXXXXX)
player=
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null && wait "$player" 2>/dev/null
  pulse_sandbox_stop
  rm -rf "$dir"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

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
# The first byte that differs from the reference; everything before it is the piece.
first_difference=$(cmp "$dir/tee.raw" "$dir/reference.raw" 2>/dev/null | sed -n 's/.* byte \([0-9]*\),.*/\1/p')
if [ -z "$first_difference" ]; then
  fail "the played stream ($played bytes) has no silence after the piece"
else
  piece=$((first_difference - 1))
  silence=$((played - piece))
  nonzero=$(tail -c "$silence" "$dir/tee.raw" | tr -d '\0' | wc -c)
  echo "played $played bytes: $piece of the piece, then $silence of silence"
  [ "$nonzero" -eq 0 ] || fail "$nonzero non-zero bytes after the piece"
  [ "$piece" -ge "$min_piece_bytes" ] || fail "less than $min_piece_bytes bytes of the piece were played"
  [ "$silence" -ge "$min_silent_bytes" ] ||
    fail "only $silence bytes of silence after the piece, expected $min_silent_bytes or more"
  [ $((played % 4)) -eq 0 ] || fail "$played bytes is not a whole number of frames"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
