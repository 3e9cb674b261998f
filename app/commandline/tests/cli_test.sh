#!/usr/bin/env bash
# The command line as a user runs it: exit statuses, messages, the stream it writes, the
# files it leaves (and does not leave) behind.
set -u
bin=$1
dir=$(mktemp -d)
render=
trap '[ -n "$render" ] && kill -KILL $render 2>/dev/null; rm -rf "$dir" /dev/shm/veltikan-cli-$$' EXIT
source "$(dirname "$0")/../../../testsupport/test-common.sh"  # fail, finish

expect_status() {  # expected-status description command...
  local want=$1 what=$2; shift 2
  "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$what: exit $got, expected $want; stderr: $(cat "$dir/err")"
}

expect_status 0 "--help" "$bin" --help
grep -q -- "--render" "$dir/out" || fail "--help does not mention --render"
grep -q -- "--stop-after DURATION" "$dir/out" || fail "--help does not mention --stop-after"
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

# --stop-after takes a length of time from a second to a day, and refuses anything else in one
# line, for the window and without one alike. Without a display the window would end with 1, and
# without a card --no-window would, so a value let through shows as that status.
echo 'pcm.!default { type hw card 31 device 0 }' >"$dir/nocard.conf"
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
no_card=(env "ALSA_CONFIG_PATH=$dir/nocard.conf")
not_one="is not a duration such as 90s, 30m or 1h30m"
while IFS='|' read -r bad reason; do
  for way in window no-window; do
    if [ "$way" = window ]; then
      expect_status 2 "--stop-after '$bad' ($way)" "${no_display[@]}" "$bin" --seed 1 --stop-after "$bad"
    else
      expect_status 2 "--stop-after '$bad' ($way)" "${no_card[@]}" "$bin" --seed 1 --no-window --stop-after "$bad"
    fi
    [ "$(cat "$dir/err")" = "veltikan: --stop-after '$bad' $reason" ] ||
      fail "--stop-after '$bad' ($way): stderr is $(cat "$dir/err")"
  done
done <<CASES
5x|$not_one
|$not_one
m|$not_one
1h30|$not_one
0|must be more than zero
-5m|must be more than zero
25h|is more than a day (24h)
86401|is more than a day (24h)
CASES
for good in 24h 1h30m 90s 90; do
  expect_status 1 "--stop-after $good is a duration (then no display)" "${no_display[@]}" "$bin" --seed 1 --stop-after "$good"
done
expect_status 2 "--stop-after with --render" "$bin" --seed 1 --render - --seconds 1 --stop-after 5m
grep -q -- "--stop-after excludes --render" "$dir/err" || fail "--stop-after with --render: stderr is $(cat "$dir/err")"
[ -s "$dir/out" ] && fail "--stop-after with --render still wrote samples"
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

