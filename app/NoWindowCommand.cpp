#include "app/NoWindowCommand.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>

#include "app/RenderAudio.h"
#include "app/SoundDeviceReport.h"
#include "app/StartUp.h"
#include "app/StopSignals.h"
#include "audio/SoundOut.h"

int RunWithoutWindow(std::int32_t Seed) {
  // Blocked before any thread starts, so the device thread inherits the mask: the stop signals are
  // taken only by the sigwait below, and never interrupt ALSA calls.
  const sigset_t Stop = StopSignals();
  pthread_sigmask(SIG_BLOCK, &Stop, nullptr);

  StartUpWithoutWindow(ProgramPiece, Seed);
  // Stays installed until the sound has stopped: a fill may still call through it just after
  // the clear.
  static TPiecePlayer Player(ProgramPiece);
  static const TMethod<> Hook = TMethod<>::Of<&TPiecePlayer::RenderAudio>(&Player);
  SoundSetRenderHook(&Hook);
  const TWaveResult Started = SoundStart();
  if (!Started) {
    SoundClearRenderHook();
    std::fprintf(stderr, "veltikan: cannot open the sound device: %s\n", Started.Reason.c_str());
    return 1;
  }
  std::fprintf(stderr, "veltikan: playing the piece for seed %d; Ctrl-C stops it\n", int(Seed));

  WaitForSignalReportingSound(Stop);

  // As closing the window: silence from the next refill on, the buffers already queued play out,
  // then the device stops.
  SoundClearRenderHook();
  SoundPlayOut(CloseWait);
  SoundStop();
  if (const std::uint64_t Underruns = SoundRecoveries(); Underruns != 0) {
    std::fprintf(stderr, "veltikan: %llu underruns recovered\n",
                 static_cast<unsigned long long>(Underruns));
  }
  return 0;
}
