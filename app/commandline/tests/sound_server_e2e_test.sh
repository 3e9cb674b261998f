#!/usr/bin/env bash
# The program against a sound server as a desktop runs it (KIND: pulseaudio, pipewire-alsa or
# pipewire-pulse; testsupport/sound-server.sh), with --no-window and with the window (Xvfb), when
# the server misbehaves:
#   no server at all      a clear message and status 1; the window shows its error box and stays
#                         open, silent, until closed
#   frozen before start   the window is up within the exit limit and closes within it; --no-window
#                         ends on SIGTERM within it; the server that does not answer is said
#                         (where opening waits for it: not through PipeWire's own plugin)
#   one run of the piece: the server ended and started again 2 s later (the piece goes on where it
#                         was, soon, with little unheard, the loss and the return said once each
#                         and truthfully, the program asleep meanwhile); then frozen for 2 s and
#                         thawed (the piece is heard going on, and ALSA got all of it); then frozen
#                         for good (SIGTERM or the close request still end the program within the
#                         exit limit, with status 0).
# What ALSA accepted (the file plugin's tee) must be exactly the piece (--render -) throughout, but
# for at most one skip of what the lost device held, at the reopen. Measurements are printed on
# lines that start with MEASURED.
set -u
kind=$1 bin=$2 closer=$3 describe=$4
min_piece_bytes=${5:-176400}  # how much of the piece must reach the device that came back
max_exit_ms=${6:-1000}        # SIGTERM or the close request to the end; start to the window
max_wait_cpu_percent=${7:-3}  # of one core, while the device is gone
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testsupport/test-common.sh"
source "$here/../../../testsupport/desktop-env.sh"
source "$here/../../../testsupport/desktop-program.sh"
source "$here/../../../testsupport/sound-server.sh"
source "$here/../../../testsupport/lost-sound-server.sh"

case $kind in
  pulseaudio)
    require_pulseaudio
    no_server_reason="Connection refused" ;;
  pipewire-alsa | pipewire-pulse)
    for tool in pipewire wireplumber pw-record dbus-launch $([ "$kind" = pipewire-pulse ] && echo pipewire-pulse); do
      command -v "$tool" >/dev/null || skip_test "$tool is not installed (scripts/install-deps.sh installs it)"
    done
    no_server_reason=$([ "$kind" = pipewire-alsa ] && echo "Host is down" || echo "Connection refused") ;;
  *) echo "usage: $0 pulseaudio|pipewire-alsa|pipewire-pulse BIN CLOSER DESCRIBE [MIN_BYTES MAX_EXIT_MS MAX_CPU_PERCENT]"; exit 2 ;;
esac

dir=$(mktemp -d /tmp/veltikan-sound-server-XXXXXX)
PID=
cleanup() {
  [ -n "$PID" ] && kill -9 "$PID" 2>/dev/null && wait "$PID" 2>/dev/null
  sound_server_cleanup
  cleanup_desktop_env
  rm -rf "$dir"
}
trap cleanup EXIT
start_xvfb "$dir" || exit 1
modes="no-window window"
loss_line='^veltikan: lost the sound device (.*); trying again$'
back_line='^veltikan: the sound device is back after [0-9]*\.[0-9] s$'

measured() { echo "MEASURED kind=$kind mode=$mode $*"; }
said() { grep -c -e "$1" "$dir/app.log"; }
# wait_said PATTERN SECONDS: true once the program has said it.
wait_said() {
  local deadline=$(($(date +%s%N) + $2 * 1000000000))
  until grep -q -e "$1" "$dir/app.log"; do
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}
# cpu_ticks PID: the process's user and system time so far, in clock ticks.
cpu_ticks() {
  sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}
# cpu_ns PID: the time its threads have run so far, in nanoseconds (the scheduler's own count,
# finer than ticks; a thread that ends takes its share with it, so it is printed, not checked).
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d", n }'
}

