# Shell functions for tests that take the sound server away while the program plays and start it
# again on the same socket, as a desktop's sound server restarts (testsupport/pulse-sandbox.sh runs
# it). A recorder on the sink's monitor keeps what each server played: silence until the first
# byte, then exactly the bytes played. The caller sources testsupport/test-common.sh and
# testsupport/pulse-sandbox.sh first. The checks of what was played across a loss hold for any sound
# server (testsupport/sound-server.sh).

alsa_buffer_bytes=52920  # the 300 ms the ALSA device holds ahead of the speaker
max_unheard_bytes=70560  # 400 ms: what the lost device held, and the recorder's own lag
recorder_join_bytes=4096  # the silence a recorder joining a playing sink records first

# start_recorder DIR FILE: records the sink of the sandbox in DIR into FILE; sets RECORDER_PID.
# Returns once the recorder has joined (the monitor gives silence from then on), so that a
# program started next is heard from its first byte; after 5 s it returns all the same.
start_recorder() {
  PULSE_SERVER="unix:$1/pulse.sock" HOME="$1/home" parec -d v.monitor --format=s16le --rate=44100 \
    --channels=2 --raw --latency-msec=10 >"$2" 2>/dev/null &
  RECORDER_PID=$!
  for _ in $(seq 100); do [ -s "$2" ] && break; sleep 0.05; done
}

stop_recorder() {
  [ -n "${RECORDER_PID:-}" ] && kill "$RECORDER_PID" 2>/dev/null
  [ -n "${RECORDER_PID:-}" ] && wait "$RECORDER_PID" 2>/dev/null
  RECORDER_PID=
}

# lose_server DIR: ends the server (and with it the recorder): every client loses its connection.
lose_server() {
  pulse_sandbox_stop
  stop_recorder
}

# bring_back_server DIR: a new server on the same socket, recorded into DIR/heard2.raw.
bring_back_server() {
  pulse_sandbox_start "$1" || return 1
  start_recorder "$1" "$1/heard2.raw"
}

