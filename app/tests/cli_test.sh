#!/usr/bin/env bash
# The command line as a user runs it: exit statuses, messages, the stream it writes, the
# files it leaves (and does not leave) behind.
set -u
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect_status() {  # expected-status description command...
  local want=$1 what=$2; shift 2
  "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$what: exit $got, expected $want; stderr: $(cat "$dir/err")"
}

expect_status 0 "--help" "$bin" --help
grep -q -- "--render" "$dir/out" || fail "--help does not mention --render"
expect_status 0 "--version" "$bin" --version
grep -q "^veltikan [0-9]" "$dir/out" || fail "--version prints: $(cat "$dir/out")"

for bad in abc "12 " 2147483648 ""; do
  expect_status 2 "seed '$bad'" "$bin" --seed "$bad" --render - --seconds 1
  grep -qF "'$bad' is not a valid integer value." "$dir/err" || fail "seed '$bad': stderr is $(cat "$dir/err")"
  [ -s "$dir/out" ] && fail "seed '$bad' still wrote samples"
done
expect_status 2 "--seconds without --render" "$bin" --seed 1 --seconds 3
expect_status 2 "--render without --seed" "$bin" --render - --seconds 1
expect_status 2 "unknown file type" "$bin" --seed 1 --render "$dir/piece.mp3" --seconds 1
for bad in 0 -1 0.00001 nan 1e7; do
  expect_status 2 "--seconds $bad" "$bin" --seed 1 --render - --seconds "$bad"
  grep -qx "veltikan: --seconds must lie between 1/44100 and 1000000" "$dir/err" ||
    fail "--seconds $bad: stderr is $(cat "$dir/err")"
  [ -s "$dir/out" ] && fail "--seconds $bad still wrote samples"
done
expect_status 2 "unknown option" "$bin" --bogus
expect_status 2 "--threads 0" "$bin" --seed 1 --render - --seconds 1 --threads 0
expect_status 2 "--threads without --render" "$bin" --seed 1 --threads 2

# The stream: seed 0 against the independent implementation's checksum of its first ten seconds.
"$bin" --seed 0 --render - --seconds 10 >"$dir/seed0.raw" 2>"$dir/err"
status=$?
hash=$(sha256sum <"$dir/seed0.raw")
[ "$status" -eq 0 ] && [ "${hash%% *}" = 353747190dc88d94c5ce14cba290fccd10baebee90377d0413ea54e87c3ccfd0 ] ||
  fail "seed 0 stream differs: exit $status, $(stat -c %s "$dir/seed0.raw") bytes, sha256 ${hash%% *}, stderr: $(cat "$dir/err")"
# The thread count changes nothing in the stream.
cmp -s <("$bin" --seed 7 --render - --seconds 5 --threads 1) <("$bin" --seed 7 --render - --seconds 5 --threads 3) ||
  fail "--threads 1 and 3 differ"
# Hexadecimal and decimal spell the same seed; a negative seed after a space works.
cmp -s <("$bin" --seed '$10' --render - --seconds 1) <("$bin" --seed 16 --render - --seconds 1) ||
  fail "\$10 and 16 differ"
expect_status 0 "negative seed" "$bin" --seed -5 --render - --seconds 0.5
[ "$(stat -c %s "$dir/out")" -eq $((22050 * 4)) ] || fail "half a second is not 22050 frames"

# A WAV file holds exactly the raw stream after its header.
expect_status 0 "wav" "$bin" --seed 3 --render "$dir/piece.wav" --seconds 2
"$bin" --seed 3 --render - --seconds 2 >"$dir/raw"
cmp -s <(tail -c 352800 "$dir/piece.wav") "$dir/raw" || fail "wav samples differ from the raw stream"
head -c 4 "$dir/piece.wav" | grep -q RIFF || fail "not a RIFF file"
expect_status 0 "flac" "$bin" --seed 3 --render "$dir/piece.FLAC" --seconds 2
head -c 4 "$dir/piece.FLAC" | grep -q fLaC || fail "not a FLAC file"

# An unwritable place is named in the error and leaves nothing behind.
expect_status 1 "unwritable" "$bin" --seed 1 --render "$dir/missing/piece.wav" --seconds 1
grep -qF "$dir/missing/piece.wav" "$dir/err" || fail "unwritable: error does not name the file: $(cat "$dir/err")"

# Ctrl-C in the middle of a long render leaves no file, not even the temporary one.
mkdir "$dir/long"
echo "keep me" >"$dir/long/piece.flac"
"$bin" --seed 0 --render "$dir/long/piece.flac" 2>"$dir/err" &
pid=$!
sleep 1
kill -INT $pid
wait $pid
status=$?
[ $status -eq 130 ] || fail "interrupted render exits $status, expected 130"
[ "$(ls -A "$dir/long")" = "piece.flac" ] || fail "interrupted render left: $(ls -A "$dir/long")"
grep -q "keep me" "$dir/long/piece.flac" || fail "interrupted render touched the existing file"

# The desktop program without any display says so in one line instead of aborting.
expect_status 1 "no display" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin"
[ "$(wc -l <"$dir/err")" -eq 1 ] && grep -q "no display" "$dir/err" || fail "no display: $(cat "$dir/err")"
expect_status 1 "unreachable display" env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:98 "$bin"
[ "$(wc -l <"$dir/err")" -eq 1 ] && grep -q "cannot be reached" "$dir/err" || fail "unreachable display: $(cat "$dir/err")"

ls -A "$dir" | grep -q '\.part' && fail "temporary files left: $(ls -A "$dir")"
echo "$failures failed"
[ $failures -eq 0 ]
