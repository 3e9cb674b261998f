#!/usr/bin/env bash
# The picture is drawn with integers only, so that every machine draws the same pixels: none of
# the library's own sources (its tests and benchmarks compare with floating point, and may) names
# a floating-point type, the C library's maths, or a floating-point literal, outside comments.
# Usage: integer_only_test.sh PICTURE_SOURCE_FOLDER
set -u
cd "$1" || exit 2
status=0
files=$(ls ./*.h ./*.cpp 2>/dev/null)
[ -n "$files" ] || { echo "no sources in $1"; exit 2; }
for file in $files; do
  # Comments out (whole-line and trailing //), then each line that still has floating point.
  found=$(sed -e 's|//.*$||' "$file" | grep -nE '\b(float|double|long double)\b|<cmath>|<math\.h>|std::(sqrt|sin|cos|atan2?|log2?|exp|pow|round|floor|ceil)\b|[0-9]\.[0-9]*([eE][+-]?[0-9]+)?[fFlL]?\b|\b[0-9]+[eE][+-]?[0-9]+\b')
  if [ -n "$found" ]; then
    echo "$file uses floating point:"
    echo "$found"
    status=1
  fi
done
[ $status -eq 0 ] && echo "$(wc -w <<<"$files") files, integers only"
exit $status
