// Renders a piece to a file or to standard output: exactly the stream the sound device gets,
// from the same start-up and the same Render(Out, 1024) calls.
#pragma once

#include <cstdint>
#include <string>

struct TRenderRequest {
  std::int32_t Seed = 0;
  std::string Path;            // .wav or .flac, or "-" for raw s16le on standard output
  std::int64_t Frames = 0;     // how many stereo frames to write
  int Threads = 1;             // threads sharing the voices of each tick; the bytes do not depend on it
};

// One whole cycle of the piece: 32768 ticks of 1837 frames, 22 min 45 s.
constexpr std::int64_t PieceCycleFrames = std::int64_t{32768} * 1837;

// Returns the process exit status: 0 written, 1 failure (reported on stderr), 2 bad request,
// 128 + signal when interrupted by SIGINT, SIGTERM, SIGHUP or SIGQUIT (nothing is left behind).
int RunRender(const TRenderRequest& Request);
