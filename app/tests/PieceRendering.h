// Rendering a piece in tests exactly as the sound device and --render receive it: buffers of
// 1024 frames, one Render call each.
#pragma once

#include <cstdint>
#include <vector>

#include "app/StartUp.h"

// The next Frames frames of Piece (which must be started up).
inline std::vector<std::int16_t> RenderFrames(TPiece& Piece, int Frames) {
  std::vector<std::int16_t> Out(2 * (Frames + 1024));
  for (int Done = 0; Done < Frames; Done += 1024) Piece.Synth->Render(&Out[2 * Done], 1024);
  Out.resize(2 * std::size_t(Frames));
  return Out;
}

// The first Frames frames of the piece for Seed, from a piece of its own.
inline std::vector<std::int16_t> RenderPiece(std::int32_t Seed, int Frames, TLaneSet Set = BestLaneSet(),
                                             int Threads = 1) {
  TPiece Piece;
  StartUpWithoutWindow(Piece, Seed);
  Piece.Synth->LaneSet = Set;
  Piece.Synth->SetThreads(Threads);
  return RenderFrames(Piece, Frames);
}
