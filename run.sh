#!/usr/bin/env bash
# Builds the program (optimised) and runs it; arguments go to the program, e.g. ./run.sh --seed 7
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELTIKAN_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target veltikan
exec build/veltikan "$@"
