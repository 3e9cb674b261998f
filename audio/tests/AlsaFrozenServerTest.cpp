// The ALSA device when its sound server hangs, or is not there at all: a PulseAudio server of the test's own stopped with
// SIGSTOP, its socket still open, as a deadlocked or swapped-out server is. Through the pulse
// plugin, opening its PCM then waits about 30 s, and starting, preparing or dropping one waits for
// an answer with no limit. Nothing the owner calls may wait that long, and once the server goes
// on, so does the piece, frame for frame.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/tests/PulseCounterTest.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// What a call that must not wait on the server may take: the device's own deadline and a margin
// for a loaded machine.
constexpr double BoundedMilliseconds =
    std::chrono::duration<double, std::milli>(TAlsaWaveDevice::StopWait + 400ms).count();

double MillisecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

class AlsaFrozenServerTest : public TPulseCounterTest {
 protected:
  void NextCase() {
    SoundResetUnit();
    Renderer.Next = 1;
    Renderer.Calls = 0;
    WaveSetDevice(&Alsa);
    SoundSetRenderHook(&Hook);
  }

  // Starts the sound; returns how long SoundStart took.
  double Start() {
    const auto Starting = TClock::now();
    const TWaveResult Started = SoundStart();
    EXPECT_TRUE(Started) << Started.Reason;
    return MillisecondsSince(Starting);
  }

  // Stops the sound; returns how long SoundStop took.
  double Stop() {
    const auto Stopping = TClock::now();
    SoundStop();
    EXPECT_FALSE(WaveDeviceOpen);
    return MillisecondsSince(Stopping);
  }

  // The frames the PCM took: 1, 2, 3, ... without a gap, then only silence (the hook cleared).
  void ExpectThePieceUnbroken(std::uint32_t AtLeast) {
    int Files = 0;
    const std::vector<std::int16_t> Samples = ReadJoinedSamples(Pulse.Dir() / "tee.raw", &Files);
    EXPECT_EQ(Files, 1) << "the device was never opened again";
    const std::size_t Frames = Samples.size() / 2;
    std::size_t Frame = 0;
    for (; Frame < Frames && TFrameCounterRenderer::FrameAt(Samples, Frame) != 0; ++Frame) {
      ASSERT_EQ(TFrameCounterRenderer::FrameAt(Samples, Frame), Frame + 1) << "frame " << Frame;
    }
    EXPECT_GE(Frame, AtLeast);
    for (; Frame < Frames; ++Frame) ASSERT_EQ(TFrameCounterRenderer::FrameAt(Samples, Frame), 0u);
  }

  // Lets the piece play on for a while after the server answers again, then stops it cleanly.
  void PlayOnThenStop() {
    const std::uint64_t WritesBefore = Alsa.Writes();
    ASSERT_TRUE(WaitUntil([&] { return Alsa.Writes() >= WritesBefore + 10; })) << "no sound after the thaw";
    SoundClearRenderHook();
    const std::uint64_t WritesAtClear = Alsa.Writes();
    ASSERT_TRUE(WaitUntil([&] { return Alsa.Writes() >= WritesAtClear + 4; }));
    EXPECT_LT(Stop(), 1000.0);
  }
};

TEST_F(AlsaFrozenServerTest, AServerFrozenBeforeTheStartIsWaitedForInTheBackground) {
  for (const bool Thawed : {true, false}) {
    SCOPED_TRACE(Thawed ? "thawed" : "never thawed");
    Pulse.Freeze();
    const double Starting = Start();
    std::printf("started in %.0f ms with the server frozen\n", Starting);
    EXPECT_LT(Starting, BoundedMilliseconds);
    EXPECT_TRUE(WaveDeviceOpen);
    const TWaveDeviceEvents Pending = Alsa.Events();
    EXPECT_TRUE(Pending.Lost());
    EXPECT_EQ(Pending.LossReason, "the sound server does not answer");
    EXPECT_EQ(Renderer.Calls.load(), 4) << "only the priming fills: the piece waits";
    std::this_thread::sleep_for(300ms);
    if (Thawed) {
      Pulse.Thaw();
      ASSERT_TRUE(WaitUntil([&] { return Alsa.Events().Returns == 1; }));
      EXPECT_GT(Alsa.Events().OutageSeconds, 0.3);
      PlayOnThenStop();
      ExpectThePieceUnbroken(10 * 4410);
    } else {
      const double Stopping = Stop();
      std::printf("stopped in %.0f ms with the server frozen\n", Stopping);
      EXPECT_LT(Stopping, BoundedMilliseconds);
      Pulse.Restart();  // the thread left behind ends with the old server; a new one for the next case
    }
    NextCase();
  }
}

TEST_F(AlsaFrozenServerTest, AServerFrozenWhilePlayingHoldsNeitherTheStopNorThePiece) {
  for (const bool Thawed : {true, false}) {
    SCOPED_TRACE(Thawed ? "thawed" : "never thawed");
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Renderer.Calls.load() >= 20; }));
    Pulse.Freeze();
    std::this_thread::sleep_for(1500ms);
    if (Thawed) {
      Pulse.Thaw();
      PlayOnThenStop();
      ExpectThePieceUnbroken(static_cast<std::uint32_t>(Renderer.Calls.load() - 8) * BufferSamples / 2);
      EXPECT_EQ(Alsa.Events().Losses, 0u);
    } else {
      SoundClearRenderHook();
      const auto Closing = TClock::now();
      SoundPlayOut(std::chrono::milliseconds(500));
      const double PlayOut = MillisecondsSince(Closing);
      const double Stopping = Stop();
      std::printf("played out for %.0f ms, stopped in %.0f ms with the server frozen\n", PlayOut, Stopping);
      EXPECT_LT(PlayOut + Stopping, 1000.0);
      Pulse.Restart();
    }
    NextCase();
  }
}

// Without any server the open fails at once, and says so in the user's terms.
TEST_F(AlsaFrozenServerTest, NoServerAtAllFailsAtOnceAndSaysSo) {
  Pulse.Stop();
  const auto Starting = TClock::now();
  const TWaveResult Started = SoundStart();
  EXPECT_LT(MillisecondsSince(Starting), 400.0);
  EXPECT_FALSE(Started);
  EXPECT_EQ(Started.Reason, "no sound server answers (Connection refused)");
  EXPECT_FALSE(WaveDeviceOpen);
  EXPECT_EQ(SoundUsers, 0);
}

}  // namespace
