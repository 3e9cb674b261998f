#!/usr/bin/env bash
# Measures how long after a key press in the window a listener hears the sound react, and what
# the program costs while paused. A measurement, not a test: it prints figures and judges none.
#
#   scripts/measure-control-latency.sh [--program PATH] [--server pulseaudio|pipewire-alsa|pipewire-pulse]
#                                      [--presses N]
#   defaults: build/veltikan (built first), pulseaudio, 10
#
# The window plays --seed 42 under Xvfb into a sound server of its own (testsupport/sound-server.sh),
# whose sink is recorded: the recording is what is heard. N times over: Space (pause), Space
# (resume), Ctrl+R (another number), then Ctrl+N and 42 to have piece 42 playing again for the next
# round. Then a pause of 10 s, over which the processor time of the process's threads is read.
#
# Where a press falls in the recording: timed_key (testsupport/TimedKey.cpp) watches the
# recording grow on the monotonic clock around the press and ties the recording's frames to that
# clock by the earliest any of its chunks arrived; it says which frame was being heard when
# xdotool had sent the key. That frame is 'the key'. What answered it, from describe_stream's
# runs of the recording against the piece as rendered (--render, the same program):
#   pause   the fade-out's first frame that is no longer piece 42 at full level (its second: the
#           first is still at full level)
#   resume  the fade-in's first frame that is not silent
#   Ctrl+R  as for the pause
# Each latency is (that frame - the key) / 44.1 ms. Its error: the tie is as good as the quickest
# chunk delivery seen in the second around the press (the 1 ms polling, a little more on a loaded
# machine), and how far it moved across the press is printed; xdotool writes the key to the X
# server about a millisecond before it exits (seen with strace), so each latency is short by that
# much; and the sink decides when a frame counts as heard: PulseAudio's null sink hands its monitor
# what it renders up to its latency (10 ms here) ahead of its clock, PipeWire's graph a cycle of
# 1024 frames at a time. A real card adds its own delay on top; none of it is the program's.
# shellcheck source-path=SCRIPTDIR/..
# Not -e: the sourced set-up functions let a kill or wait of what has already ended fail.
set -uo pipefail
fail() { echo "$*" >&2; exit 1; }
usage() { sed -n '5,7s/^# \{0,1\}//p' "$0" >&2; exit 2; }
program='' server=pulseaudio presses=10
while [ $# -gt 0 ]; do
  case $1 in
    --program) program=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    --presses) presses=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ $presses =~ ^[1-9][0-9]*$ ]] || usage
# A program named relative to where the script was started from.
[ -z "$program" ] || program=$(realpath "$program") || exit 1
cd "$(dirname "$0")/.." || exit 1
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null || fail "cmake could not configure build/"
targets=(describe_stream timed_key)
[ -n "$program" ] || targets+=(veltikan)
cmake --build build -j2 --target "${targets[@]}" >/dev/null || fail "cannot build ${targets[*]}"
program=${program:-build/veltikan}
describe=build/testsupport/describe_stream
timed_key=build/testsupport/timed_key

source testsupport/desktop-env.sh      # start_xvfb
source testsupport/desktop-program.sh  # wait_for_window
source testsupport/sound-server.sh
dir=$(mktemp -d /tmp/veltikan-latency-XXXXXX)
PID=
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null
  sound_server_cleanup
  cleanup_desktop_env
  [ -n "${KEEP_MEASUREMENT_DIR:-}" ] || rm -rf "$dir"
}
trap cleanup EXIT

start_xvfb "$dir" || fail "no X server"
sound_server_start "$server" "$dir" || fail "the $server server did not start"
sound_server_record "$dir/heard.raw"
for _ in $(seq 100); do [ -s "$dir/heard.raw" ] && break; sleep 0.05; done
"$program" --seed 42 >"$dir/app.log" 2>&1 &
PID=$!
WINDOW=$(wait_for_window "$PID") || fail "no window: $(cat "$dir/app.log")"
xdotool windowfocus --sync "$WINDOW"
sleep 2

