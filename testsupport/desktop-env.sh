# Shell functions for end-to-end tests of the desktop program: a virtual X server, and checks of
# what reached the sound device (testsupport/pulse-sandbox.sh provides the device).
# Source this file after testsupport/test-common.sh and pulse-sandbox.sh; call cleanup_desktop_env
# at exit, or start with start_desktop_test, which does.

# start_desktop_test NAME: what a test of the desktop program starts with: a temporary folder
# ($dir, named after the test), a private X server and a PulseAudio server of the test's own,
# all ended at exit (with the sink's recorder, where lost-sound-server.sh started one). Skips the
# test where PulseAudio cannot be installed.
start_desktop_test() {
  dir=$(mktemp -d "/tmp/veltikan-$1-XXXXXX")
  trap 'cleanup_desktop_env; declare -F stop_recorder >/dev/null && stop_recorder; pulse_sandbox_stop; rm -rf "$dir"' EXIT
  start_xvfb "$dir" || exit 1
  require_pulseaudio
  pulse_sandbox_start "$dir" || exit 1
}

# start_xvfb DIR: a private X server; exports DISPLAY.
start_xvfb() {
  local dir=$1
  export LANG=C.UTF-8  # Qt then sets a readable WM_NAME for xdotool --name
  # -noreset: by default the server resets when its last client leaves, and a client that
  # connects during the reset has its connection dropped (the program's next start then fails
  # with "cannot be reached"), which a loaded machine makes likely between two starts.
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$dir/displaynum" 2>"$dir/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$dir/displaynum" ] && break; sleep 0.1; done
  [ -s "$dir/displaynum" ] || { echo "Xvfb did not start: $(cat "$dir/xvfb.log")"; return 1; }
  export DISPLAY=:$(cat "$dir/displaynum")
}

cleanup_desktop_env() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=
}

# is_prefix_then_silence CAPTURED REFERENCE: true when CAPTURED is a prefix of REFERENCE of more
# than MIN_MATCHED_BYTES (default 4096) followed by at least MIN_SILENT_BYTES (default 0) of
# zero bytes and nothing else. Prints how many bytes matched and how many followed.
is_prefix_then_silence() {
  local captured=$1 reference=$2 size equal after rest
  size=$(stat -c %s "$captured")
  [ "$size" -gt 0 ] || { echo "nothing was captured"; return 1; }
  # The piece's samples lie well below zero, so it differs from silence within a frame or two.
  equal=$(first_difference "$captured" "$reference")
  after=$((size - equal))
  rest=$(tail -c +"$((equal + 1))" "$captured" | tr -d '\000' | wc -c)
  echo "captured $size bytes: $equal equal to the reference, then $after of which $rest non-zero"
  [ "$rest" -eq 0 ] && [ "$equal" -ge "${MIN_MATCHED_BYTES:-4096}" ] && [ "$after" -ge "${MIN_SILENT_BYTES:-0}" ]
}

# bytes FILE FROM COUNT: COUNT bytes of FILE from offset FROM.
bytes() { tail -c +"$(($2 + 1))" "$1" | head -c "$3"; }

# played_stream: everything ALSA got, $dir/tee.raw and the files of any later opens of the device
# joined in order, written to $dir/played.raw. Says so when the device was opened more than once.
played_stream() {
  local files=("$dir"/tee.raw "$dir"/tee.raw.[0-9]*)
  [ -e "${files[1]}" ] || files=("$dir"/tee.raw)
  [ "${#files[@]}" -eq 1 ] || echo "the device was opened ${#files[@]} times: the tee's files are joined"
  cat "${files[@]}" >"$dir/played.raw"
}

# fade_start out|in PIECE STREAM_BYTE PIECE_BYTE: the byte of $dir/played.raw where the fade
# starts that follows STREAM_BYTE: out, after the PIECE (as rendered) from its byte PIECE_BYTE on;
# in, after silence, of the PIECE's buffer at PIECE_BYTE (see find_fade). A command is heard from
# the first frame the device had not played, so the fade may start at any frame. Prints nothing
# and fails, saying why on standard error, when no single frame fits. Uses $find_fade.
fade_start() {
  local frame
  frame=$("$find_fade" "$1" "$dir/played.raw" "$2" $(($3 / 4)) $(($4 / 4))) || return 1
  echo $((frame * 4))
}

# resumes_faded_in FROM SILENT_FROM: after a pause, $dir/played.raw is silent from byte SILENT_FROM
# until the piece's buffer at byte FROM of $dir/piece.raw comes faded in, at whatever frame; the
# stream goes on with the piece from the next frame, then silence. Sets RESUMED_AT to the byte
# where the fade-in starts (empty when there is none). Uses $buffer, $fade (the fade_buffer tool),
# $find_fade and $min_piece_bytes; says what is wrong with fail.
resumes_faded_in() {
  local from=$1 silent_from=$2 rest
  RESUMED_AT=$(fade_start in "$dir/piece.raw" "$silent_from" "$from" 2>"$dir/find.log") ||
    { fail "no fade-in of the piece's next buffer (from byte $from) after the silence: $(cat "$dir/find.log")"; return; }
  rest=$(bytes "$dir/played.raw" "$silent_from" "$((RESUMED_AT - silent_from))" | tr -d '\000' | wc -c)
  [ "$rest" -eq 0 ] || fail "$rest non-zero bytes in the silence before the fade-in"
  bytes "$dir/piece.raw" "$from" "$buffer" | "$fade" in >"$dir/faded.raw"
  bytes "$dir/played.raw" "$RESUMED_AT" "$buffer" | cmp -s - "$dir/faded.raw" ||
    fail "the buffer at byte $RESUMED_AT is not the piece's next buffer (from byte $from) faded in"
  tail -c +"$((from + buffer + 1))" "$dir/piece.raw" >"$dir/rest.raw"
  tail -c +"$((RESUMED_AT + buffer + 1))" "$dir/played.raw" >"$dir/after.raw"
  MIN_MATCHED_BYTES=$min_piece_bytes is_prefix_then_silence "$dir/after.raw" "$dir/rest.raw" ||
    fail "after the fade-in the stream is not the piece going on from the next frame, then silence"
}
