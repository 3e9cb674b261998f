// Writing a piece from its first frame, exactly as the sound device would get it: a piece object
// of its own, started up as a player's is, rendered by the piece's one stream loop. The command
// line's --render and the window's save share this, so their files are the same.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/files/AudioFileWriter.h"

struct TRenderRequest {
  std::int32_t Seed = 0;
  std::string Path;            // .wav or .flac; the command line also takes "-" (raw s16le on standard output)
  std::int64_t Frames = 0;     // how many stereo frames to write
  int Threads = 1;             // threads sharing the voices of each tick; the bytes do not depend on it
  // A .flac file's front cover, as a PNG file's bytes; called by the thread that renders, so that
  // drawing it keeps no window waiting. Empty: no cover.
  std::function<std::string()> DrawFrontCover;
};

// Where the frames go. Write gets them in order; Finish is called once after the last.
class TFrameSink {
 public:
  virtual ~TFrameSink() = default;
  virtual bool Write(const std::int16_t* Samples, std::int64_t Frames) = 0;
  virtual bool Finish() = 0;
  // After a false from Write or Finish: what went wrong, as a whole sentence, and its bare reason
  // ("Permission denied") for a message that names the file itself.
  virtual std::string Error() const = 0;
  virtual std::string Reason() const = 0;
};

struct TRenderWatch {
  std::function<void(std::int64_t FramesDone)> Progress;  // after each buffer is written; may be empty
  std::function<bool()> ShouldStop;                      // asked before each buffer; may be empty
};

enum class TRenderEnding { Written, Stopped, Failed };

struct TRenderOutcome {
  TRenderEnding Ending = TRenderEnding::Failed;
  std::string Error, Reason;  // when Failed, as TFrameSink's
};

// What Request.Path says of the file before anything is made: its kind, by its name, or why it
// cannot take the render (a name that is neither .wav nor .flac, a .wav file longer than the
// format can hold).
struct TRenderFile {
  enum class TProblem { None, UnknownFormat, TooLongForWav };
  TProblem Problem = TProblem::None;
  TAudioFileWriter::TKind Kind = TAudioFileWriter::TKind::Flac;  // when Problem is None
};
TRenderFile JudgeRenderFile(const TRenderRequest& Request);

// Renders Request.Frames frames of the piece for Request.Seed into Sink (Request.Path unused).
// A stop leaves Finish uncalled.
TRenderOutcome RenderPieceFrames(const TRenderRequest& Request, TFrameSink& Sink, const TRenderWatch& Watch);

// The same into the .wav or .flac file Request.Path (by its extension), which appears under its
// name only when complete; a stop or a failure leaves nothing behind and the name as it was.
TRenderOutcome RenderPieceToFile(const TRenderRequest& Request, const TRenderWatch& Watch);

// The longest .wav file the format can hold (its sizes are 32-bit), in frames.
// A kilobyte is kept for the header and the tags before the samples.
constexpr std::int64_t MaxWavFrames = (std::int64_t{0xFFFFFFFF} - 1024) / 4;
