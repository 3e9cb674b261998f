// The sound service through ALSA's pulse plugin into a PulseAudio null sink: a device that is
// paced in real time, so a late refill makes it run dry.
#include <gtest/gtest.h>

#include "audio/AlsaWaveDevice.h"
#include "audio/SoundOut.h"
#include "audio/WaveOut.h"
#include "testsupport/AlsaTestSupport.h"

namespace {

TEST(AlsaPulseTest, AnUnderrunIsRecoveredAndCountedAndNoFrameIsSkipped) {
  SoundResetUnit();
  TPulseSandbox Pulse;
  SKIP_WITHOUT_PULSEAUDIO();
  ASSERT_TRUE(Pulse.Started());
  TAlsaWaveDevice Alsa;
  TCountingWaveDevice Device(Alsa);
  WaveSetDevice(&Device);
  // One refill takes 1 s, far longer than everything queued (ALSA's 300 ms and four buffers).
  TCounterRenderer Renderer;
  Renderer.StallAtCall = 20;
  Renderer.Stall = std::chrono::milliseconds(1000);
  const TMethod<> Hook = TMethod<>::Of<&TCounterRenderer::Render>(&Renderer);
  SoundSetRenderHook(&Hook);

  const TWaveResult Started = SoundStart();
  ASSERT_TRUE(Started) << Started.Reason;
  ASSERT_TRUE(WaitUntil([&] { return Renderer.Calls.load() >= 40; }));
  SoundClearRenderHook();
  const int WritesAtClear = Device.Writes.load();
  ASSERT_TRUE(WaitUntil([&] { return Device.Writes.load() >= WritesAtClear + 16; }));  // see AlsaSoundTest
  SoundStop();
  const int HookCalls = Renderer.Calls.load();

  EXPECT_GE(Alsa.Recoveries(), 1u);
  EXPECT_EQ(SoundRecoveries(), Alsa.Recoveries());
  ExpectCounterThenSilence(ReadSamples(Pulse.Dir() / "tee.raw"), 40, HookCalls);
  SoundResetUnit();
}

}  // namespace