# start_program MODE SEED: the program plays SEED (the window: --seed skips the dialog); sets PID.
# For the window, waits for it and sets WINDOW_MS, from the start to the window on screen.
start_program() {
  local started
  started=$(date +%s%N)
  if [ "$1" = no-window ]; then
    "$bin" --seed "$2" --no-window >"$dir/app.log" 2>&1 &
    PID=$!
  else
    "$bin" --seed "$2" >"$dir/app.log" 2>&1 &
    PID=$!
    wait_for_window "$PID" >/dev/null || { fail "no window"; describe "$PID" "$dir/app.log"; PID=; return 1; }
    WINDOW_MS=$(elapsed_ms "$started")
  fi
}

# stop_program MODE: SIGTERM, or the close request to the window; sets EXIT_STATUS and EXIT_MS.
# A program still there after 5 s is killed (status 137).
stop_program() {
  local started
  if [ "$1" = no-window ]; then
    started=$(date +%s%N)
    kill -TERM "$PID"
    for _ in $(seq 250); do kill -0 "$PID" 2>/dev/null || break; sleep 0.02; done
    EXIT_MS=$(elapsed_ms "$started")
    kill -0 "$PID" 2>/dev/null && { fail "still running 5 s after SIGTERM"; describe "$PID" "$dir/app.log"; }
    wait "$PID"
    EXIT_STATUS=$?
  else
    close_and_wait "$PID"
    EXIT_MS=$CLOSE_MS
  fi
  PID=
}

# No server at all: said plainly, status 1; the window shows an error box beside itself and stays
# open without sound until it is closed.
no_server_case() {
  local box
  sound_server_configure "$kind" "$dir/none" || { fail "no ALSA configuration"; return; }
  if [ "$mode" = no-window ]; then
    timeout 10 "$bin" --seed 5 --no-window >"$dir/app.log" 2>&1
    EXIT_STATUS=$?
    measured "case=no-server status=$EXIT_STATUS said=\"$(tr '\n' ' ' <"$dir/app.log")\""
    [ "$EXIT_STATUS" -eq 1 ] || fail "no server: exit $EXIT_STATUS, expected 1"
    grep -q -x "veltikan: cannot open the sound device: .*$no_server_reason.*" "$dir/app.log" ||
      fail "no server: the program said $(cat "$dir/app.log")"
    return
  fi
  "$bin" --seed 5 >"$dir/app.log" 2>&1 &
  PID=$!
  # The error box: a window on screen that belongs to (is transient for) the program's window.
  for _ in $(seq 100); do
    box=$(for id in $(viewable_windows "$PID"); do
            xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q "window id" && echo "$id"
          done | tail -1)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || { fail "no server: no error box"; describe "$PID" "$dir/app.log"; PID=; return; }
  [ "$(xwininfo -id "$box" | sed -n 's/.*Width: //p')" -lt 600 ] || fail "no server: the error box is not up"
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
  for _ in $(seq 30); do viewable_windows "$PID" | grep -q -x "$box" || break; sleep 0.1; done
  sleep 0.5
  kill -0 "$PID" 2>/dev/null || fail "no server: the program ended after its error box"
  [ "$(viewable_windows "$PID" | grep -c -v -x "$box")" -eq 1 ] || fail "no server: the window is not on screen after its error box"
  stop_program window
  measured "case=no-server status=$EXIT_STATUS said=\"$(tr '\n' ' ' <"$dir/app.log")\""
  [ "$EXIT_STATUS" -eq 0 ] || fail "no server: exit $EXIT_STATUS after closing the window, expected 0"
  [ -s "$dir/none/tee.raw" ] && fail "no server: sound reached ALSA"
}

