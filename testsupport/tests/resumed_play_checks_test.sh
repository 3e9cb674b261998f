#!/usr/bin/env bash
# The checks that the sound tests make of what was played across a lost sound server
# (testsupport/lost-sound-server.sh), on made-up recordings and tees of a made-up piece: each
# case is a stream built from stretches of the piece and silence, and whether the check must
# pass or fail it. A recorder that joins after the first bytes must not fail a correct program;
# a skip, a repeat or too much unheard must still fail.
set -u
describe=$1  # the describe_stream tool
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../test-common.sh"
source "$here/../lost-sound-server.sh"
dir=$(mktemp -d /tmp/veltikan-resumed-checks-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# The piece: noise with no zero frame in it (silence is zero frames).
head -c 800000 /dev/urandom | tr '\0' '\1' >"$dir/piece.raw"

# build FILE STRETCH...: FILE made of stretches "piece FROM TO" (bytes of the piece),
# "silence BYTES" and "noise BYTES" (neither), one argument each.
build() {
  local file=$1 stretch IFS=' '
  shift
  : >"$file"
  for stretch in "$@"; do
    set -- $stretch
    case $1 in
      piece) tail -c +$(($2 + 1)) "$dir/piece.raw" | head -c $(($3 - $2)) >>"$file" ;;
      silence) head -c "$2" /dev/zero >>"$file" ;;
      noise) head -c "$2" /dev/urandom | tr '\0' '\1' >>"$file" ;;
    esac
  done
}

# verdict COMMAND...: "pass" when the check found nothing to fail, else "fail".
verdict() {
  local found
  found=$(failures=0; "$@" >"$dir/check.out" 2>&1; echo "$failures")
  [ "$found" -eq 0 ] && echo pass || echo fail
}

# expect WANT NAME COMMAND...: the check's verdict must be WANT.
expect() {
  local want=$1 name=$2 got
  shift 2
  got=$(verdict "$@")
  if [ "$got" = "$want" ]; then
    echo "ok: $name ($got$([ "$got" = pass ] || grep -m1 '^FAIL' "$dir/check.out" | sed 's/^FAIL//'))"
  else
    fail "$name: the check said $got, expected $want; it printed: $(tr '\n' ' ' <"$dir/check.out")"
  fi
}

# What the first server played; the first PCM took 200000 bytes.
first_case() {
  local want=$1 name=$2
  shift 2
  build "$dir/heard1.raw" "$@"
  expect "$want" "first server: $name" check_heard_first "$describe" "$dir/heard1.raw" "$dir/piece.raw" 200000
}
first_case pass "silence, then the piece from its start" "silence 8820" "piece 0 180000"
first_case pass "the recorder joined 8820 bytes in (no silence)" "piece 8820 180000"
first_case pass "the recorder joined late, an underrun later" "piece 8820 100000" "silence 4096" "piece 100000 180000"
first_case fail "silence, then the piece from byte 8820" "silence 8820" "piece 8820 180000"
first_case fail "joined late, then a skip" "piece 8820 100000" "piece 120000 180000"
first_case fail "joined late, then a repeat" "piece 8820 100000" "piece 90000 180000"
first_case fail "a skip after an underrun" "silence 100" "piece 0 100000" "silence 4096" "piece 104096 180000"
first_case fail "more than 400 ms short of what the PCM took" "silence 100" "piece 0 100000"
first_case fail "further than the PCM took" "silence 100" "piece 0 210000"
first_case fail "nothing of the piece" "silence 200000"

