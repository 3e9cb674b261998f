#include "app/commandline/NoWindowCommand.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>

#include "app/commandline/Duration.h"
#include "app/commandline/StopSignals.h"
#include "app/piece/StartUp.h"
#include "app/playback/RenderAudio.h"
#include "app/playback/SoundDeviceReport.h"
#include "audio/SoundOut.h"
#include "runtime/StreamFormat.h"

int RunWithoutWindow(std::int32_t Seed, std::optional<std::int64_t> StopAfterFrames) {
  // Blocked before any thread starts, so the device thread inherits the mask: the stop signals are
  // taken only by the sigwait below, and never interrupt ALSA calls.
  const sigset_t Stop = StopSignals();
  pthread_sigmask(SIG_BLOCK, &Stop, nullptr);

  StartUpWithoutWindow(ProgramPiece, Seed);
  // Stays installed until the sound has stopped: a fill may still call through it just after
  // the clear.
  static TPiecePlayer Player(ProgramPiece);
  // Set before the first buffer: the timer counts from the piece's first frame.
  if (StopAfterFrames) Player.SleepTimer.Set(*StopAfterFrames);
  static const TMethod<> Hook = TMethod<>::Of<&TPiecePlayer::RenderAudio>(&Player);
  SoundSetRenderHook(&Hook);
  const TWaveResult Started = SoundStart();
  if (!Started) {
    SoundClearRenderHook();
    std::fprintf(stderr, "veltikan: cannot open the sound device: %s\n", Started.Reason.c_str());
    return 1;
  }
  if (StopAfterFrames) {
    std::fprintf(stderr, "veltikan: playing the piece for seed %d; it fades out and stops after %s, Ctrl-C stops it sooner\n",
                 int(Seed), DurationText(*StopAfterFrames / TStreamFormat::SampleRate).c_str());
  } else {
    std::fprintf(stderr, "veltikan: playing the piece for seed %d; Ctrl-C stops it\n", int(Seed));
  }

  WaitForSignalReportingSound(Stop, &Player.SleepTimer);

  // As closing the window: silence from the next refill on, the buffers already queued play out,
  // then the device stops. After the timer's end the hook renders silence already.
  SoundClearRenderHook();
  SoundPlayOut(CloseWait);
  SoundStop();
  if (const std::uint64_t Underruns = SoundRecoveries(); Underruns != 0) {
    std::fprintf(stderr, "veltikan: %llu underruns recovered\n",
                 static_cast<unsigned long long>(Underruns));
  }
  return 0;
}
