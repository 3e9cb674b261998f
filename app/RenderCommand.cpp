#include "app/RenderCommand.h"

#include <csignal>
#include <cstdio>
#include <vector>

#include "app/AudioFileWriter.h"
#include "app/Progress.h"
#include "app/StartUp.h"
#include "app/StopSignals.h"

namespace {

constexpr int BufferFrames = 1024;  // what the sound service asks for each time
constexpr int SampleRate = 44100;

volatile std::sig_atomic_t InterruptSignal = 0;

void OnInterrupt(int Signal) { InterruptSignal = Signal; }

void CatchInterrupts() {
  struct sigaction Action {};
  Action.sa_handler = OnInterrupt;
  sigemptyset(&Action.sa_mask);
  const sigset_t Stop = StopSignals();
  for (int Signal = 1; Signal < NSIG; ++Signal) {
    if (sigismember(&Stop, Signal) == 1) sigaction(Signal, &Action, nullptr);
  }
}

// Where the frames go: a file through the writer, or raw bytes on standard output.
struct TSink {
  TAudioFileWriter* File = nullptr;
  std::string Error;

  bool Write(const std::int16_t* Samples, std::int64_t Frames) {
    if (File != nullptr) {
      if (File->Write(Samples, Frames)) return true;
      Error = File->Error();
      return false;
    }
    if (std::fwrite(Samples, 4, std::size_t(Frames), stdout) == std::size_t(Frames)) return true;
    Error = "cannot write to standard output";
    return false;
  }

  // A file appears under its name only now; standard output is flushed.
  bool Finish() {
    if (File != nullptr) {
      if (File->Finish()) return true;
      Error = File->Error();
      return false;
    }
    if (std::fflush(stdout) == 0) return true;
    Error = "cannot write to standard output";
    return false;
  }
};

}  // namespace

int RunRender(const TRenderRequest& Request) {
  TAudioFileWriter File;  // an unfinished file is abandoned when this goes out of scope
  TSink Sink;
  if (Request.Path != "-") {
    TAudioFileWriter::TKind Kind;
    if (!TAudioFileWriter::KindForPath(Request.Path, Kind)) {
      std::fprintf(stderr, "veltikan: cannot tell the format of '%s': use a name ending in .wav or .flac, or - for raw samples\n",
                   Request.Path.c_str());
      return 2;
    }
    // A WAV file cannot hold more than 4 GiB of samples.
    if (Kind == TAudioFileWriter::TKind::Wav && Request.Frames > (std::int64_t{0xFFFFFFFF} - 64) / 4) {
      std::fprintf(stderr, "veltikan: too long for a .wav file; use .flac or -\n");
      return 2;
    }
    if (!File.Open(Request.Path, Kind)) {
      std::fprintf(stderr, "veltikan: %s\n", File.Error().c_str());
      return 1;
    }
    Sink.File = &File;
  }
  CatchInterrupts();

  // A piece of its own: the program's piece belongs to the player.
  TPiece Piece;
  StartUpWithoutWindow(Piece, Request.Seed);
  Piece.Synth->SetThreads(Request.Threads);

  TProgressBar Progress(Request.Frames, SampleRate);
  std::vector<std::int16_t> Buffer(2 * BufferFrames);
  for (std::int64_t Done = 0; Done < Request.Frames; Done += BufferFrames) {
    if (InterruptSignal != 0) {
      // After SIGHUP standard error may be a pipe whose reader has gone with the terminal: the
      // message is then lost, but must not turn the exit status into SIGPIPE's.
      std::signal(SIGPIPE, SIG_IGN);
      if (Sink.File != nullptr) std::fprintf(stderr, "\nveltikan: interrupted; '%s' was not written\n", Request.Path.c_str());
      return 128 + InterruptSignal;
    }
    Piece.Synth->Render(Buffer.data(), BufferFrames);
    const std::int64_t Take = std::min<std::int64_t>(BufferFrames, Request.Frames - Done);
    if (!Sink.Write(Buffer.data(), Take)) {
      std::fprintf(stderr, "veltikan: %s\n", Sink.Error.c_str());
      return 1;
    }
    Progress.Update(Done + Take);
  }
  if (!Sink.Finish()) {
    std::fprintf(stderr, "veltikan: %s\n", Sink.Error.c_str());
    return 1;
  }
  Progress.Finish();
  return 0;
}
