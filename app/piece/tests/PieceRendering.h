// Rendering a piece in tests exactly as the sound device and --render receive it, through the
// piece's one stream loop.
#pragma once

#include <cstdint>
#include <vector>

#include "app/piece/PieceStream.h"
#include "app/piece/StartUp.h"

// The next Frames frames of Piece (which must be started up), from whole buffers.
inline std::vector<std::int16_t> RenderFrames(TPiece& Piece, int Frames) {
  std::vector<std::int16_t> Out;
  Out.reserve(std::size_t(Frames) * TStreamFormat::Channels);
  RenderPieceStream(Piece, Frames, [] { return false; },
                    [&Out](const std::int16_t* Samples, std::int64_t Part, std::int64_t) {
                      Out.insert(Out.end(), Samples, Samples + Part * TStreamFormat::Channels);
                      return true;
                    });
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