# pieces_continue RUNS: true when RUNS (describe_stream's lines) are the piece and silence only,
# each stretch of the piece starting where the one before it ended in the piece. Where the
# recording may drop a cycle of the server's graph (RECORDING_MAY_DROP=1: PipeWire, whose graph
# skips a late client's cycle, the recorder's or the stream's), the piece may go on further than
# that, with a few bytes of neither between (a cycle partly dropped), never before it. Sets
# DROPPED_BYTES: what such drops left out of the piece.
pieces_continue() {
  DROPPED_BYTES=$(awk -v drops="${RECORDING_MAY_DROP:-0}" '
    $1 == "piece" {
      if (seen && $3 != next_byte) {
        if (drops && $3 > next_byte) dropped += $3 - next_byte; else bad = 1
      }
      seen = 1; next_byte = $3 + $4
    }
    $1 == "other" { if (!drops || $3 > 4096) bad = 1 }
    END { print dropped + 0; exit bad }' "$1")
}

# check_tee_resumed DESCRIBE DIR REFERENCE MIN_BYTES ENDS_IN_SILENCE: what ALSA accepted across one
# loss of the server (the tee's files, joined) is the piece from its start, nothing repeated, at
# most one skip of no more than what the lost device held, and that only at the reopen; at least
# MIN_BYTES of it went to the new device. With ENDS_IN_SILENCE 1 the piece must be followed by
# silence (the play-out after a stop); with 0 (the program ended while the server was frozen)
# the silence may be missing, but no piece may follow it. Sets TEE_FIRST_PCM (the bytes the first
# PCM took) and TEE_SECOND_START (where in the piece the new PCM began).
check_tee_resumed() {
  local describe=$1 dir=$2 reference=$3 min_bytes=$4 ends_in_silence=$5
  TEE_FIRST_PCM=0 TEE_SECOND_START=-1
  [ -f "$dir/tee.raw.0001" ] || { fail "the device was not opened again (no tee.raw.0001)"; return 1; }
  [ -f "$dir/tee.raw.0002" ] && fail "the device was opened more than twice"
  local kind at ref bytes skips=0
  TEE_FIRST_PCM=$(stat -c %s "$dir/tee.raw")
  cat "$dir/tee.raw" "$dir/tee.raw.0001" >"$dir/joined.raw"
  "$describe" "$dir/joined.raw" "$reference" >"$dir/joined.runs"
  echo "the tee, joined: $(tr '\n' ';' <"$dir/joined.runs")"
  local next=0 piece_after=0 silence_seen=0
  while read -r kind at ref bytes; do
    case $kind in
      piece)
        [ "$silence_seen" -eq 0 ] || fail "piece after the silence in the tee: $kind $at $ref $bytes"
        [ "$at" -ne 0 ] || [ "$ref" -eq 0 ] || fail "the tee does not start with the piece"
        [ "$ref" -ge "$next" ] || fail "the tee repeats the piece at byte $at (from $ref, after $next)"
        if [ "$at" -ne 0 ] && [ "$ref" -gt "$next" ]; then
          skips=$((skips + 1))
          echo "the tee skips $((ref - next)) bytes at $at"
          [ $((ref - next)) -le "$alsa_buffer_bytes" ] || fail "the tee skips $((ref - next)) bytes at byte $at"
          [ "$at" -eq "$TEE_FIRST_PCM" ] || fail "the tee skips at byte $at, not at the reopen ($TEE_FIRST_PCM)"
        fi
        local end=$((at + bytes))
        [ "$at" -le "$TEE_FIRST_PCM" ] && [ "$end" -gt "$TEE_FIRST_PCM" ] && TEE_SECOND_START=$((ref + TEE_FIRST_PCM - at))
        [ "$end" -gt "$TEE_FIRST_PCM" ] && piece_after=$((piece_after + end - (at > TEE_FIRST_PCM ? at : TEE_FIRST_PCM)))
        next=$((ref + bytes)) ;;
      silence) silence_seen=1 ;;
      *) fail "the tee has bytes that are neither the piece nor silence at $at ($bytes)" ;;
    esac
  done <"$dir/joined.runs"
  [ "$skips" -le 1 ] || fail "the tee skips $skips times"
  [ "$ends_in_silence" -eq 0 ] || [ "$silence_seen" -eq 1 ] || fail "no silence after the piece in the tee"
  [ "$piece_after" -ge "$min_bytes" ] || fail "only $piece_after bytes of the piece went to the new device"
}

# check_heard_first DESCRIBE RECORDING REFERENCE FIRST_PCM: the first server (RECORDING, from its
# sink) played one continuous stretch of the piece, up to at most 400 ms short of what the first
# PCM took. A recording that begins with silence must begin the piece at its first byte; one that
# begins with the piece had its recorder join late (a busy machine), so the piece may begin
# anywhere, as long as it goes on without a skip or a repeat. Sets HEARD_END (the piece's byte
# after the last one heard).
check_heard_first() {
  local describe=$1 recording=$2 reference=$3 first_pcm=$4 first
  "$describe" "$recording" "$reference" >"$recording.runs"
  echo "the first server played: $(tr '\n' ';' <"$recording.runs")"
  pieces_continue "$recording.runs" || fail "the first server played something else, or skipped or repeated the piece"
  [ "$DROPPED_BYTES" -eq 0 ] || echo "the recording of the first server dropped $DROPPED_BYTES bytes of the piece"
  HEARD_END=$(awk '$1 == "piece" { end = $3 + $4 } END { print end + 0 }' "$recording.runs")
  first=$(head -1 "$recording.runs")
  case $first in
    "piece 0 0 "*) ;;
    "piece 0 "*) echo "the first server's recorder joined $(echo "$first" | cut -d' ' -f3) bytes into the piece" ;;
    silence*) [ "$(awk '$1 == "piece" { print $3; exit }' "$recording.runs")" = 0 ] ||
                fail "the first server did not start with the piece" ;;
    *) fail "the first server played nothing of the piece" ;;
  esac
  echo "lost with the first server: $((first_pcm - HEARD_END)) bytes ($(((first_pcm - HEARD_END) * 1000 / bytes_per_second)) ms)"
  [ "$HEARD_END" -le "$first_pcm" ] && [ $((first_pcm - HEARD_END)) -le "$max_unheard_bytes" ] ||
    fail "the first server played up to byte $HEARD_END of the piece; the first PCM took $first_pcm"
}