# press KIND KEY: presses KEY in the window and notes where it fell; then lets the answer come.
press() {
  local where
  where=$("$timed_key" "$dir/heard.raw" "$2") || fail "the press of $2 could not be placed in the recording"
  echo "$1 $where" >>"$dir/presses"
  sleep 0.2
}
# play_42: piece 42 from its start, through the number dialog, as a user types it.
play_42() {
  local dialog
  xdotool key ctrl+n
  dialog=$(wait_for_window "$PID" "$WINDOW") || fail "no number dialog: $(cat "$dir/app.log")"
  xdotool windowfocus --sync "$dialog"
  xdotool type 42
  xdotool key Return
  while viewable_windows "$PID" | grep -q -x "$dialog"; do sleep 0.05; done
  xdotool windowfocus --sync "$WINDOW"
  sleep 1
}
for round in $(seq "$presses"); do
  press pause space
  press resume space
  press ctrl+r ctrl+r
  if [ "$round" -lt "$presses" ]; then play_42; fi
done

# The processor time of all the process's threads over 10 s of pause, from 2 s after it (the
# fade-out long past; the device rests once it has been given a second of silence): the
# scheduler's count in nanoseconds, as the clock ticks of /proc/PID/stat are too coarse for it.
xdotool key space
sleep 2
run_ns() { cat /proc/"$PID"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d", ns }'; }
from=$(run_ns) since=$(date +%s%N)
sleep 10
to=$(run_ns) until=$(date +%s%N)
xdotool key space
# Its exit status is not what is measured here (SIGTERM may end a window without a handler).
kill -TERM "$PID"
wait "$PID" || true
PID=
sound_server_stop_recorder

"$program" --seed 42 --render - --seconds 60 >"$dir/piece.raw" 2>/dev/null || fail "the piece could not be rendered"
"$describe" "$dir/heard.raw" "$dir/piece.raw" >"$dir/runs" || fail "the recording could not be described"

# Each press's answer in ms: the runs first (kind at [reference] bytes), then the presses (kind
# key_frame press_us shift_us lag_us). The answer is the first fade heard around the key: a run
# that is neither the piece nor silence, at least half a fade long, after the piece (pause, Ctrl+R)
# or after silence (resume), ending no more than 100 ms before the key. It may start a little
# before the key as recorded: the sink hands its monitor what it renders ahead of its clock, so a
# fade heard within that lead shows as a negative latency. The piece may also repeat a few
# milliseconds just before the fade (a new run of it starting earlier in the piece): a sound
# server counts in what it holds what its sink has rendered already. A press with no such fade is
# left out and named.
awk 'FNR == NR { kind[NR] = $1; at[NR] = $2; size[NR] = $NF; runs = NR; next }
  {
    key = $2 * 4
    before = $1 == "resume" ? "silence" : "piece"
    for (r = 2; r <= runs; r++)
      if (at[r] + size[r] > key - 17640 && kind[r] == "other" && size[r] >= 2048 && kind[r - 1] == before) break
    if (r > runs) {
      printf("left out: %s at frame %d: no fade after %s around it\n", $1, $2, before) >"/dev/stderr"
      next
    }
    printf "%s %.1f %s %s %s\n", $1, (at[r] - key) / 4 / 44.1, $3, $4, $5
  }' "$dir/runs" "$dir/presses" >"$dir/latencies"

echo "$server, $program: key to the sound changing, as heard (load: $(cut -d' ' -f1-3 /proc/loadavg))"
for kind in pause resume ctrl+r; do
  awk -v kind="$kind" '$1 == kind { print $2 }' "$dir/latencies" >"$dir/$kind"
  sort -n "$dir/$kind" | awk -v kind="$kind" -v all="$(paste -sd " " "$dir/$kind")" '
    { value[NR] = $1 }
    END {
      median = NR % 2 ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2
      printf "  %-6s median %.1f ms, worst %.1f ms (%d presses: %s)\n", kind, median, value[NR], NR, all
    }'
done
awk '{ moved = $4 < 0 ? -$4 : $4; press = $3 > press ? $3 : press; shift = moved > shift ? moved : shift; lag = $5 > lag ? $5 : lag }
     END { printf "the tie of key to recording: xdotool took at most %.1f ms; the tie moved at most %.2f ms" \
                  " across a press; chunks landed a median of %.2f ms late at most\n", press / 1000, shift / 1000, lag / 1000 }' "$dir/latencies"
awk -v run=$((to - from)) -v ns=$((until - since)) 'BEGIN {
  printf "paused for %.1f s: %.1f ms of processor time, %.3f%% of one core\n", ns / 1e9, run / 1e6, run * 100 / ns }'
