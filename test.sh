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
  # Ninja where the tree is new (a tree keeps the generator it was made with): it compiles each
  # file as soon as a core is free, where make first waits for the libraries a program links.
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" || rerun_sanitizer_crashes "$dir"
}

# GCC 12's ThreadSanitizer sometimes aborts on a check of its own while it describes a race it
# would then have suppressed (one inside Qt's D-Bus thread, say). Tests that failed that way, and
# only those, run once more; any other failure, or a second one, fails the suite.
rerun_sanitizer_crashes() {  # build-dir
  local dir=$1 log=$1/Testing/Temporary/LastTest.log failed=$1/Testing/Temporary/LastTestsFailed.log
  local name
  [ -f "$failed" ] || return 1
  while IFS=: read -r _ name; do
    # The test's own part of the log: from its command line to the end of its output.
    awk -v t="$name" '$0 ~ "^[0-9]+/[0-9]+ Test: " && $3 == t {on=1; next}
                      on && /^[0-9]+\/[0-9]+ Test: / {exit} on' "$log" |
      grep -q "ThreadSanitizer: CHECK failed" || return 1
  done <"$failed"
  echo "ThreadSanitizer itself crashed in: $(cut -d: -f2 "$failed" | tr '\n' ' '); running them again" >&2
  ctest --test-dir "$dir" --output-on-failure --rerun-failed
}

if [ "$optimised" = 1 ]; then
  run_suite build -DCMAKE_BUILD_TYPE=Release -DVELTIKAN_OTHER_PLATFORMS=ON
fi
if [ "$sanitizers" = 1 ]; then
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTIKAN_SANITIZE=address -DVELTIKAN_BUILD_BENCHMARKS=OFF
  run_suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DVELTIKAN_SANITIZE=thread -DVELTIKAN_BUILD_BENCHMARKS=OFF
fi
