#!/usr/bin/env bash
# Measures the processor time that playback costs: runs `veltikan --seed N --no-window` against the
# PulseAudio sandbox (a null sink paced in real time; no sound card needed) for a while, reads the
# process's user and system time from /proc/PID/stat just before SIGTERM, and prints them as a
# share of one core over the wall-clock time played: over the whole run, start-up included, and
# from the fifth second on, the cost of playing itself. A measurement, not a test: the figure
# depends on the machine and its load.
#
#   scripts/measure-playback-cpu.sh [SECONDS] [SEED]    # defaults: 60 s, seed 0
#   VELTIKAN_BIN=path/to/veltikan scripts/measure-playback-cpu.sh
#   PLAYBACK_TEE=1 scripts/measure-playback-cpu.sh      # through ALSA's file plugin, as the tests
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
seed=${2:-0}
bin=${VELTIKAN_BIN:-build/veltikan}
if [ -z "${VELTIKAN_BIN:-}" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j2 --target veltikan >/dev/null
fi

source testsupport/pulse-sandbox.sh
dir=$(mktemp -d /tmp/veltikan-playback-cpu-XXXXXX)
player=
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null && wait "$player" 2>/dev/null
  pulse_sandbox_stop
  rm -rf "$dir"
}
trap cleanup EXIT

pulse_sandbox_start "$dir"
if [ -z "${PLAYBACK_TEE:-}" ]; then
  # Straight into PulseAudio, as on a desktop: no copy of the stream into a file.
  cat >"$dir/plain.conf" <<CONF
pcm.!default { type pulse server "unix:$dir/pulse.sock" device "v" }
ctl.!default { type pulse server "unix:$dir/pulse.sock" }
CONF
  export ALSA_CONFIG_PATH="$dir/plain.conf"
fi

ticks=$(getconf CLK_TCK)
# To the nanosecond, the time the player's live threads have run (the first field of schedstat).
ran() { cat /proc/"$player"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
settle=5  # start-up (libraries, composing, the first buffers) is over well before this
[ "$seconds" -gt "$settle" ] || { echo "play longer than $settle s" >&2; exit 2; }
"$bin" --seed "$seed" --no-window >/dev/null 2>"$dir/err" &
player=$!
start=$(date +%s.%N)
sleep "$settle"
settled_ns=$(ran)
settled=$(date +%s.%N)
sleep $((seconds - settle))
# Fields 14 and 15 of /proc/PID/stat (after the parenthesised name): utime and stime in ticks.
read -r utime stime < <(sed 's/^.*) //' "/proc/$player/stat" | awk '{ print $12, $13 }')
ran_ns=$(ran)
end=$(date +%s.%N)
kill -TERM "$player"
status=0
wait "$player" || status=$?
player=
[ "$status" -eq 0 ] || { echo "veltikan exited with $status: $(cat "$dir/err")" >&2; exit 1; }
grep -h "underruns" "$dir/err" || true

awk -v u="$utime" -v s="$stime" -v hz="$ticks" -v ns="$ran_ns" -v t0="$start" -v t1="$end" \
    -v ns5="$settled_ns" -v t5="$settled" -v settle="$settle" 'BEGIN {
  wall = t1 - t0
  printf "played %.1f s: user %.2f s, system %.2f s, ran %.3f s: %.2f%% of one core\n", wall, u / hz, s / hz, ns / 1e9, 100 * ns / 1e9 / wall
  printf "after the first %d s: ran %.3f s in %.1f s: %.2f%% of one core\n", settle, (ns - ns5) / 1e9, t1 - t5, 100 * (ns - ns5) / 1e9 / (t1 - t5)
}'
