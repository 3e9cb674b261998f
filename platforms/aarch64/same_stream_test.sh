#!/usr/bin/env bash
# The first ten seconds of several pieces, rendered by the ARM build under QEMU, are the same
# bytes as this machine's `veltikan --render -` writes (seeds 0, 1 and -1 are pinned by
# PieceGolden, which runs under QEMU too).
# Usage: same_stream_test.sh NATIVE_VELTIKAN AARCH64_VELTIKAN_STREAM
set -euo pipefail
native=$1 arm=$2
frames=441000
failed=0
for seed in 42 2147483647 -2147483648; do
  expected=$("$native" --seed "$seed" --render - --seconds 10 --threads 1 2>/dev/null | sha256sum | cut -d' ' -f1)
  actual=$(qemu-aarch64 -L /usr/aarch64-linux-gnu "$arm" "$seed" "$frames" | sha256sum | cut -d' ' -f1)
  if [ "$expected" = "$actual" ]; then
    echo "seed $seed: $actual"
  else
    echo "seed $seed: ARM64 $actual, this machine $expected" >&2
    failed=1
  fi
done
# A bad number is refused with the program's message, as on this machine.
if message=$(qemu-aarch64 -L /usr/aarch64-linux-gnu "$arm" 12a 10 2>&1 >/dev/null); then
  echo "veltikan_stream accepted '12a'" >&2; failed=1
elif [ "$message" != "veltikan_stream: '12a' is not a valid integer value." ]; then
  echo "unexpected message: $message" >&2; failed=1
fi
exit $failed
