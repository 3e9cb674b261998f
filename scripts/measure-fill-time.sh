#!/usr/bin/env bash
# Measures the device thread's render time per buffer while the piece plays in real time, through
# ALSA into a PulseAudio null sink of our own: once on a quiet machine, once with a shell loop
# keeping another core busy. Prints median, 99th percentile and worst render time per buffer
# (1024 frames, which play for 23.22 ms) and the underruns recovered.
#   scripts/measure-fill-time.sh [SECONDS] [SEED]     (defaults: 60 s, seed 5)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
seed=${2:-5}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target fill_time_measure >/dev/null
source testsupport/pulse-sandbox.sh
dir=$(mktemp -d /tmp/veltikan-measure-XXXXXX)
busy=
cleanup() {
  [ -n "$busy" ] && kill "$busy" 2>/dev/null
  pulse_sandbox_stop
  rm -rf "$dir"
}
trap cleanup EXIT
pulse_sandbox_start "$dir"

echo "== quiet machine (load: $(cut -d' ' -f1-3 /proc/loadavg))"
build/app/playback/fill_time_measure --seed "$seed" --seconds "$seconds"

bash -c 'while :; do :; done' &
busy=$!
echo "== another core busy with a shell loop (load: $(cut -d' ' -f1-3 /proc/loadavg))"
build/app/playback/fill_time_measure --seed "$seed" --seconds "$seconds"
