#include "app/commandline/RenderCommand.h"

#include <csignal>
#include <cstdio>

#include "app/commandline/Progress.h"
#include "app/commandline/StopSignals.h"
#include "runtime/StreamFormat.h"

namespace {

volatile std::sig_atomic_t InterruptSignal = 0;

void OnInterrupt(int Signal) { InterruptSignal = Signal; }

// Raw bytes on standard output.
class TStandardOutputSink final : public TFrameSink {
 public:
  bool Write(const std::int16_t* Samples, std::int64_t Frames) override {
    return std::fwrite(Samples, TStreamFormat::FrameBytes, std::size_t(Frames), stdout) == std::size_t(Frames);
  }
  bool Finish() override { return std::fflush(stdout) == 0; }
  std::string Error() const override { return "cannot write to standard output"; }
  std::string Reason() const override { return Error(); }
};

}  // namespace

int RunRender(const TRenderRequest& Request) {
  const bool ToFile = Request.Path != "-";
  // Said before anything is rendered, with what to type instead.
  switch (ToFile ? JudgeRenderFile(Request).Problem : TRenderFile::TProblem::None) {
    case TRenderFile::TProblem::UnknownFormat:
      std::fprintf(stderr, "veltikan: cannot tell the format of '%s': use a name ending in .wav or .flac, or - for raw samples\n",
                   Request.Path.c_str());
      return 2;
    case TRenderFile::TProblem::TooLongForWav:
      std::fprintf(stderr, "veltikan: too long for a .wav file; use .flac or -\n");
      return 2;
    case TRenderFile::TProblem::None:
      break;
  }
  CatchStopSignals(OnInterrupt);

  TProgressBar Progress(Request.Frames, TStreamFormat::SampleRate);
  TRenderWatch Watch;
  Watch.Progress = [&](std::int64_t Done) { Progress.Update(Done); };
  Watch.ShouldStop = [] { return InterruptSignal != 0; };
  TStandardOutputSink Output;
  const TRenderOutcome Outcome = ToFile ? RenderPieceToFile(Request, Watch) : RenderPieceFrames(Request, Output, Watch);

  switch (Outcome.Ending) {
    case TRenderEnding::Written:
      Progress.Finish();
      return 0;
    case TRenderEnding::Failed:
      std::fprintf(stderr, "veltikan: %s\n", Outcome.Error.c_str());
      return 1;
    case TRenderEnding::Stopped:
      break;
  }
  // After SIGHUP standard error may be a pipe whose reader has gone with the terminal: the
  // message is then lost, but must not turn the exit status into SIGPIPE's.
  std::signal(SIGPIPE, SIG_IGN);
  if (ToFile) std::fprintf(stderr, "\nveltikan: interrupted; '%s' was not written\n", Request.Path.c_str());
  return 128 + InterruptSignal;
}
