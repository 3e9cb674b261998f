/*
 * Renders a piece into a TFrameSink, and for files also checks the name and adapts a
 * TAudioFileWriter to that sink. RenderPieceToFile judges the name, builds the tags and an
 * optional cover, opens the writer, and passes a TFileSink to RenderPieceFrames. Its stream loop
 * hands each buffer to the sink and then reports progress.
 */
#include "app/files/PieceFileRender.h"

#include "app/files/AudioFileWriter.h"
#include "app/piece/PieceStream.h"
#include "app/piece/PieceTags.h"
#include "app/piece/StartUp.h"

namespace {

class TFileSink final : public TFrameSink {
 public:
  // Holds a reference, so the writer must outlive the sink, as File does in RenderPieceToFile.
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

  const TStreamEnd End = RenderPieceStream(
      Piece, Request.Frames, [&Watch] { return Watch.ShouldStop && Watch.ShouldStop(); },
      [&](const std::int16_t* Samples, std::int64_t Frames, std::int64_t FramesDone) {
        if (!Sink.Write(Samples, Frames)) return false;
        // Progress only counts frames the sink accepted.
        if (Watch.Progress) Watch.Progress(FramesDone);
        return true;
      });
  if (End == TStreamEnd::Stopped) return {TRenderEnding::Stopped, {}, {}};
  // Short-circuit: Finish runs only when the stream ran to its end. Either failure returns the
  // sink's Error and Reason.
  if (End == TStreamEnd::Refused || !Sink.Finish()) return Failure(Sink);
  return {TRenderEnding::Written, {}, {}};
}

TRenderFile JudgeRenderFile(const TRenderRequest& Request) {
  TRenderFile File;
  if (!TAudioFileWriter::KindForPath(Request.Path, File.Kind)) {
    File.Problem = TRenderFile::TProblem::UnknownFormat;
  } else if (File.Kind == TAudioFileWriter::TKind::Wav && Request.Frames > MaxWavFrames) {
    File.Problem = TRenderFile::TProblem::TooLongForWav;
  }
  return File;
}

TRenderOutcome RenderPieceToFile(const TRenderRequest& Request, const TRenderWatch& Watch) {
  const TRenderFile Judged = JudgeRenderFile(Request);
  switch (Judged.Problem) {
    case TRenderFile::TProblem::UnknownFormat: {
      const std::string Reason = "the name ends in neither .wav nor .flac";
      // Neither problem touches the disk, so the final name keeps what it had.
      return {TRenderEnding::Failed, "cannot tell the format of '" + Request.Path + "': " + Reason, Reason};
    }
    case TRenderFile::TProblem::TooLongForWav: {
      const std::string Reason = "too long for a .wav file";
      return {TRenderEnding::Failed, "cannot write '" + Request.Path + "': " + Reason, Reason};
    }
    case TRenderFile::TProblem::None:
      break;
  }
  TAudioFileWriter File;  // an unfinished file is abandoned when this goes out of scope
  const bool Wav = Judged.Kind == TAudioFileWriter::TKind::Wav;
  TPieceTags Tags = PieceTags(Request.Seed, Request.Frames, Wav ? "wav" : "flac");
  // The cover is drawn only for .flac, and on the thread that calls this function.
  if (!Wav && Request.DrawFrontCover) Tags.FrontCoverPng = Request.DrawFrontCover();
  if (!File.Open(Request.Path, Judged.Kind, Tags)) return {TRenderEnding::Failed, File.Error(), File.Reason()};
  TFileSink Sink(File);
  return RenderPieceFrames(Request, Sink, Watch);
}
