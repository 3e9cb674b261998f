# Sourced by the shell tests: one way to report and count a failed check, and the figures of the
# sound the program sends that several tests check against.

failures=0
# fail MESSAGE: reports a failed check; the test goes on with the others.
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# finish: the verdict, as the test's exit status.
finish() {
  echo "$failures failed"
  [ "$failures" -eq 0 ]
}

bytes_per_second=176400  # 44100 frames of 4 bytes

# After the render hook is cleared, stopping (SIGTERM, or closing the window) waits half a second before the sound stops: what the
# device gets then is the rest of the piece (at most the four buffers of 1024 frames, 93 ms),
# then silence (zero bytes). ALSA takes it 100 ms at a time as room appears, so four to six such
# writes fall into the wait (seen: all three), and at least 400 - 93 = 307 ms of it is silence.
min_silent_bytes=$((300 * 44100 / 1000 * 4))

# skip_test REASON: says plainly that the rest of the test does not run here and why; CTest counts
# exit 77 as skipped (SKIP_RETURN_CODE). What failed before still fails the test.
skip_test() {
  echo "SKIPPED: $*"
  [ "$failures" -eq 0 ] || { echo "$failures failed before that"; exit 1; }
  exit 77
}

# require_pulseaudio: skips the rest of a test that plays through a PulseAudio server of its own
# where there is none to start.
require_pulseaudio() {
  command -v pulseaudio >/dev/null ||
    skip_test "pulseaudio is not installed: Debian cannot install it beside pipewire-alsa (which a" \
              "desktop with PipeWire has), and scripts/install-deps.sh then leaves it out"
}

# first_difference A B: how many bytes files A and B have in common from their start: the offset of
# the first byte where they differ, or the shorter one's length when it is the other's beginning
# (0 when a file is empty or missing).
first_difference() {
  local verdict
  # cmp's words depend on the locale ("differ: char 3" in C, "differ: byte 3" elsewhere).
  verdict=$(LC_ALL=C cmp "$1" "$2" 2>&1) && { stat -c %s "$1"; return; }
  case $verdict in
    *" differ: "*) echo $(($(sed -n 's/.* differ: [a-z]* \([0-9]*\),.*/\1/p' <<<"$verdict") - 1)) ;;
    *" after "*) sed -n 's/.* after [a-z]* \([0-9]*\).*/\1/p' <<<"$verdict" ;;
    *) echo 0 ;;
  esac
}

# elapsed_ms SINCE: milliseconds since SINCE (a `date +%s%N`).
elapsed_ms() {
  echo $((($(date +%s%N) - $1) / 1000000))
}

# sleep_ms N: sleeps N milliseconds (none when N is not above 0).
sleep_ms() {
  [ "$1" -gt 0 ] && sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"
  return 0
}
