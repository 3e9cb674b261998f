#!/usr/bin/env bash
# The recent and favourite numbers of the real program under a real X server, as a user keeps
# them: Ctrl+D in the window, the lists kept across a restart, two programs open at once, a list
# file the program cannot use, and kill -9 while the program writes its lists.
set -u
bin=$1 closer=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testsupport/test-common.sh"  # fail, finish
source "$here/../../../testsupport/pulse-sandbox.sh"
source "$here/../../../testsupport/desktop-env.sh"
source "$here/../../../testsupport/desktop-program.sh"
start_desktop_test lists
export XDG_CONFIG_HOME="$dir/config"
recent=$XDG_CONFIG_HOME/veltikan/recent-numbers
favourites=$XDG_CONFIG_HOME/veltikan/favourite-numbers

# start_window SEED: the program playing SEED; sets PID and WINDOW.
start_window() {
  "$bin" --seed "$1" >"$dir/app-$1.log" 2>&1 &
  PID=$!
  WINDOW=$(wait_for_window "$PID") || { fail "no window for $1"; describe "$PID" "$dir/app-$1.log"; return 1; }
}

# press WINDOW KEYS...
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  shift
  xdotool key "$@"
}

# list_is FILE NUMBERS...: waits up to 10 s for FILE to hold just these numbers, newest first.
list_is() {
  local file=$1 expected
  shift
  expected=$(printf 'veltikan-numbers 1\n'; printf '%s\n' "$@")
  for _ in $(seq 100); do
    [ "$(cat "$file" 2>/dev/null)" = "$expected" ] && return 0
    sleep 0.1
  done
  echo "$file holds: $(tr '\n' ' ' <"$file" 2>/dev/null)"
  return 1
}

# Favourites kept across a restart; the numbers played are recent.
start_window 11 || exit 1
press "$WINDOW" ctrl+d
list_is "$favourites" 11 || fail "Ctrl+D did not keep 11"
close_and_wait "$PID"
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"
start_window 12 || exit 1
list_is "$recent" 12 11 || fail "the recent numbers after a restart"
press "$WINDOW" ctrl+d
list_is "$favourites" 12 11 || fail "the favourites after a restart"
close_and_wait "$PID"

# Two programs at once: neither loses what the other kept.
start_window 21 || exit 1
first=$PID first_window=$WINDOW
start_window 22 || exit 1
press "$first_window" ctrl+d
list_is "$favourites" 21 12 11 || fail "the first window's favourite"
press "$WINDOW" ctrl+d
list_is "$favourites" 22 21 12 11 || fail "the second window's favourite beside the first's"
press "$first_window" ctrl+d
list_is "$favourites" 22 12 11 || fail "the first window took its number out"
close_and_wait "$PID"
close_and_wait "$first"
list_is "$recent" 22 21 12 11 || fail "the recent numbers of two windows"

# A list from a newer version: said once, left as it is, and the piece plays.
cp "$favourites" "$dir/favourites.kept"
printf 'veltikan-numbers 2\n99\nwhatever comes next\n' >"$favourites"
cp "$favourites" "$dir/newer"
start_window 31 || exit 1
press "$WINDOW" ctrl+d
press "$WINDOW" ctrl+d
press "$WINDOW" ctrl+d
list_is "$recent" 31 22 21 12 11 || fail "the recent numbers beside an unusable favourites file"
close_and_wait "$PID"
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS beside an unusable file"
cmp -s "$favourites" "$dir/newer" || fail "the newer version's file was changed"
[ "$(grep -c "favourite-numbers was written by a newer version of the program; it is left as it is" "$dir/app-31.log")" -eq 1 ] ||
  fail "not said once: $(cat "$dir/app-31.log")"
cp "$dir/favourites.kept" "$favourites"

# kill -9 while the program writes: Ctrl+R held down plays one random number after another, each
# written to the recent list. The list is always whole, and what a killed write left behind goes
# with the next.
for round in $(seq 8); do
  start_window $((40 + round)) || break
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null
  xdotool key --delay 10 --repeat 200 ctrl+r 2>/dev/null &
  keys=$!
  sleep "0.$((RANDOM % 9 + 1))"
  kill -9 "$PID"
  wait "$PID" 2>/dev/null
  kill "$keys" 2>/dev/null
  wait "$keys" 2>/dev/null
  lines=$(wc -l <"$recent")
  [ "$(head -1 "$recent")" = "veltikan-numbers 1" ] && [ "$lines" -ge 2 ] && [ "$lines" -le 11 ] &&
    ! tail -n +2 "$recent" | grep -qvxE -- '-?[0-9]+' ||
    fail "round $round: a broken list: $(tr '\n' ' ' <"$recent")"
done
echo "after the kills: $(tr '\n' ' ' <"$recent"); beside it: $(ls -A "$XDG_CONFIG_HOME/veltikan" | tr '\n' ' ')"
before=$(tail -n +2 "$recent" | grep -vx 50 | head -9)
start_window 50 || exit 1
# shellcheck disable=SC2086  # one number a word
list_is "$recent" 50 $before || fail "the list after the kills"
close_and_wait "$PID"
leftovers=$(ls -A "$XDG_CONFIG_HOME/veltikan" | grep -vxE 'recent-numbers|favourite-numbers')
[ -z "$leftovers" ] || fail "left beside the lists: $leftovers"
finish
