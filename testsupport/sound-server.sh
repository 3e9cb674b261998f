# Sourced by tests that play through a sound server as a desktop runs one, in a folder of the
# test's own, with no sound card:
#   pulseaudio      PulseAudio; ALSA's default goes through the pulse plugin to its socket
#                   (testsupport/pulse-sandbox.sh starts it)
#   pipewire-alsa   PipeWire and WirePlumber; ALSA's default goes through PipeWire's own ALSA
#                   plugin (what a GNOME desktop on Debian 12 has)
#   pipewire-pulse  PipeWire, WirePlumber and pipewire-pulse; ALSA's default goes through the pulse
#                   plugin to pipewire-pulse's socket
# In every case ALSA's file plugin is in front and never truncates: DIR/tee.raw is what the first
# open of the PCM accepted, DIR/tee.raw.0001 what the next open accepted, and so on. The sink is a
# null sink "v" paced in real time at 44100 Hz, so a recording of it is silence until the first
# byte, then exactly the bytes played. The test gets a session bus of its own
# (DBUS_SESSION_BUS_ADDRESS), as a desktop has.
#
#   sound_server_configure KIND DIR  the ALSA configuration and environment only, no server
#   sound_server_start KIND DIR      configures, then starts the server
#   sound_server_stop                ends the server's processes (the session bus stays)
#   sound_server_restart             starts them again: same sockets, same environment
#   sound_server_freeze / _thaw      kill -STOP / -CONT on the server's processes
#   sound_server_record FILE         records the sink into FILE (again after a restart)
#   sound_server_stop_recorder
#   sound_server_cleanup             ends everything started here (call it at exit)
# Every process is started here and ended by its process id.

SOUND_SERVER_KIND= SOUND_SERVER_DIR= SOUND_SERVER_PIDS= SOUND_RECORDER_PID= SOUND_SERVER_BUS_PID=
sound_server_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$sound_server_here/pulse-sandbox.sh"

# pipewire_alsa_plugin_dir: where PipeWire's ALSA plugin is: the system's when the package
# pipewire-alsa is installed, else the copy scripts/install-deps.sh unpacked into the clone
# (the package cannot be installed beside pulseaudio).
pipewire_alsa_plugin_dir() {
  local multiarch system
  multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
  system=/usr/lib/$multiarch/alsa-lib
  if dpkg-query -W -f='${Status}' pipewire-alsa 2>/dev/null | grep -q "install ok installed" &&
     [ -f "$system/libasound_module_pcm_pipewire.so" ]; then
    echo "$system"
  else
    echo "$sound_server_here/../.deps/pipewire-alsa/usr/lib/$multiarch/alsa-lib"
  fi
}

sound_server_configure() {
  SOUND_SERVER_KIND=$1 SOUND_SERVER_DIR=$2
  local dir=$2 plugins
  mkdir -m700 -p "$dir/run" "$dir/home"
  if [ -z "$SOUND_SERVER_BUS_PID" ]; then
    # A desktop's session bus, the test's own: WirePlumber wants one, and without one the window's
    # D-Bus library would start one for the X display by itself.
    eval "$(dbus-launch --sh-syntax)" || return 1
    SOUND_SERVER_BUS_PID=$DBUS_SESSION_BUS_PID
  fi
  case $SOUND_SERVER_KIND in
    pulseaudio)
      pulse_sandbox_configure "$dir" ;;
    pipewire-alsa | pipewire-pulse)
      # PipeWire's graph skips a cycle of a client that is late (seen here: the recording of
      # the sink then misses 256 frames now and then, while ALSA took every byte); the checks of
      # what was heard (lost-sound-server.sh) count such drops as unheard.
      RECORDING_MAY_DROP=1
      export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" HOME="$dir/home"
      mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
      # The clock at 44100: at PipeWire's default 48000 what is recorded would be resampled.
      cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/sandbox.conf" <<CONF
context.properties = { default.clock.rate = 44100 default.clock.allowed-rates = [ 44100 ] }
context.objects = [ { factory = adapter args = { factory.name = support.null-audio-sink
  node.name = "v" media.class = "Audio/Sink" audio.position = [ FL FR ] audio.rate = 44100
  audio.format = S16LE node.driver = true } } ]
CONF
      # No Bluetooth: WirePlumber's Bluetooth monitor loads its logind module, which fails without
      # systemd's /run/systemd (a fresh minimal Debian has none), and WirePlumber then quits.
      mkdir -p "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
      echo "bluez_monitor.enabled = false" >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/60-no-bluetooth.lua"
      if [ "$SOUND_SERVER_KIND" = pipewire-alsa ]; then
        plugins=$(pipewire_alsa_plugin_dir)
        [ -f "$plugins/libasound_module_pcm_pipewire.so" ] || {
          echo "PipeWire's ALSA plugin is not in $plugins: run scripts/install-deps.sh" >&2
          return 1
        }
        # Self-contained (no stock alsa.conf): Debian's hooks would otherwise replace default.
        cat >"$dir/asound.conf" <<CONF
