#!/usr/bin/env bash
# The layout check on small made-up trees under the real rules: a clean tree must pass, and each
# case adds a file or two to it that must pass, or must fail with exactly the line given.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../test-common.sh"
check() { bash "$here/../check-includes.sh" "$@"; }
dir=$(mktemp -d /tmp/veltikan-layout-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# add ROOT FILE[:INCLUDE,INCLUDE...]...: writes each FILE under ROOT with one include a line,
# quoted unless written <like this>.
add() {
  local root=$1 entry file inc incs
  shift
  for entry in "$@"; do
    file=${entry%%:*}
    mkdir -p "$root/$(dirname "$file")"
    : >"$root/$file"
    [ "$file" = "$entry" ] && continue
    IFS=, read -ra incs <<<"${entry#*:}"
    for inc in "${incs[@]}"; do
      case $inc in
        '<'*) echo "#include $inc" ;;
        *) echo "#include \"$inc\"" ;;
      esac >>"$root/$file"
    done
  done
}

# The clean tree: a unit including its own header, angle includes, folders including those their
# lines name, a test helper used by its own tests; and under a build folder and .git what would
# break every rule, which the check must not read.
clean=$dir/clean
add "$clean" runtime/Clock.h:'<cstdint>' synth/Voice.h:runtime/Clock.h synth/Voice.cpp:synth/Voice.h,'<cmath>' \
  app/piece/Piece.h:synth/Voice.h app/piece/Piece.cpp:app/piece/Piece.h,sequencer/Steps.h sequencer/Steps.h \
  app/piece/tests/PieceMaker.h:app/piece/Piece.h app/piece/tests/PieceTest.cpp:app/piece/tests/PieceMaker.h \
  app/playback/Player.h:app/piece/Piece.h app/files/Save.h:app/piece/Piece.h app/desktop/Window.h \
  testsupport/Fades.h build-release/Generated.cpp:nowhere/Missing.h,app/desktop/Window.h .git/Hook.cpp:Hook.h
out=$(check "$clean" 2>&1)
[ $? -eq 0 ] && [ "$out" = "layout ok: 12 files, 9 includes" ] || fail "the clean tree: $out"

# name | the one problem the check must print, or "ok" | files added to the clean tree
cases=(
  "upward include|app/piece/Score.cpp:1: includes app/desktop/Window.h: app/piece may not include app/desktop|app/piece/Score.cpp:app/desktop/Window.h"
  "include of a sibling|app/files/Load.cpp:1: includes app/playback/Player.h: app/files may not include app/playback|app/files/Load.cpp:app/playback/Player.h"
  "circle in one folder|synth/Voice.cpp:1: circle: synth/Voice -> synth/VoiceBlock -> synth/Voice|synth/Voice.cpp:synth/VoiceBlock.h,synth/Voice.h synth/VoiceBlock.h:synth/Voice.h"
  "circle of three units|app/piece/A.h:1: circle: app/piece/A -> app/piece/B -> app/piece/C -> app/piece/A|app/piece/A.h:app/piece/B.h app/piece/B.h app/piece/B.cpp:app/piece/B.h,app/piece/C.h app/piece/C.h:app/piece/A.h"
  "production code using a test helper|app/piece/Score.cpp:1: includes app/piece/tests/PieceMaker.h: only test code may include a test helper|app/piece/Score.cpp:app/piece/tests/PieceMaker.h"
  "production code using testsupport|app/piece/Score.cpp:1: includes testsupport/Fades.h: app/piece may not include testsupport|app/piece/Score.cpp:testsupport/Fades.h"
  "test code using a helper of a folder above|synth/tests/VoiceTest.cpp:1: includes app/piece/tests/PieceMaker.h: synth may not include app/piece|synth/tests/VoiceTest.cpp:app/piece/tests/PieceMaker.h"
  "short include from the same folder|app/piece/Score.cpp:1: includes \"Piece.h\", which is no file from the root|app/piece/Score.cpp:Piece.h"
  "include going up a folder|synth/Filter.cpp:1: includes \"../runtime/Clock.h\", which is no file from the root|synth/Filter.cpp:../runtime/Clock.h"
  "file in no folder|plugins/Reverb.cpp: is in no folder of the layout|plugins/Reverb.cpp:synth/Voice.h"
  "include followed through the rules|ok|app/desktop/Window.cpp:app/desktop/Window.h,synth/Voice.h,runtime/Clock.h"
  "tests using testsupport and a helper of a folder below|ok|app/desktop/tests/WindowTest.cpp:testsupport/Fades.h,app/piece/tests/PieceMaker.h,app/desktop/Window.h"
  "benchmark using testsupport|ok|synth/bench/VoiceBench.cpp:testsupport/Fades.h,synth/Voice.h"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name expected files <<<"$case"
  tree=$dir/$name
  cp -r "$clean" "$tree"
  read -ra entries <<<"$files"
  add "$tree" "${entries[@]}"
  out=$(check "$tree" 2>&1)
  status=$?
  if [ "$expected" = ok ]; then
    [ $status -eq 0 ] && [[ $out == "layout ok: "* ]] || fail "$name: should pass, but: $out"
  else
    [ $status -eq 1 ] && [ "$out" = "$expected"$'\n'"$(tail -n 1 <<<"$out")" ] &&
      [[ $out == *$'\n'"layout broken: 1 problem in "* ]] || fail "$name: should print only: $expected, but: $out"
  fi
done
finish
