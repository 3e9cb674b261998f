// What the sequencer's grid makes each voice sound, read as the sequencer plays it: a voice sounds
// from a note-on until the next note-off or note-on on its track, around the cycle's end if need
// be. The picture is drawn from these rather than from how the composer fills the grid.
#pragma once

#include <cstdint>
#include <vector>

class TEasySequencer;

struct TSoundingVoice {
  std::int32_t Track = 0;
  std::int32_t FirstRow = 0;  // the note-on's row
  // Rows it sounds, up to the row that ends it: 1 .. RowCount (a lone note-on sounds all the
  // cycle round). FirstRow + Rows may pass RowCount: it ends in the next cycle.
  std::int32_t Rows = 0;
  std::int32_t Step = 0;  // the main oscillator's phase step, as in the cell

  friend bool operator==(const TSoundingVoice&, const TSoundingVoice&) = default;
};

// Every note of tracks FirstTrack .. EndTrack - 1, track by track, each in the order of its rows.
std::vector<TSoundingVoice> SoundingVoices(const TEasySequencer& Sequencer, int FirstTrack, int EndTrack);
