# Shell functions for tests that take the sound server away while the program plays and start it
# again on the same socket, as a desktop's sound server restarts (scripts/pulse-sandbox.sh runs
# it). A recorder on the sink's monitor keeps what each server played: silence until the first
# byte, then exactly the bytes played. The caller defines fail MESSAGE and sources
# scripts/pulse-sandbox.sh first.

bytes_per_second=176400  # 44100 frames of 4 bytes
alsa_buffer_bytes=52920  # the 300 ms the ALSA device holds ahead of the speaker

# start_recorder DIR FILE: records the sink of the sandbox in DIR into FILE; sets RECORDER_PID.
start_recorder() {
  PULSE_SERVER="unix:$1/pulse.sock" HOME="$1/home" parec -d v.monitor --format=s16le --rate=44100 \
    --channels=2 --raw --latency-msec=10 >"$2" 2>/dev/null &
  RECORDER_PID=$!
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

# pieces_continue RUNS: true when each stretch of the piece in RUNS (describe_stream's lines)
# starts where the one before it ended in the piece.
pieces_continue() {
  awk '$1 == "piece" { if (seen && $3 != next_byte) bad = 1; seen = 1; next_byte = $3 + $4 } END { exit bad }' "$1"
}

# check_resumed_play DESCRIBE DIR REFERENCE MIN_BYTES: what a program played across one loss of
# the server is checked against REFERENCE (the piece as rendered), with DESCRIBE (the
# describe_stream tool):
# - the tee's files, joined, are the piece from its start, then (after the reopen) the piece's
#   next bytes, skipping at most what ALSA held, at least MIN_BYTES of them, then silence;
# - the first server played the piece from its start up to what it had when it went away
#   (DIR/heard1.raw), the second one the piece from the first byte the new PCM took, nothing of
#   it again (DIR/heard2.raw), and within a second of its recorder connecting. Silence between
#   stretches of the piece is an underrun (sanitizer builds render slower than real time): the
#   piece must go on after it where it stopped.
check_resumed_play() {
  local describe=$1 dir=$2 reference=$3 min_bytes=$4
  [ -f "$dir/tee.raw.0001" ] || { fail "the device was not opened again (no tee.raw.0001)"; return; }
  [ -f "$dir/tee.raw.0002" ] && fail "the device was opened more than twice"
  local first_pcm kind at ref bytes
  first_pcm=$(stat -c %s "$dir/tee.raw")
  cat "$dir/tee.raw" "$dir/tee.raw.0001" >"$dir/joined.raw"
  "$describe" "$dir/joined.raw" "$reference" >"$dir/joined.runs"
  echo "the tee, joined: $(tr '\n' ';' <"$dir/joined.runs")"
  local next=0 piece_after=0 silence_seen=0
  while read -r kind at ref bytes; do
    case $kind in
      piece)
        [ "$silence_seen" -eq 0 ] || fail "piece after the silence in the tee: $kind $at $ref $bytes"
        [ "$ref" -ge "$next" ] || fail "the tee repeats the piece at byte $at (from $ref, after $next)"
        [ $((ref - next)) -le "$alsa_buffer_bytes" ] || fail "the tee skips $((ref - next)) bytes at byte $at"
        [ "$next" -eq 0 ] || [ "$ref" -eq "$next" ] || echo "the tee skips $((ref - next)) bytes at $at"
        [ "$at" -ne 0 ] || [ "$ref" -eq 0 ] || fail "the tee does not start with the piece"
        local end=$((at + bytes))
        [ "$end" -gt "$first_pcm" ] && piece_after=$((piece_after + end - (at > first_pcm ? at : first_pcm)))
        next=$((ref + bytes)) ;;
      silence) silence_seen=1 ;;
      *) fail "the tee has bytes that are neither the piece nor silence at $at ($bytes)" ;;
    esac
  done <"$dir/joined.runs"
  [ "$silence_seen" -eq 1 ] || fail "no silence after the piece in the tee"
  [ "$piece_after" -ge "$min_bytes" ] || fail "only $piece_after bytes of the piece went to the new device"

  "$describe" "$dir/heard1.raw" "$reference" >"$dir/heard1.runs"
  "$describe" "$dir/heard2.raw" "$reference" >"$dir/heard2.runs"
  echo "the first server played: $(tr '\n' ';' <"$dir/heard1.runs")"
  echo "the second server played: $(tr '\n' ';' <"$dir/heard2.runs")"
  grep -q -v -e '^piece' -e '^silence' "$dir/heard1.runs" "$dir/heard2.runs" && fail "a server played something else"
  pieces_continue "$dir/heard1.runs" || fail "the first server's piece skips or repeats"
  pieces_continue "$dir/heard2.runs" || fail "the second server's piece skips or repeats"
  local heard_end
  heard_end=$(awk '$1 == "piece" { end = $3 + $4 } END { print end + 0 }' "$dir/heard1.runs")
  [ "$(awk '$1 == "piece" { print $3; exit }' "$dir/heard1.runs")" = 0 ] || fail "the first server did not start with the piece"
  echo "lost with the first server: $((first_pcm - heard_end)) bytes ($(((first_pcm - heard_end) * 1000 / bytes_per_second)) ms)"
  # The recorder's own lag (10 ms asked, a period at most) adds to what looks lost.
  [ "$heard_end" -le "$first_pcm" ] && [ $((first_pcm - heard_end)) -le $((alsa_buffer_bytes + 17640)) ] ||
    fail "the first server played up to byte $heard_end of the piece; the first PCM took $first_pcm"
  local silence_before second_start
  read -r kind at ref bytes <<<"$(awk '$1 == "piece"' "$dir/heard2.runs" | head -1)"
  [ "$kind" = piece ] || { fail "the second server played nothing of the piece"; return; }
  second_start=$ref silence_before=$at
  if [ "$silence_before" -gt 0 ]; then
    [ "$second_start" -eq "$first_pcm" ] ||
      fail "the second server's piece starts at byte $second_start, the first PCM took $first_pcm"
    echo "sound reached the second server $((silence_before * 1000 / bytes_per_second)) ms after its recorder connected"
    [ "$silence_before" -lt "$bytes_per_second" ] || fail "sound reached the second server after more than 1 s"
  else
    [ "$second_start" -ge "$first_pcm" ] || fail "the second server repeats the piece from byte $second_start"
    echo "sound reached the second server before its recorder connected"
  fi
}