# Each file names its piece and says how to make it again: the command in its comment, run with a
# name in place of FILE, writes the very same bytes.
make_again() {  # FILE COMMAND
  local words extension=${1##*.}
  local again="$dir/again.${extension,,}"  # the command names the format in lower case
  read -ra words <<<"${2/FILE/$dir/again}"
  [ "${words[0]:-}" = veltikan ] || { fail "no command in the tags of $1: '$2'"; return; }
  "$bin" "${words[@]:1}" 2>/dev/null
  cmp -s "$again" "$1" || fail "'$2' does not make $1 again"
  rm -f "$again"
}
tags=$(metaflac --export-tags-to=- "$dir/done/piece.FLAC")
grep -qx 'title=Пьеса 3' <<<"$tags" && grep -qx 'artist=Вельтикан' <<<"$tags" || fail "flac tags: $tags"
make_again "$dir/done/piece.FLAC" "$(sed -n 's/^comment=\(.*\) (veltikan [0-9.]*)$/\1/p' <<<"$tags")"
# Its front cover is the piece's picture, the very PNG --picture writes.
"$bin" --seed 3 --picture "$dir/cover.png" || fail "--picture for the cover"
cmp -s <(metaflac --export-picture-to=- "$dir/done/piece.FLAC") "$dir/cover.png" || fail "the front cover is not the picture"
metaflac --list --block-type=PICTURE "$dir/done/piece.FLAC" | grep -q "type: 3 (Cover (front))" || fail "no front cover"
rm -f "$dir/cover.png"
make_again "$dir/done/piece.wav" "$(grep -ao 'veltikan --seed [^(]*--render FILE.wav[^(]*' "$dir/done/piece.wav" | sed 's/ *$//')"
# Rendering over an existing file replaces it.
expect_status 0 "wav over wav" "$bin" --seed 4 --render "$dir/done/piece.wav" --seconds 2
cmp -s <(tail -c 352800 "$dir/done/piece.wav") <("$bin" --seed 4 --render - --seconds 2) ||
  fail "a render over an existing file did not replace it"
[ "$(ls -A "$dir/done")" = "$(printf 'piece.FLAC\npiece.wav')" ] || fail "renders left: $(ls -A "$dir/done")"

# An unwritable place is named in the error and leaves nothing behind.
expect_status 1 "unwritable" "$bin" --seed 1 --render "$dir/missing/piece.wav" --seconds 1
grep -qF "$dir/missing/piece.wav" "$dir/err" || fail "unwritable: error does not name the file: $(cat "$dir/err")"

# --picture: the piece's picture as a PNG file, written as a render's file is: whole, replacing
# what had the name, nothing beside it. The same number draws the same bytes; another number
# another picture.
mkdir "$dir/pictures"
png_signature=$(printf '\x89PNG\r\n\x1a\n' | od -An -tx1)
is_png() { [ "$(head -c 8 "$1" | od -An -tx1)" = "$png_signature" ]; }
expect_status 0 "picture" "$bin" --seed 42 --picture "$dir/pictures/piece.png"
is_png "$dir/pictures/piece.png" || fail "--picture did not write a PNG file"
[ -s "$dir/err" ] && fail "--picture said: $(cat "$dir/err")"
expect_status 0 "picture, upper-case name" "$bin" --seed '$2A' --picture "$dir/pictures/again.PNG"
cmp -s "$dir/pictures/piece.png" "$dir/pictures/again.PNG" || fail "42 and \$2A drew different files"
echo "keep me" >"$dir/pictures/other.png"
expect_status 0 "picture over a file" "$bin" --seed 7 --picture "$dir/pictures/other.png"
is_png "$dir/pictures/other.png" || fail "--picture did not replace the file that had its name"
cmp -s "$dir/pictures/other.png" "$dir/pictures/piece.png" && fail "7 and 42 drew the same picture"
[ "$(ls -A "$dir/pictures")" = "$(printf 'again.PNG\nother.png\npiece.png')" ] ||
  fail "pictures left: $(ls -A "$dir/pictures")"

# Bad input says so, first thing, with status 2 (the option parser adds a hint on a second line),
# and writes nothing.
while IFS='|' read -r what message args; do
  read -ra words <<<"$args"
  expect_status 2 "$what" "$bin" "${words[@]}"
  [ "$(head -n 1 "$dir/err")" = "$message" ] || fail "$what: stderr is $(cat "$dir/err")"
  [[ $message != veltikan:* ]] || [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$what: stderr is $(cat "$dir/err")"
done <<EOF_CASES
--picture without --seed|veltikan: --picture needs --seed N|--picture $dir/pictures/new.png
not a .png name|veltikan: '$dir/pictures/new.jpg' does not end in .png: the picture is written as PNG|--seed 1 --picture $dir/pictures/new.jpg
--picture with --render|--render excludes --picture|--seed 1 --picture $dir/pictures/new.png --render -
--picture with --no-window|--no-window excludes --picture|--seed 1 --picture $dir/pictures/new.png --no-window
--picture with --seconds|--seconds requires --render|--seed 1 --picture $dir/pictures/new.png --seconds 3
a bad number|veltikan: 'x' is not a valid integer value.|--seed x --picture $dir/pictures/new.png
EOF_CASES
[ "$(ls -A "$dir/pictures")" = "$(printf 'again.PNG\nother.png\npiece.png')" ] ||
  fail "bad input left: $(ls -A "$dir/pictures")"

# A place that cannot take the file is a failure: one line with the system's reason, status 1.
mkdir "$dir/pictures/folder.png"
for case in "missing/piece.png:No such file or directory" "folder.png:it is a folder"; do
  path=$dir/pictures/${case%%:*}
  expect_status 1 "picture to $path" "$bin" --seed 1 --picture "$path"
  [ "$(cat "$dir/err")" = "veltikan: cannot write '$path': ${case#*:}" ] || fail "picture to $path: stderr is $(cat "$dir/err")"
done

# Stopped at any moment, it writes the whole file or nothing: each stop signal, sent after a
# while short or long enough to let it finish, leaves either the whole picture and status 0, or
# nothing and 128 + the signal.
for case in INT:130:0 TERM:143:0.02 INT:130:0.05 QUIT:131:0.1 HUP:129:0.2 TERM:143:1; do
  IFS=: read -r signal want delay <<<"$case"
  folder=$dir/pictures-$signal-$delay
  mkdir "$folder"
  "$bin" --seed 7 --picture "$folder/piece.png" 2>"$dir/err" &
  pid=$!
  sleep "$delay"
  kill -"$signal" $pid 2>/dev/null
  wait $pid
  status=$?
  if [ $status -eq 0 ]; then
    [ "$(ls -A "$folder")" = piece.png ] && cmp -s "$folder/piece.png" "$dir/pictures/other.png" ||
      fail "SIG$signal after $delay s: status 0 and $(ls -A "$folder")"
  else
    [ $status -eq "$want" ] || fail "SIG$signal after $delay s: exit $status, expected 0 or $want"
    [ -z "$(ls -A "$folder")" ] || fail "SIG$signal after $delay s left $(ls -A "$folder")"
  fi
done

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
