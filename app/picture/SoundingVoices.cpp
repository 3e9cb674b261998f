#include "app/picture/SoundingVoices.h"

#include "sequencer/EasyAnalogSintSequencer.h"

std::vector<TSoundingVoice> SoundingVoices(const TEasySequencer& Sequencer, int FirstTrack, int EndTrack) {
  constexpr std::int32_t Rows = TEasySequencer::RowCount;
  std::vector<TSoundingVoice> Voices;
  for (int t = FirstTrack; t < EndTrack; ++t) {
    const TEasySequencer::TTrack& Track = Sequencer.Cells[t];
    // A note still sounding at the end of the grid is ended by the track's first event, in the
    // next cycle: found before the notes are collected.
    std::int32_t FirstEvent = -1;
    for (std::int32_t Row = 0; Row < Rows && FirstEvent < 0; ++Row) {
      if (Track[Row] >= TEasySequencer::CellNoteOff) FirstEvent = Row;
    }
    if (FirstEvent < 0) continue;
    const std::size_t TrackStart = Voices.size();
    for (std::int32_t Row = FirstEvent; Row < Rows; ++Row) {
      const std::int32_t Cell = Track[Row];
      if (Cell < TEasySequencer::CellNoteOff) continue;  // empty, or a value the sequencer ignores
      if (Voices.size() > TrackStart && Voices.back().Rows == 0) Voices.back().Rows = Row - Voices.back().FirstRow;
      if (Cell > TEasySequencer::CellNoteOff) Voices.push_back({t, Row, 0, Cell});
    }
    if (Voices.size() > TrackStart && Voices.back().Rows == 0) {
      Voices.back().Rows = Rows + FirstEvent - Voices.back().FirstRow;
    }
  }
  return Voices;
}
