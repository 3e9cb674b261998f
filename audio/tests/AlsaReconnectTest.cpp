// The ALSA device when its sound server goes away while playing: ALSA's pulse plugin in front of
// a PulseAudio server of the test's own, which the test ends and starts again on the same socket,
// as a desktop's sound server restarts. Every frame the device played is numbered, so the capture
// says exactly what was lost, repeated or reordered.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/tests/PulseCounterTest.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Frames ALSA holds ahead of the speaker, at most: all of it is lost with the server.
constexpr std::size_t BufferedFrames = 44100ull * TAlsaWaveDevice::LatencyMicroseconds / 1000000;

double SecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double>(TClock::now() - Start).count();
}

class AlsaReconnectTest : public TPulseCounterTest {
 protected:
  void SetUp() override {
    TPulseCounterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const TWaveResult Started = SoundStart();
    ASSERT_TRUE(Started) << Started.Reason;
  }

  // Ends the server and waits until the device has noticed.
  void LoseTheServer() {
    Pulse.Stop();
    ASSERT_TRUE(WaitUntil([&] { return Alsa.Events().Lost(); }));
  }
};

TEST_F(AlsaReconnectTest, ARestartedServerGetsThePieceFromWhereItStoppedWithinASecond) {
  ASSERT_TRUE(WaitUntil([&] { return Renderer.Calls.load() >= 40; }));  // about a second played
  LoseTheServer();
  // Nothing is given back while there is no device, so nothing is rendered: the piece waits.
  const int CallsWhileLost = Renderer.Calls.load();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(Renderer.Calls.load(), CallsWhileLost) << "rendered while no device was there";
  EXPECT_TRUE(Alsa.Events().Lost());

  ASSERT_TRUE(Pulse.Restart());  // accepting clients from here
  const auto Accepting = TClock::now();
  const std::uint64_t WritesBefore = Alsa.Writes();
  ASSERT_TRUE(WaitUntil([&] { return Alsa.Writes() > WritesBefore; }));
  const double FirstWrite = SecondsSince(Accepting);
  std::printf("first write to the restarted server %.0f ms after it accepted clients\n", FirstWrite * 1000);
  EXPECT_LT(FirstWrite, 1.0);
  ASSERT_TRUE(WaitUntil([&] { return Renderer.Calls.load() >= CallsWhileLost + 40; }));
  SoundClearRenderHook();
  const std::uint64_t WritesAtClear = Alsa.Writes();
  ASSERT_TRUE(WaitUntil([&] { return Alsa.Writes() >= WritesAtClear + 4; }));  // 400 ms of silence
  SoundStop();

  const TWaveDeviceEvents Events = Alsa.Events();
  EXPECT_EQ(Events.Losses, 1u);
  EXPECT_EQ(Events.Returns, 1u);
  EXPECT_FALSE(Events.LossReason.empty());
  EXPECT_GT(Events.OutageSeconds, 1.0);
  EXPECT_LT(Events.OutageSeconds, 30.0);
  EXPECT_EQ(Alsa.Recoveries(), 0u) << "the loss is no underrun";

  // Frames 1, 2, 3, ... with at most one forward jump of what ALSA held, then silence only.
  int Files = 0;
  const std::vector<std::int16_t> Samples = ReadJoinedSamples(Pulse.Dir() / "tee.raw", &Files);
  EXPECT_EQ(Files, 2) << "the first PCM's file and the one opened after the return";
  ASSERT_EQ(Samples.size() % 2, 0u);
  const std::size_t Frames = Samples.size() / 2;
  std::size_t Frame = 0, Jumps = 0, JumpFrames = 0;
  std::uint32_t Expected = 1;
  for (; Frame < Frames; ++Frame) {
    const std::uint32_t Number = TFrameCounterRenderer::FrameAt(Samples, Frame);
    if (Number == 0) break;  // the silence after the clear
    if (Number != Expected) {
      ASSERT_GT(Number, Expected) << "frame " << Frame << " repeats or goes back";
      ++Jumps;
      JumpFrames += Number - Expected;
    }
    Expected = Number + 1;
  }
  std::printf("%zu frames played, %zu of them after the return; %zu frames skipped\n", Frame,
              Frame - static_cast<std::size_t>(CallsWhileLost) * BufferSamples / 2, JumpFrames);
  EXPECT_LE(Jumps, 1u);
  EXPECT_LE(JumpFrames, BufferedFrames);
  EXPECT_GE(Expected - 1, static_cast<std::uint32_t>(CallsWhileLost + 30) * BufferSamples / 2)
      << "the piece went on after the return";
  EXPECT_GE(Frames - Frame, 4410u) << "at least 100 ms of silence after the clear";
  for (; Frame < Frames; ++Frame) {
    ASSERT_EQ(TFrameCounterRenderer::FrameAt(Samples, Frame), 0u) << "sound after the silence began";
  }
}

TEST_F(AlsaReconnectTest, StoppingWhileTheServerIsAwayEndsAtOnce) {
  ASSERT_TRUE(WaitUntil([&] { return Renderer.Calls.load() >= 10; }));
  LoseTheServer();
  std::this_thread::sleep_for(1500ms);  // a few attempts to reopen, the wait between them growing
  const auto Stopping = TClock::now();
  SoundStop();
  const double Stop = SecondsSince(Stopping);
  std::printf("stopped in %.1f ms while looking for the device\n", Stop * 1000);
  EXPECT_LT(Stop, 0.2);
  EXPECT_FALSE(WaveDeviceOpen);
  EXPECT_EQ(Alsa.Events().Returns, 0u);
}

// A stop that comes while the device is opened again, at different moments of the reopen: the
// device thread opens a PCM and sets it up while the control thread asks it to end and closes
// what it leaves (under ThreadSanitizer, any unordered access to the PCM shows).
TEST_F(AlsaReconnectTest, AStopRacingAReopenIsSafe) {
  const std::chrono::milliseconds Delays[] = {0ms, 40ms, 90ms, 110ms, 150ms, 300ms};
  for (const auto Delay : Delays) {
    SCOPED_TRACE(Delay.count());
    const std::uint64_t WritesBefore = Alsa.Writes();
    if (!WaveDeviceOpen) {
      const TWaveResult Started = SoundStart();
      ASSERT_TRUE(Started) << Started.Reason;
    }
    ASSERT_TRUE(WaitUntil([&] { return Alsa.Writes() > WritesBefore; }));
    LoseTheServer();
    ASSERT_TRUE(Pulse.Restart());
    std::this_thread::sleep_for(Delay);
    const auto Stopping = TClock::now();
    SoundStop();
    EXPECT_LT(SecondsSince(Stopping), 0.5);
    EXPECT_FALSE(WaveDeviceOpen);
  }
}

}  // namespace
