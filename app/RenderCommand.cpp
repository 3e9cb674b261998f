/*
 * Runs the render command. It checks the path's format first, then installs handlers for the stop
 * signals, which set a flag that the render polls between buffers. It renders either to a file
 * through RenderPieceToFile or as raw frames to standard output through TStandardOutputSink, with
 * a progress bar fed after each buffer. The outcome is turned into the exit status and a message
 * on standard error.
 */
#include "app/RenderCommand.h"

#include <csignal>
#include <cstdio>

#include "app/AudioFileWriter.h"
#include "app/Progress.h"
#include "app/StopSignals.h"

namespace {

constexpr int SampleRate = 44100;

// Written only by the handler. It holds the last stop signal's number, so 0 means no stop was
// asked.
volatile std::sig_atomic_t InterruptSignal = 0;

void OnInterrupt(int Signal) { InterruptSignal = Signal; }

void CatchInterrupts() {
  struct sigaction Action {};
  Action.sa_handler = OnInterrupt;
  sigemptyset(&Action.sa_mask);
  const sigset_t Stop = StopSignals();
  // A sigset_t cannot be iterated, so every signal number is tested and only members of
  // StopSignals get the handler.
  for (int Signal = 1; Signal < NSIG; ++Signal) {
    if (sigismember(&Stop, Signal) == 1) sigaction(Signal, &Action, nullptr);
  }
}

// Raw bytes on standard output.
class TStandardOutputSink final : public TFrameSink {
 public:
  bool Write(const std::int16_t* Samples, std::int64_t Frames) override {
    // A frame is 4 bytes, two 16-bit samples in host byte order. fwrite counts whole frames, so
    // any short count is failure.
    return std::fwrite(Samples, 4, std::size_t(Frames), stdout) == std::size_t(Frames);
  }
  bool Finish() override { return std::fflush(stdout) == 0; }
  std::string Error() const override { return "cannot write to standard output"; }
  std::string Reason() const override { return Error(); }
};

}  // namespace

int RunRender(const TRenderRequest& Request) {
  const bool ToFile = Request.Path != "-";
  // These checks run again in RenderPieceToFile; here a bad request exits with 2 before handlers
  // are installed or anything is rendered.
  if (ToFile) {
    TAudioFileWriter::TKind Kind;
    if (!TAudioFileWriter::KindForPath(Request.Path, Kind)) {
      std::fprintf(stderr, "veltikan: cannot tell the format of '%s': use a name ending in .wav or .flac, or - for raw samples\n",
                   Request.Path.c_str());
      return 2;
    }
    if (Kind == TAudioFileWriter::TKind::Wav && Request.Frames > MaxWavFrames) {
      std::fprintf(stderr, "veltikan: too long for a .wav file; use .flac or -\n");
      return 2;
    }
  }
  CatchInterrupts();

  TProgressBar Progress(Request.Frames, SampleRate);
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
  // Only a file is mentioned, since its writer has already deleted the unfinished temporary file
  // on leaving RenderPieceToFile.
  if (ToFile) std::fprintf(stderr, "\nveltikan: interrupted; '%s' was not written\n", Request.Path.c_str());
  // Follows the shell's convention: SIGINT, signal 2, gives 130.
  return 128 + InterruptSignal;
}
