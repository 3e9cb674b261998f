// The stream a piece makes: how long one cycle of it lasts, and the one loop that renders it as
// the sound device asks for it, buffer by buffer. A file, standard output, the stream tool and the
// tests all render through RenderPieceStream, and the players make the same Render calls, so what
// is written and what is played are the same bytes by construction.
#pragma once

#include <cstdint>
#include <vector>

#include "app/piece/Piece.h"
#include "runtime/StreamFormat.h"

// The piece's tempo in beats per minute: a tick is a sixteenth of a beat, 1837 frames.
inline constexpr std::int32_t PieceTempo = 90;

// One whole cycle of the piece, after which it starts over: every row of the sequencer's grid,
// 32768 ticks of 1837 frames, 22 min 45 s.
inline constexpr std::int64_t PieceCycleFrames =
    std::int64_t{TEasySequencer::CycleTicks} * TAnalogMultiVoiceEngine::TickFramesAt(PieceTempo);

enum class TStreamEnd { Complete, Stopped, Refused };

// Renders the first Frames frames of Piece (started up, not yet played) in buffers of
// TStreamFormat::BufferFrames, one Render call each. Before each buffer it asks ShouldStop()
// (true: Stopped); then it hands the buffer to Take(Samples, Frames, FramesDone), the last one
// cut short to what was asked for (false: Refused, nothing more is rendered).
template <typename TShouldStop, typename TTake>
TStreamEnd RenderPieceStream(TPiece& Piece, std::int64_t Frames, TShouldStop&& ShouldStop, TTake&& Take) {
  constexpr std::int32_t BufferFrames = TStreamFormat::BufferFrames;
  std::vector<std::int16_t> Buffer(TStreamFormat::BufferSamples);
  for (std::int64_t Done = 0; Done < Frames; Done += BufferFrames) {
    if (ShouldStop()) return TStreamEnd::Stopped;
    Piece.Synth->Render(Buffer.data(), BufferFrames);
    const std::int64_t Part = Frames - Done < BufferFrames ? Frames - Done : BufferFrames;
    if (!Take(Buffer.data(), Part, Done + Part)) return TStreamEnd::Refused;
  }
  return TStreamEnd::Complete;
}