# What the server that came back played: the new PCM began at byte 200000; the first server's
# piece ended at 180000.
second_case() {
  local want=$1 name=$2 drops=$3
  shift 3
  build "$dir/heard2.raw" "$@"
  expect "$want" "second server: $name" env_drops "$drops" \
    check_heard_second "$describe" "$dir/heard2.raw" "$dir/piece.raw" 200000 180000
}
env_drops() { local RECORDING_MAY_DROP=$1; shift; "$@"; }
second_case pass "silence, then the piece where the new PCM began" 0 "silence 20000" "piece 200000 400000"
second_case fail "silence, then the piece further on" 0 "silence 20000" "piece 204000 400000"
second_case fail "silence, then the piece again" 0 "silence 20000" "piece 150000 400000"
second_case pass "joined after the sound came" 0 "piece 210000 400000"
second_case pass "joined after the sound came, a quantum of silence first" 0 "silence 4096" "piece 210000 400000"
second_case fail "a quantum of silence, then the piece again" 0 "silence 4096" "piece 150000 400000"
second_case fail "more than a quantum of silence, then the piece further on" 0 "silence 8192" "piece 204000 400000"
second_case fail "joined after the sound came, then a repeat" 0 "piece 210000 300000" "piece 250000 400000"
second_case fail "sound more than 1 s after the recorder" 0 "silence 180000" "piece 200000 400000"
second_case fail "a skip, where the recording drops nothing" 0 "silence 20000" "piece 200000 300000" "piece 301024 400000"
second_case fail "a skip after an underrun, where the recording drops nothing" 0 "silence 20000" "piece 200000 300000" "silence 1024" "piece 303072 400000"
second_case fail "a few other bytes, where the recording drops nothing" 0 "silence 20000" "piece 200000 300000" "silence 1024" "piece 301024 301536" "piece 302048 400000"
second_case pass "a dropped cycle, where the recording drops" 1 "silence 20000" "piece 200000 300000" "piece 301024 400000"
second_case pass "a partly dropped cycle, where the recording drops" 1 "silence 20000" "piece 200000 300000" "piece 301024 301536" "piece 302048 400000"
second_case fail "a repeat, where the recording drops" 1 "silence 20000" "piece 200000 300000" "piece 290000 400000"
second_case fail "a repeat after an underrun, where the recording drops" 1 "silence 20000" "piece 200000 300000" "silence 1024" "piece 290000 400000"
second_case fail "drops that leave more than 400 ms unheard" 1 "silence 20000" "piece 200000 300000" "silence 1024" "piece 360000 400000"
second_case pass "a few bytes of something else, where the recording drops" 1 "silence 20000" "piece 200000 300000" "noise 1024" "piece 302000 400000"
second_case fail "something else, more than a cycle" 1 "silence 20000" "piece 200000 300000" "noise 8000" "piece 308000 400000"

# What ALSA accepted: DIR/tee.raw from the first open, DIR/tee.raw.0001 from the reopen.
tee_case() {
  local want=$1 name=$2 ends_in_silence=$3 first=$4 second=$5
  rm -f "$dir"/tee.raw*
  local IFS=$'\n'  # one stretch a line
  build "$dir/tee.raw" $first
  [ -z "$second" ] || build "$dir/tee.raw.0001" $second
  unset IFS
  expect "$want" "tee: $name" check_tee_resumed "$describe" "$dir" "$dir/piece.raw" 100000 "$ends_in_silence"
}
p() { echo "piece $1 $2"; }
tee_case pass "the piece throughout, then silence" 1 "$(p 0 200000)" "$(p 200000 400000)
silence 70000"
tee_case pass "a skip at the reopen" 1 "$(p 0 200000)" "$(p 240000 400000)
silence 70000"
tee_case fail "a skip at the reopen of more than the device held" 1 "$(p 0 200000)" "$(p 260000 400000)
silence 70000"
tee_case fail "a skip after the reopen" 1 "$(p 0 200000)" "$(p 200000 300000)
$(p 304000 400000)
silence 70000"
tee_case fail "a repeat at the reopen" 1 "$(p 0 200000)" "$(p 190000 400000)
silence 70000"
tee_case fail "not the piece from its start" 1 "$(p 4000 200000)" "$(p 200000 400000)
silence 70000"
tee_case fail "no silence at the end" 1 "$(p 0 200000)" "$(p 200000 400000)"
tee_case pass "no silence at the end, ended while frozen" 0 "$(p 0 200000)" "$(p 200000 400000)"
tee_case fail "the piece after the silence" 0 "$(p 0 200000)" "$(p 200000 400000)
silence 70000
$(p 400000 500000)"
tee_case fail "too little after the reopen" 1 "$(p 0 200000)" "$(p 200000 250000)
silence 70000"
tee_case fail "no reopen" 1 "$(p 0 200000)" ""

finish
