// The fixture of the tests that lose or freeze the sound server while playing: the sound service
// plays numbered frames (TFrameCounterRenderer) on the ALSA device into a PulseAudio server of
// the test's own, so a capture says exactly which frames were played. Skipped where PulseAudio
// cannot be installed.
#pragma once

#include <gtest/gtest.h>

#include "audio/AlsaWaveDevice.h"
#include "audio/SoundOut.h"
#include "audio/WaveOut.h"
#include "runtime/Method.h"
#include "testsupport/AlsaTestSupport.h"

class TPulseCounterTest : public ::testing::Test {
 protected:
  // Everything ready but the start.
  void SetUp() override {
    SoundResetUnit();
    SKIP_WITHOUT_PULSEAUDIO();
    ASSERT_TRUE(Pulse.Started());
    WaveSetDevice(&Alsa);
    SoundSetRenderHook(&Hook);
  }
  void TearDown() override { SoundResetUnit(); }

  TPulseSandbox Pulse;
  TAlsaWaveDevice Alsa;
  TFrameCounterRenderer Renderer;
  const TMethod<> Hook = TMethod<>::Of<&TFrameCounterRenderer::Render>(&Renderer);
};
