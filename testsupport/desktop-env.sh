# Shell functions for end-to-end tests of the desktop program: a virtual X server, and a check of
# what reached the sound device (scripts/pulse-sandbox.sh provides the device).
# Source this file; call cleanup_desktop_env at exit.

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
  local captured=$1 reference=$2 size first_diff
  size=$(stat -c %s "$captured")
  [ "$size" -gt 0 ] || { echo "nothing was captured"; return 1; }
  local verdict
  verdict=$(cmp "$captured" "$reference" 2>&1)
  first_diff=$(echo "$verdict" | sed -n 's/.* differ: byte \([0-9]*\),.*/\1/p')
  if [ -z "$first_diff" ]; then
    case "$verdict" in
      *"EOF on $reference after byte "*)  # the reference ran out first
        first_diff=$(($(echo "$verdict" | sed -n 's/.* after byte \([0-9]*\).*/\1/p') + 1)) ;;
      *) first_diff=$((size + 1)) ;;  # all of it is the piece
    esac
  fi
  # The piece's samples lie well below zero, so it differs from silence within a frame or two.
  local rest after=$((size - first_diff + 1))
  rest=$(tail -c +"$first_diff" "$captured" | tr -d '\000' | wc -c)
  echo "captured $size bytes: $((first_diff - 1)) equal to the reference, then $after of which $rest non-zero"
  [ "$rest" -eq 0 ] && [ "$first_diff" -gt "${MIN_MATCHED_BYTES:-4096}" ] && [ "$after" -ge "${MIN_SILENT_BYTES:-0}" ]
}
