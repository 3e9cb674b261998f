#!/usr/bin/env bash
# Times a render of one whole cycle of the piece (seed 0, 60,194,816 frames) to a discarded pipe
# at 1 and at 2 threads, and prints elapsed time, peak memory and the multiple of real time
# (frames / 44100 / seconds). Builds the optimised program first.
#
#   scripts/bench-render.sh            # 1 and 2 threads
#   scripts/bench-render.sh 1 2 3      # any thread counts
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target veltikan >/dev/null

frames=60194816
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) processors"
echo "instruction sets: $(grep -m1 '^flags' /proc/cpuinfo | grep -o -w 'sse2\|avx2\|fma\|avx512f' | sort -u | tr '\n' ' ')"
for threads in "${counts[@]}"; do
  /usr/bin/time -v -o "$log" build/veltikan --seed 0 --render - --threads "$threads" >/dev/null 2>/dev/null
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
  peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  cpu=$(sed -n 's/.*Percent of CPU this job got: //p' "$log")
  seconds=$(echo "$elapsed" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  awk -v t="$threads" -v s="$seconds" -v kb="$peak_kb" -v cpu="$cpu" -v f="$frames" 'BEGIN {
    printf "threads %d: %.2f s elapsed, CPU %s, peak memory %.1f MB, %.1fx real time\n", t, s, cpu, kb / 1024, f / 44100 / s
  }'
done
