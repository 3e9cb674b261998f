#!/usr/bin/env bash
# Checks the quoted includes of the source tree under ROOT against the layering in RULES (by
# default allowed-includes.txt beside this script): every .h and .cpp file in a folder of the
# layout, every include written from the root, no folder using one it may not, test helpers used
# by test code only, and no circle of includes between units. One line a problem, then a summary;
# the exit status is 1 when there is a problem.
# Usage: check-includes.sh ROOT [RULES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 ROOT [RULES]" >&2; exit 2; }
rules=${2:-$here/allowed-includes.txt}
case $rules in /*) ;; *) rules=$PWD/$rules ;; esac
[ -r "$rules" ] || { echo "$0: cannot read the rules $rules" >&2; exit 2; }
cd "$1" || exit 2

# The files git would see, without asking git (the tree may be a copy): not the build folders,
# the repository itself or the web page's packages, which .gitignore leaves out wherever they are.
# Sorted, so that the report reads the same on every machine.
find . \( -type d \( -name 'build*' -o -name .git -o -name .deps -o -name node_modules \) -prune \) \
       -o -type f -print |
  LC_ALL=C sort | RULES=$rules awk -f "$here/check-includes.awk"
