#!/usr/bin/env bash
# Times the WebAssembly core (the web player's) under Node: the first minute of seed 0, three
# times, as multiples of real time. The goal for the web player is 20x; the page itself shows its
# speed in the browser after every WAV it renders. Builds the optimised tree with the other
# platforms first (needs `scripts/install-deps.sh platforms`).
#
#   scripts/bench-web-core.sh [SECONDS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELTIKAN_OTHER_PLATFORMS=ON >/dev/null
cmake --build build -j2 --target web_site >/dev/null
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), node $(node --version)"
node web/tests/bench_core.mjs build/web-site/veltikan-core.wasm "${1:-60}" "${2:-3}"