pcm_type.pipewire { lib "$plugins/libasound_module_pcm_pipewire.so" }
ctl_type.pipewire { lib "$plugins/libasound_module_ctl_pipewire.so" }
pcm.!default { type file  slave.pcm { type pipewire }  file "$dir/tee.raw"  format "raw"  truncate false }
ctl.!default { type pipewire }
CONF
      else
        # With no server, libpulse must not start a PulseAudio of its own (a desktop that runs
        # pipewire-pulse has none to start).
        mkdir -p "$XDG_CONFIG_HOME/pulse"
        echo "autospawn = no" >"$XDG_CONFIG_HOME/pulse/client.conf"
        export PULSE_CLIENTCONFIG="$XDG_CONFIG_HOME/pulse/client.conf"
        # Without a server name the pulse plugin finds \$XDG_RUNTIME_DIR/pulse/native.
        cat >"$dir/asound.conf" <<CONF
pcm.!default { type file  slave.pcm { type pulse }  file "$dir/tee.raw"  format "raw"  truncate false }
ctl.!default { type pulse }
CONF
      fi
      export ALSA_CONFIG_PATH="$dir/asound.conf" ;;
    *)
      echo "unknown sound server '$SOUND_SERVER_KIND'" >&2
      return 1 ;;
  esac
}

sound_server_start() {
  sound_server_configure "$1" "$2" || return 1
  sound_server_restart
}

# pipewire_has_sink: true once the null sink is there and WirePlumber has taken it as the
# default, so that a stream (the program's, a recorder's) that connects now is linked to it. The
# sink itself appears with PipeWire, before WirePlumber is ready to link anything.
pipewire_has_sink() {
  pw-cli ls Node 2>/dev/null | grep -q 'node.name = "v"' && wpctl inspect @DEFAULT_AUDIO_SINK@ >/dev/null 2>&1
}

sound_server_restart() {
  local dir=$SOUND_SERVER_DIR tries=0
  if [ "$SOUND_SERVER_KIND" = pulseaudio ]; then
    pulse_sandbox_start "$dir" || return 1
    SOUND_SERVER_PIDS=$PULSE_SANDBOX_PID
    return 0
  fi
  pipewire >>"$dir/pipewire.log" 2>&1 &
  SOUND_SERVER_PIDS=$!
  until [ -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "PipeWire did not start: $(cat "$dir/pipewire.log")" >&2; return 1; }
    sleep 0.05
  done
  wireplumber >>"$dir/wireplumber.log" 2>&1 &
  SOUND_SERVER_PIDS="$SOUND_SERVER_PIDS $!"
  if [ "$SOUND_SERVER_KIND" = pipewire-pulse ]; then
    pipewire-pulse >>"$dir/pipewire-pulse.log" 2>&1 &
    SOUND_SERVER_PIDS="$SOUND_SERVER_PIDS $!"
  fi
  tries=0
  until pipewire_has_sink &&
        { [ "$SOUND_SERVER_KIND" != pipewire-pulse ] || [ -S "$XDG_RUNTIME_DIR/pulse/native" ]; }; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "PipeWire's sink or pulse socket did not appear" >&2; return 1; }
    sleep 0.05
  done
}

sound_server_stop() {
  local pid
  # The processes of the server are the ones a restart starts again; a frozen one must be thawed
  # to end.
  for pid in $SOUND_SERVER_PIDS; do kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
  for pid in $SOUND_SERVER_PIDS; do wait "$pid" 2>/dev/null; done
  SOUND_SERVER_PIDS= PULSE_SANDBOX_PID=
}

sound_server_freeze() {
  local pid
  for pid in $SOUND_SERVER_PIDS; do kill -STOP "$pid"; done
}

sound_server_thaw() {
  local pid
  for pid in $SOUND_SERVER_PIDS; do kill -CONT "$pid"; done
}

# sound_server_record FILE: what the sink plays, into FILE, from now on.
sound_server_record() {
  if [ "$SOUND_SERVER_KIND" = pulseaudio ]; then
    PULSE_SERVER="unix:$SOUND_SERVER_DIR/pulse.sock" HOME="$SOUND_SERVER_DIR/home" parec -d v.monitor \
      --format=s16le --rate=44100 --channels=2 --raw --latency-msec=10 >"$1" 2>/dev/null &
  else
    # A sink as the target records its monitor; "-" writes the bare samples. The recorder asks
    # for the quantum a desktop's graph runs at (1024 frames): a shorter one would set the whole
    # graph's, the program's stream included.
    pw-record --target v --format s16 --rate 44100 --channels 2 --latency 1024 - >"$1" 2>/dev/null &
  fi
  SOUND_RECORDER_PID=$!
}

sound_server_stop_recorder() {
  if [ -n "$SOUND_RECORDER_PID" ]; then
    kill "$SOUND_RECORDER_PID" 2>/dev/null
    wait "$SOUND_RECORDER_PID" 2>/dev/null
    SOUND_RECORDER_PID=
  fi
}

sound_server_cleanup() {
  sound_server_stop_recorder
  sound_server_stop
  if [ -n "$SOUND_SERVER_BUS_PID" ]; then
    kill "$SOUND_SERVER_BUS_PID" 2>/dev/null
    SOUND_SERVER_BUS_PID=
  fi
}
