#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build first, then the same tests under
# AddressSanitizer+UBSan and under ThreadSanitizer. ./test.sh --quick runs the first only,
# ./test.sh --sanitizers the other two only.
# The optimised build also builds the core for ARM64 and WebAssembly and tests them against
# itself (VELTIKAN_OTHER_PLATFORMS).
set -euo pipefail
cd "$(dirname "$0")"
case "${1:-}" in
  "") optimised=1 sanitizers=1 ;;
  --quick) optimised=1 sanitizers=0 ;;
  --sanitizers) optimised=0 sanitizers=1 ;;
  *) echo "usage: $0 [--quick | --sanitizers]" >&2; exit 2 ;;
esac
if [ "$optimised" = 1 ]; then scripts/install-deps.sh platforms; else scripts/install-deps.sh; fi

run_suite() {  # build-dir cmake-args...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
}

if [ "$optimised" = 1 ]; then
  run_suite build -DCMAKE_BUILD_TYPE=Release -DVELTIKAN_OTHER_PLATFORMS=ON
fi
if [ "$sanitizers" = 1 ]; then
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTIKAN_SANITIZE=address -DVELTIKAN_BUILD_BENCHMARKS=OFF
  run_suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DVELTIKAN_SANITIZE=thread -DVELTIKAN_BUILD_BENCHMARKS=OFF
fi
