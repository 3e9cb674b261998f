// A piece: the random generator it is composed from, the composer's layer counter, and the engine
// and sequencer that play it. Everything the start-up and the composer work on, as one object,
// so that any number of pieces can exist side by side (one playing, one being written to a file).
// The start-up (StartUp.h) fills it in; nothing in it is shared with another piece.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/Random.h"
#include "sequencer/EasyAnalogSintSequencer.h"
#include "synth/EasyAnalogSint.h"

class TPiece {
 public:
  // Draws from a generator of its own, at state 0 as the program's is when it starts.
  TPiece() : Random(OwnRandom) {}
  // Draws from Shared instead: the program's piece draws from the program's generator.
  explicit TPiece(TRandom& Shared) : Random(Shared) {}
  // The engine's tick hook points at this piece's sequencer, and Random may point into it:
  // a piece stays where it was made.
  TPiece(const TPiece&) = delete;
  TPiece& operator=(const TPiece&) = delete;

  TRandom& Random;
  std::int32_t TrackBase = 0;  // the first track of the layer the composer is writing
  // Empty until CreateSynthAndSequencer; the sequencer plays into the engine.
  std::unique_ptr<TAnalogMultiVoiceEngine> Synth;
  std::unique_ptr<TEasySequencer> Sequencer;

 private:
  TRandom OwnRandom;  // unused when the generator is shared
};