# A server frozen before the program starts: nothing of the program may wait on it.
frozen_at_start_case() {
  WINDOW_MS=-1
  sound_server_freeze
  start_program "$mode" 6 || { fail "frozen at start: the window did not come up"; sound_server_thaw; return; }
  # Through the pulse plugin, opening waits for the server's answer, and the program says it is
  # not coming. PipeWire's own plugin opens at once without its server (and then plays nothing
  # until it is thawed), so there is nothing pending to say.
  if [ "$kind" = pipewire-alsa ]; then
    sleep 1
    [ "$(said "$loss_line")" -eq 0 ] || fail "frozen at start: a loss was said that did not happen"
  else
    wait_said "^veltikan: lost the sound device (the sound server does not answer); trying again$" 3 ||
      fail "frozen at start: the server that does not answer was not said: $(cat "$dir/app.log")"
  fi
  stop_program "$mode"
  sound_server_thaw
  measured "case=frozen-at-start window_ms=$WINDOW_MS exit_ms=$EXIT_MS status=$EXIT_STATUS"
  [ "$mode" = no-window ] || [ "$WINDOW_MS" -le "$max_exit_ms" ] ||
    fail "frozen at start: the window took $WINDOW_MS ms to come up"
  [ "$EXIT_STATUS" -eq 0 ] || fail "frozen at start: exit $EXIT_STATUS, expected 0"
  [ "$EXIT_MS" -le "$max_exit_ms" ] || fail "frozen at start: $EXIT_MS ms to end"
}

# wait_recording FILE: the recorder has joined the sink (it writes silence from then on).
wait_recording() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.05; done
  fail "the recorder did not start"
}

