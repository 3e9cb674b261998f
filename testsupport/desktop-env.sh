# Shell functions for end-to-end tests that need a real display or a real sound path:
# a virtual X server, and a PulseAudio null sink behind ALSA's default device, with a byte-exact
# copy of everything an ALSA client plays. Source this file; call cleanup_desktop_env at exit.

# start_xvfb DIR: a private X server; exports DISPLAY.
start_xvfb() {
  local dir=$1
  export LANG=C.UTF-8  # Qt then sets a readable WM_NAME for xdotool --name
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$dir/displaynum" 2>"$dir/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$dir/displaynum" ] && break; sleep 0.1; done
  [ -s "$dir/displaynum" ] || { echo "Xvfb did not start: $(cat "$dir/xvfb.log")"; return 1; }
  export DISPLAY=:$(cat "$dir/displaynum")
}

# start_pulse_capture DIR: a PulseAudio server on a socket in DIR with a null sink paced in real
# time; ALSA's default device plays into it and copies every byte to DIR/tee.raw.
# Exports ALSA_CONFIG_PATH (a self-contained file, so Debian's pulse hook cannot replace it).
start_pulse_capture() {
  local dir=$1
  export XDG_RUNTIME_DIR=$dir/run
  mkdir -m700 -p "$XDG_RUNTIME_DIR"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --enable-memfd=no \
    --load="module-null-sink sink_name=v rate=44100 channels=2 format=s16le norewinds=1" \
    --load="module-native-protocol-unix socket=$dir/pulse.sock auth-anonymous=1" \
    >"$dir/pulse.log" 2>&1 &
  PULSE_PID=$!
  for _ in $(seq 100); do
    PULSE_SERVER=unix:$dir/pulse.sock pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  PULSE_SERVER=unix:$dir/pulse.sock pactl info >/dev/null 2>&1 ||
    { echo "PulseAudio did not start: $(cat "$dir/pulse.log")"; return 1; }
  cat >"$dir/asound.conf" <<CONF
pcm.!default { type file  slave.pcm { type pulse server "unix:$dir/pulse.sock" device "v" }
               file "$dir/tee.raw"  format "raw" }
ctl.!default { type pulse server "unix:$dir/pulse.sock" }
CONF
  export ALSA_CONFIG_PATH=$dir/asound.conf
}

cleanup_desktop_env() {
  [ -n "${PULSE_PID:-}" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  PULSE_PID= XVFB_PID=
}

# is_prefix_then_silence CAPTURED REFERENCE: true when CAPTURED is a non-empty prefix of
# REFERENCE followed only by zero bytes. Prints how many bytes matched.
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
      *) echo "captured $size bytes, all equal to the reference"; return 0 ;;
    esac
  fi
  local rest
  rest=$(tail -c +"$first_diff" "$captured" | tr -d '\000' | wc -c)
  echo "captured $size bytes: $((first_diff - 1)) equal to the reference, then $rest non-zero bytes"
  [ "$rest" -eq 0 ] && [ "$first_diff" -gt "${MIN_MATCHED_BYTES:-4096}" ]
}
