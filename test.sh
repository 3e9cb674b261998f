#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build first, then the same tests under
# AddressSanitizer+UBSan and under ThreadSanitizer. ./test.sh --quick runs the first only.
# The optimised build also builds the core for ARM64 and WebAssembly and tests them against
# itself (VELTIKAN_OTHER_PLATFORMS).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh platforms

run_suite() {  # build-dir cmake-args...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
}

run_suite build -DCMAKE_BUILD_TYPE=Release -DVELTIKAN_OTHER_PLATFORMS=ON
if [ "${1:-}" != "--quick" ]; then
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTIKAN_SANITIZE=address -DVELTIKAN_BUILD_BENCHMARKS=OFF
  run_suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DVELTIKAN_SANITIZE=thread -DVELTIKAN_BUILD_BENCHMARKS=OFF
fi