# The server restarted, then frozen and thawed, then frozen for good, in one run of the piece.
misbehaving_server_run() {
  local said_back_ms ns_from ns_to stopped cpu_from cpu_to cpu_since ticks waited_ms ready back_seen said_back frozen_at thawed_at heard_after last_ref
  rm -f "$dir"/tee.raw* "$dir"/heard*.raw
  sound_server_record "$dir/heard1.raw"
  wait_recording "$dir/heard1.raw"
  start_program "$mode" 5 || return
  sleep 3

  # Ended, and started again 2 s later on the same sockets.
  stopped=$(date +%s%N)
  sound_server_stop
  sound_server_stop_recorder
  # The program's CPU time while it waits, once it has seen the loss.
  wait_said "$loss_line" 1 || fail "the loss was not said within 1 s"
  cpu_from=$(cpu_ticks "$PID") ns_from=$(cpu_ns "$PID") cpu_since=$(date +%s%N)
  sleep_ms $((2000 - $(elapsed_ms "$stopped")))
  cpu_to=$(cpu_ticks "$PID") ns_to=$(cpu_ns "$PID") waited_ms=$(elapsed_ms "$cpu_since")
  ticks=$((cpu_to - cpu_from))
  sound_server_restart || { fail "the server did not start again"; stop_program "$mode"; return; }
  ready=$(elapsed_ms "$stopped")
  sound_server_record "$dir/heard2.raw"
  wait_said "$back_line" 5 || fail "the return was not said within 5 s of the server's"
  back_seen=$(elapsed_ms "$stopped")
  sleep 2
  [ "$(said "$loss_line")" -eq 1 ] || fail "not one line about the loss: $(cat "$dir/app.log")"
  [ "$(said "$back_line")" -eq 1 ] || fail "not one line about the return: $(cat "$dir/app.log")"
  said_back=$(sed -n 's/^veltikan: the sound device is back after \([0-9.]*\) s$/\1/p' "$dir/app.log" | head -1)
  said_back=${said_back:-0.0}
  said_back_ms=$((10#${said_back/./} * 100))
  # Truthful: no longer than from the server's end to the return being seen, no shorter than
  # the server was away, less what the device held when it was lost and half a second to notice.
  [ "$said_back_ms" -le $((back_seen + 50)) ] && [ "$said_back_ms" -ge $((ready - 500)) ] ||
    fail "the return was said after $said_back s; the server was away $ready ms, seen back at $back_seen ms"
  grep -q "ALSA lib" "$dir/app.log" && fail "ALSA printed to the terminal itself"

  # Frozen for 2 s, thawed: the piece goes on. The loss, if said, is followed by the return.
  frozen_at=$(($(stat -c %s "$dir/heard2.raw") / 4 * 4))  # whole frames
  sound_server_freeze
  sleep 2
  sound_server_thaw
  thawed_at=$(($(stat -c %s "$dir/heard2.raw") / 4 * 4))
  sleep 2
  [ "$(said "$loss_line")" -eq "$(said "$back_line")" ] || fail "a loss said while frozen was not followed by the return"

  # Frozen for good: the program still ends at once, and normally.
  sound_server_freeze
  sleep 1
  stop_program "$mode"
  sound_server_stop_recorder
  sound_server_thaw
  measured "case=restart outage_ms=$ready back_seen_ms=$back_seen said_back_s=$said_back" \
           "wait_cpu_ticks=$ticks wait_ms=$waited_ms wait_cpu_run_ms=$(((ns_to - ns_from) / 1000000))" \
           "wait_cpu_percent=$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v ms="$waited_ms" 'BEGIN { printf "%.2f", t * 100000 / hz / ms }')"
  # The kernel charges whole ticks to whichever task is running when one falls: a program that
  # sleeps can be charged one it hardly used.
  [ $(((ticks - 1) * 100 * 1000 / $(getconf CLK_TCK))) -lt $((max_wait_cpu_percent * waited_ms)) ] ||
    fail "the program used $ticks ticks of CPU in $waited_ms ms while the device was gone"
  measured "case=frozen-for-good exit_ms=$EXIT_MS status=$EXIT_STATUS"
  [ "$EXIT_STATUS" -eq 0 ] || fail "frozen for good: exit $EXIT_STATUS, expected 0"
  [ "$EXIT_MS" -le "$max_exit_ms" ] || fail "frozen for good: $EXIT_MS ms to end"
  echo "the program said: $(cat "$dir/app.log")"

  "$bin" --seed 5 --render - --seconds 30 >"$dir/reference.raw" 2>/dev/null
  check_tee_resumed "$describe" "$dir" "$dir/reference.raw" "$min_piece_bytes" 0 || return
  check_heard_first "$describe" "$dir/heard1.raw" "$dir/reference.raw" "$TEE_FIRST_PCM"
  # What the server played after its return, up to the freeze. A server thawed after 2 s drops
  # some of what its client had queued (PipeWire's does), which the program cannot help: what
  # follows the thaw must be the piece going on, not again.
  head -c "$frozen_at" "$dir/heard2.raw" >"$dir/heard-back.raw"
  tail -c +$((thawed_at + 1)) "$dir/heard2.raw" >"$dir/heard-thawed.raw"
  check_heard_second "$describe" "$dir/heard-back.raw" "$dir/reference.raw" "$TEE_SECOND_START" "$HEARD_END"
  last_ref=$(awk '$1 == "piece" { end = $3 + $4 } END { print end + 0 }' "$dir/heard-back.raw.runs")
  "$describe" "$dir/heard-thawed.raw" "$dir/reference.raw" >"$dir/heard-thawed.runs"
  echo "after the thaw the server played: $(tr '\n' ';' <"$dir/heard-thawed.runs")"
  heard_after=$(awk '$1 == "piece" { n += $4 } END { print n + 0 }' "$dir/heard-thawed.runs")
  measured "case=restart gap_ms=$GAP_MS reached_ms=$REACHED_MS heard_after_thaw_ms=$((heard_after * 1000 / bytes_per_second))"
  [ "$heard_after" -ge "$min_piece_bytes" ] ||
    fail "only $heard_after bytes of the piece were heard in the 2 s after the thaw"
  awk -v from="$last_ref" '$1 == "piece" && $3 < from && $4 >= 4096 { bad = 1 } END { exit bad }' "$dir/heard-thawed.runs" ||
    fail "after the thaw the server played the piece again from before byte $last_ref"
}

for mode in $modes; do
  echo "--- $kind, $mode: no server"
  no_server_case
done
sound_server_start "$kind" "$dir" || { fail "the $kind server did not start"; finish; exit; }
for mode in $modes; do
  echo "--- $kind, $mode: frozen before the start"
  frozen_at_start_case
  echo "--- $kind, $mode: restarted, frozen and thawed, frozen for good"
  misbehaving_server_run
done
finish
