# Sourced by tests and measurements that play through a real ALSA client path without a sound card:
# a PulseAudio server of our own on a unix socket, with a null sink paced in real time, and an ALSA
# configuration whose default PCM tees everything played into a file in front of that sink.
#
#   pulse_sandbox_configure DIR  writes and exports ALSA_CONFIG_PATH only (no server: what a
#                                user whose sound server is not running has)
#   pulse_sandbox_start DIR      configures and starts the server; the tee is DIR/tee.raw
#   pulse_sandbox_stop           stops the server it started (by its process id)
#
# Stopped and started again on the same DIR, the server listens on the same socket, as a user's
# sound server does after a restart. The tee never truncates: when DIR/tee.raw exists, the next
# open of the PCM writes DIR/tee.raw.0001, then .0002 and so on; joined in order they are
# everything played.

pulse_sandbox_configure() {
  local dir=$1
  mkdir -m700 -p "$dir/run" "$dir/home"
  cat >"$dir/asound.conf" <<CONF
pcm.!default { type file  slave.pcm { type pulse server "unix:$dir/pulse.sock" device "v" }
               file "$dir/tee.raw"  format "raw"  truncate false }
ctl.!default { type pulse server "unix:$dir/pulse.sock" }
CONF
  export ALSA_CONFIG_PATH="$dir/asound.conf"
}

pulse_sandbox_start() {
  local dir=$1
  pulse_sandbox_configure "$dir"
  # norewinds=1: without it the sink sometimes drops the first 100 ms.
  HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --enable-memfd=no \
    --load="module-null-sink sink_name=v rate=44100 channels=2 format=s16le norewinds=1" \
    --load="module-native-protocol-unix socket=$dir/pulse.sock auth-anonymous=1" \
    >"$dir/pulse.log" 2>&1 &
  PULSE_SANDBOX_PID=$!
  local tries=0
  until PULSE_SERVER="unix:$dir/pulse.sock" HOME="$dir/home" pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$PULSE_SANDBOX_PID" 2>/dev/null; then
      echo "PulseAudio did not start:" >&2
      cat "$dir/pulse.log" >&2
      return 1
    fi
    sleep 0.1
  done
}

pulse_sandbox_stop() {
  if [ -n "${PULSE_SANDBOX_PID:-}" ]; then
    kill "$PULSE_SANDBOX_PID" 2>/dev/null
    wait "$PULSE_SANDBOX_PID" 2>/dev/null
    PULSE_SANDBOX_PID=
  fi
}
