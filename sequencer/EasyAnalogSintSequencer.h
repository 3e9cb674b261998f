// The step sequencer: 128 tracks of event cells, track t driving voice t of the engine.
// The engine calls Step once per tick; every second tick one row is read and turned into
// note-on and note-off requests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "runtime/StreamFormat.h"

class TAnalogMultiVoiceEngine;

class TEasySequencer {
 public:
  static constexpr int TrackCount = 128;
  static constexpr int RowCount = 16384;
  // A row lasts two ticks, so the whole grid plays in 32768 ticks; then it starts over.
  static constexpr std::int32_t CycleTicks = 2 * RowCount;

  // Cell values: 0 nothing, 1 note-off, above 1 note-on with that main-oscillator phase step.
  // Negative values do nothing.
  enum : std::int32_t { CellEmpty = 0, CellNoteOff = 1 };

  using TTrack = std::array<std::int32_t, RowCount>;
  // Gives the grid's memory back to the system.
  struct TGridRelease {
    void operator()(TTrack* Tracks) const;
  };

  TEasySequencer();  // all cells empty: 8 MiB, allocated here and never during playback

  // One tick: on even positions reads row Position / 2 into the engine's voices.
  void Step();

  TAnalogMultiVoiceEngine* Engine = nullptr;  // set by the owner
  std::int32_t SampleRate = TStreamFormat::SampleRate;
  std::unique_ptr<TTrack[], TGridRelease> Cells;  // Cells[track][row]
  std::int32_t Position = 0;        // tick counter, 0 .. CycleTicks - 1
};