# check_heard_second DESCRIBE RECORDING REFERENCE SECOND_START HEARD_END: the server that came
# back (RECORDING, from its recorder's start) played the piece from SECOND_START (the first byte
# the new PCM took) on, within a second of the recorder connecting; silence between stretches of
# the piece (an underrun, a frozen server) must be followed by the piece where it stopped. What
# was never heard, from HEARD_END (the first server's) on, is at most 400 ms. Sets GAP_MS (-1
# when the recorder joined late and the gap cannot be told) and REACHED_MS.
# A recorder that joins a sink already playing records one quantum of silence (1024 frames) before
# the sound: so short a silence does not show that the recorder was there first.
check_heard_second() {
  local describe=$1 recording=$2 reference=$3 second_start=$4 heard_end=$5 kind at ref bytes
  GAP_MS=-1 REACHED_MS=-1
  "$describe" "$recording" "$reference" >"$recording.runs"
  echo "the second server played: $(tr '\n' ';' <"$recording.runs")"
  pieces_continue "$recording.runs" || fail "the second server played something else, or skipped or repeated the piece"
  local dropped=$DROPPED_BYTES
  [ "$dropped" -eq 0 ] || echo "the recording of the second server dropped $dropped bytes of the piece"
  read -r kind at ref bytes <<<"$(awk '$1 == "piece"' "$recording.runs" | head -1)"
  [ "$kind" = piece ] || { fail "the second server played nothing of the piece"; return 1; }
  if [ "$at" -gt "$recorder_join_bytes" ]; then
    [ "$ref" -eq "$second_start" ] ||
      fail "the second server's piece starts at byte $ref, the new PCM began at $second_start"
    REACHED_MS=$((at * 1000 / bytes_per_second))
    GAP_MS=$(((ref - heard_end + dropped) * 1000 / bytes_per_second))
    echo "sound reached the second server $REACHED_MS ms after its recorder connected"
    [ "$at" -lt "$bytes_per_second" ] || fail "sound reached the second server after more than 1 s"
    [ $((ref - heard_end + dropped)) -le "$max_unheard_bytes" ] ||
      fail "$GAP_MS ms of the piece were not heard (from byte $heard_end to $ref, and $dropped dropped later)"
  else
    [ "$ref" -ge "$second_start" ] || fail "the second server repeats the piece from byte $ref"
    echo "sound reached the second server before its recorder connected"
  fi
}

# check_resumed_play DESCRIBE DIR REFERENCE MIN_BYTES [ENDS_IN_SILENCE]: what a program played
# across one loss of the server: the tee (check_tee_resumed), DIR/heard1.raw recorded from the
# first server (check_heard_first), DIR/heard2.raw from the one that came back
# (check_heard_second). Silence between stretches of the piece is an underrun (sanitizer builds
# render slower than real time): the piece must go on after it where it stopped.
check_resumed_play() {
  local describe=$1 dir=$2 reference=$3 min_bytes=$4
  check_tee_resumed "$describe" "$dir" "$reference" "$min_bytes" "${5:-1}" || return
  check_heard_first "$describe" "$dir/heard1.raw" "$reference" "$TEE_FIRST_PCM"
  check_heard_second "$describe" "$dir/heard2.raw" "$reference" "$TEE_SECOND_START" "$HEARD_END"
}
