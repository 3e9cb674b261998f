#!/usr/bin/env bash
# The command line as a user runs it: exit statuses, messages, the stream it writes, the
# files it leaves (and does not leave) behind.
set -u
bin=$1
dir=$(mktemp -d)
render=
trap '[ -n "$render" ] && kill -KILL $render 2>/dev/null; rm -rf "$dir" /dev/shm/veltikan-cli-$$' EXIT
source "$(dirname "$0")/../../testsupport/test-common.sh"  # fail, finish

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

# A WAV or FLAC file holds exactly the raw stream (the FLAC read back by the reference decoder),
# and nothing else appears beside it.
mkdir "$dir/done"
"$bin" --seed 3 --render - --seconds 2 >"$dir/raw"
expect_status 0 "wav" "$bin" --seed 3 --render "$dir/done/piece.wav" --seconds 2
head -c 4 "$dir/done/piece.wav" | grep -q RIFF || fail "not a RIFF file"
cmp -s <(tail -c 352800 "$dir/done/piece.wav") "$dir/raw" || fail "wav samples differ from the raw stream"
expect_status 0 "flac" "$bin" --seed 3 --render "$dir/done/piece.FLAC" --seconds 2
head -c 4 "$dir/done/piece.FLAC" | grep -q fLaC || fail "not a FLAC file"
flac --decode --silent --force-raw-format --endian=little --sign=signed -o "$dir/flac.raw" "$dir/done/piece.FLAC" ||
  fail "flac cannot decode the render"
cmp -s "$dir/flac.raw" "$dir/raw" || fail "flac samples differ from the raw stream"
# Rendering over an existing file replaces it.
expect_status 0 "wav over wav" "$bin" --seed 4 --render "$dir/done/piece.wav" --seconds 2
cmp -s <(tail -c 352800 "$dir/done/piece.wav") <("$bin" --seed 4 --render - --seconds 2) ||
  fail "a render over an existing file did not replace it"
[ "$(ls -A "$dir/done")" = "$(printf 'piece.FLAC\npiece.wav')" ] || fail "renders left: $(ls -A "$dir/done")"

# An unwritable place is named in the error and leaves nothing behind.
expect_status 1 "unwritable" "$bin" --seed 1 --render "$dir/missing/piece.wav" --seconds 1
grep -qF "$dir/missing/piece.wav" "$dir/err" || fail "unwritable: error does not name the file: $(cat "$dir/err")"

# Everything a render leaves in its folder, hidden names included; an entry replaced under the
# same name shows as a new inode.
listing() { ls -Ali --time-style=full-iso "$1" | tail -n +2; }

# Starts a whole-cycle render to $1 in the background (pid in $render; standard error to $2, else
# $dir/err), then waits until it has written 100 kB to a file in that folder, named or not, as its
# descriptors in /proc show. With ignore_hup=1 it starts with SIGHUP ignored, as nohup does.
start_render() {
  local target=$1 stderr=${2:-$dir/err} fd tries=0
  if [ "${ignore_hup:-0}" = 1 ]; then
    (trap '' HUP; exec "$bin" --seed 0 --threads 1 --render "$target" 2>"$stderr") &
  else
    "$bin" --seed 0 --threads 1 --render "$target" 2>"$stderr" &
  fi
  render=$!
  while [ $tries -lt 300 ]; do
    for fd in /proc/$render/fd/*; do
      case $(readlink "$fd" 2>/dev/null) in
        "$(dirname "$target")"/*) [ "$(stat -L -c %s "$fd" 2>/dev/null || echo 0)" -ge 100000 ] && return 0 ;;
      esac
    done
    sleep 0.1
    tries=$((tries + 1))
  done
  fail "render to $target wrote nothing within 30 s: $(cat "$dir/err")"
}

# Sends signal $1 to the render and waits for it to end; its exit status is then in $status.
stop_render() {
  kill -"$1" $render
  wait $render 2>/dev/null  # the shell's own "Killed" report is not wanted
  status=$?
  render=
}

# A stop signal in the middle of a render: 128 + its number, one line naming the file, and the
# folder exactly as it was: the existing file untouched, no new entry, not even a hidden one.
for case in INT:130:keep TERM:143:new HUP:129:keep QUIT:131:new; do
  IFS=: read -r signal want existing <<<"$case"
  folder=$(realpath "$dir")/$signal
  mkdir "$folder"
  [ "$existing" = keep ] && echo "keep me" >"$folder/piece.flac"
  before=$(listing "$folder")
  start_render "$folder/piece.flac"
  stop_render "$signal"
  [ $status -eq "$want" ] || fail "SIG$signal: exit $status, expected $want"
  [ "$(grep -v '^$' "$dir/err")" = "veltikan: interrupted; '$folder/piece.flac' was not written" ] ||
    fail "SIG$signal: stderr is $(cat "$dir/err")"
  [ "$(listing "$folder")" = "$before" ] || fail "SIG$signal changed the folder to: $(ls -A "$folder")"
done

# SIGHUP when standard error is a pipe whose reader has gone (the terminal closed under a
# "2>&1 | tee"): the message is lost, the status is still SIGHUP's.
folder=$(realpath "$dir")/hup-pipe
mkdir "$folder"
exec {gone}> >(exit 0)
start_render "$folder/piece.wav" /dev/fd/$gone
exec {gone}>&-
stop_render HUP
[ $status -eq 129 ] || fail "SIGHUP with a broken stderr: exit $status, expected 129"
[ -z "$(ls -A "$folder")" ] || fail "SIGHUP with a broken stderr left: $(ls -A "$folder")"

# Started under nohup (SIGHUP ignored), a render outlives its terminal; SIGTERM still ends it.
folder=$(realpath "$dir")/nohup
mkdir "$folder"
ignore_hup=1 start_render "$folder/piece.wav"
kill -HUP $render
sleep 0.5
kill -0 $render 2>/dev/null || fail "SIGHUP ended a render started under nohup"
stop_render TERM
[ $status -eq 143 ] || fail "nohup render after SIGTERM: exit $status, expected 143"

# kill -9 cannot be caught, yet leaves nothing behind where the filesystem writes files unnamed:
# ext4 (the usual temporary folder) and tmpfs (/dev/shm).
for folder in "$(realpath "$dir")/kill9" /dev/shm/veltikan-cli-$$; do
  mkdir "$folder" || continue
  case $(stat -f -c %T "$folder") in
    ext2/ext3 | tmpfs | xfs | btrfs)
      before=$(listing "$folder")
      start_render "$folder/piece.flac"
      stop_render KILL
      [ "$(listing "$folder")" = "$before" ] ||
        fail "kill -9 on $(stat -f -c %T "$folder") left: $(ls -A "$folder")" ;;
    *) echo "note: kill -9 not tried on $(stat -f -c %T "$folder"), which may lack O_TMPFILE" ;;
  esac
  rm -rf "$folder"
done

# The desktop program without any display says so in one line instead of aborting.
expect_status 1 "no display" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin"
[ "$(wc -l <"$dir/err")" -eq 1 ] && grep -q "no display" "$dir/err" || fail "no display: $(cat "$dir/err")"
expect_status 1 "unreachable display" env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:98 "$bin"
[ "$(wc -l <"$dir/err")" -eq 1 ] && grep -q "cannot be reached" "$dir/err" || fail "unreachable display: $(cat "$dir/err")"

ls -A "$dir" | grep -q '\.part' && fail "temporary files left: $(ls -A "$dir")"
echo "$failures failed"
[ $failures -eq 0 ]
