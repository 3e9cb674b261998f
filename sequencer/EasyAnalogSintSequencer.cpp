#include "sequencer/EasyAnalogSintSequencer.h"

#include "synth/EasyAnalogSint.h"

TEasySequencer::TEasySequencer() : Cells(std::make_unique<TTrack[]>(TrackCount)) {}

void TEasySequencer::Step() {
  if (Position % 2 == 0) {
    const int Row = Position / 2;
    for (int t = 0; t < TrackCount; ++t) {
      const std::int32_t Cell = Cells[t][Row];
      TVoice& Voice = Engine->Voices[t];
      if (Cell > CellNoteOff) {
        // A pending note-off stays: the voice resets first, then releases.
        Voice.NoteOn = true;
        Voice.Osc1Step = Cell;
      } else if (Cell == CellNoteOff) {
        Voice.NoteOff = true;
      }
    }
  }
  Position = (Position + 1) % CycleTicks;
}
