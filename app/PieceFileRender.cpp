/*
 * Renders the piece for a seed into a frame sink one buffer at a time, and wraps that for .wav and
 * .flac files. RenderPieceToFile checks the extension and the .wav length limit, opens a
 * TAudioFileWriter and hands it through TFileSink to RenderPieceFrames. That function builds its
 * own piece, renders 1024-frame buffers and writes only the frames still wanted. The watch's
 * callbacks can stop it between buffers and receive progress, and the outcome is Written, Stopped
 * or Failed with the sink's texts.
 */
#include "app/PieceFileRender.h"

#include <algorithm>
#include <vector>

#include "app/AudioFileWriter.h"
#include "app/StartUp.h"

namespace {

constexpr int BufferFrames = 1024;  // what the sound service asks for each time

// Forwards each call to the writer it refers to, so the writer must outlive it.
class TFileSink final : public TFrameSink {
 public:
  explicit TFileSink(TAudioFileWriter& File) : File(File) {}
  bool Write(const std::int16_t* Samples, std::int64_t Frames) override { return File.Write(Samples, Frames); }
  bool Finish() override { return File.Finish(); }
  std::string Error() const override { return File.Error(); }
  std::string Reason() const override { return File.Reason(); }

 private:
  TAudioFileWriter& File;
};

TRenderOutcome Failure(const TFrameSink& Sink) { return {TRenderEnding::Failed, Sink.Error(), Sink.Reason()}; }

}  // namespace

TRenderOutcome RenderPieceFrames(const TRenderRequest& Request, TFrameSink& Sink, const TRenderWatch& Watch) {
  // A piece of its own: the program's piece belongs to the player.
  TPiece Piece;
  StartUpWithoutWindow(Piece, Request.Seed);
  Piece.Synth->SetThreads(Request.Threads);

  std::vector<std::int16_t> Buffer(2 * BufferFrames);
  // Every buffer is rendered whole, so the engine sees the same Render calls as live playback;
  // only Take frames are written. With Frames 2500, the buffers start at 0, 1024 and 2048 and
  // write 1024, 1024 and 452 frames. With Frames 0, nothing is rendered but Finish still runs.
  for (std::int64_t Done = 0; Done < Request.Frames; Done += BufferFrames) {
    // The stop check runs before each buffer. A stop leaves the sink unfinished, and a file's
    // writer then abandons its temporary file.
    if (Watch.ShouldStop && Watch.ShouldStop()) return {TRenderEnding::Stopped, {}, {}};
    Piece.Synth->Render(Buffer.data(), BufferFrames);
    const std::int64_t Take = std::min<std::int64_t>(BufferFrames, Request.Frames - Done);
    if (!Sink.Write(Buffer.data(), Take)) return Failure(Sink);
    // Progress is given the total number of frames written so far.
    if (Watch.Progress) Watch.Progress(Done + Take);
  }
  if (!Sink.Finish()) return Failure(Sink);
  return {TRenderEnding::Written, {}, {}};
}

TRenderOutcome RenderPieceToFile(const TRenderRequest& Request, const TRenderWatch& Watch) {
  TAudioFileWriter File;  // an unfinished file is abandoned when this goes out of scope
  TAudioFileWriter::TKind Kind;
  if (!TAudioFileWriter::KindForPath(Request.Path, Kind)) {
    const std::string Reason = "the name ends in neither .wav nor .flac";
    return {TRenderEnding::Failed, "cannot tell the format of '" + Request.Path + "': " + Reason, Reason};
  }
  // Checked before anything is created on disk.
  if (Kind == TAudioFileWriter::TKind::Wav && Request.Frames > MaxWavFrames) {
    const std::string Reason = "too long for a .wav file";
    return {TRenderEnding::Failed, "cannot write '" + Request.Path + "': " + Reason, Reason};
  }
  if (!File.Open(Request.Path, Kind)) return {TRenderEnding::Failed, File.Error(), File.Reason()};
  TFileSink Sink(File);
  return RenderPieceFrames(Request, Sink, Watch);
}
