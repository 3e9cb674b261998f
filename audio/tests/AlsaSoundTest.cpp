// The sound service and the wave driver on the real ALSA library, with the test's own
// configuration: the default PCM writes what it is given to a file, or does not exist at all.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "audio/AlsaWaveDevice.h"
#include "audio/SoundOut.h"
#include "audio/WaveOut.h"
#include "testsupport/AlsaTestSupport.h"

namespace {

using namespace std::chrono_literals;

class AlsaSoundTest : public ::testing::Test {
 protected:
  void SetUp() override { SoundResetUnit(); }
  void TearDown() override { SoundResetUnit(); }
};

TEST_F(AlsaSoundTest, PlaysTheHookStreamThenSilenceOnceTheHookIsCleared) {
  TAlsaConfiguration Configuration(NullCaptureConfiguration);
  TAlsaWaveDevice Alsa;
  TCountingWaveDevice Device(Alsa);
  WaveSetDevice(&Device);
  TCounterRenderer Renderer;
  const TMethod<> Hook = TMethod<>::Of<&TCounterRenderer::Render>(&Renderer);
  SoundSetRenderHook(&Hook);

  const TWaveResult Started = SoundStart();
  ASSERT_TRUE(Started) << Started.Reason;
  ASSERT_TRUE(WaitUntil([&] { return Renderer.Calls.load() >= 64; }));
  SoundClearRenderHook();
  // Buffers queued before the clear (four) and one fill in progress may still carry the pattern.
  // A buffer is queued again once its sound is copied into the device's batch; the batch in hand
  // (at most five buffers' worth) may not have reached ALSA. Sixteen more requeues mean at least
  // ten silent buffers did.
  const int WritesAtClear = Device.Writes.load();
  ASSERT_TRUE(WaitUntil([&] { return Device.Writes.load() >= WritesAtClear + 16; }));
  SoundStop();
  const int HookCalls = Renderer.Calls.load();
  EXPECT_EQ(SoundUsers, 0);
  EXPECT_FALSE(WaveDeviceOpen);
  EXPECT_EQ(Alsa.Recoveries(), 0u);  // a null slave never runs dry
  // The buffers reach ALSA in batches of a period (100 ms, more than four buffers), not one by one.
  EXPECT_GT(Alsa.Writes(), 0u);
  EXPECT_LE(Alsa.Writes() * 4, static_cast<std::uint64_t>(Device.Writes.load()) + 8);

  ExpectCounterThenSilence(ReadSamples(Configuration.Dir() / "captured.raw"), 64, HookCalls);
}

// A refill on the device thread must never overlap a priming fill on the caller's thread, and
// the buffers must reach ALSA in fill order, even when priming fills are slower than a buffer.
std::atomic<bool> Filling{false};
std::atomic<int> Overlaps{0};
std::atomic<int> FillCount{0};
void SlowPrimingFill(void* Buffer, std::int32_t Size) {
  if (Filling.exchange(true, std::memory_order_acquire)) Overlaps.fetch_add(1);
  const int Index = FillCount.load(std::memory_order_relaxed);
  if (Index < 4) std::this_thread::sleep_for(30ms);  // longer than the 23 ms a buffer plays
  auto* Samples = static_cast<std::int16_t*>(Buffer);
  for (int i = 0; i < Size / 2; ++i) Samples[i] = static_cast<std::int16_t>(Index);
  FillCount.store(Index + 1, std::memory_order_relaxed);
  Filling.store(false, std::memory_order_release);
}

TEST_F(AlsaSoundTest, PrimingFillsNeverOverlapARefillAndPlayInOrder) {
  TAlsaConfiguration Configuration(NullCaptureConfiguration);
  Overlaps = 0;
  FillCount = 0;
  WaveSetBufferCount(4);
  WaveSetFillRoutines(SlowPrimingFill, {});
  WaveInit(44100, 2, 16, 1024);
  const TWaveResult Started = WaveStart();
  ASSERT_TRUE(Started) << Started.Reason;
  ASSERT_TRUE(WaitUntil([] { return FillCount.load() >= 40; }));
  WaveStop();
  WaveDone();
  EXPECT_EQ(Overlaps.load(), 0);

  const auto Samples = ReadSamples(Configuration.Dir() / "captured.raw");
  // All but the last few fills were played: four queued, one in progress and at most five in the
  // device's batch in hand may not have reached ALSA.
  ASSERT_GE(Samples.size(), 30u * BufferSamples);
  for (std::size_t i = 0; i < Samples.size(); ++i) {
    ASSERT_EQ(Samples[i], static_cast<std::int16_t>(i / BufferSamples)) << "sample " << i;
  }
}

TEST_F(AlsaSoundTest, AMissingCardIsReportedWithAlsasReason) {
  // What a machine without a sound card sees: the default PCM names a card that is not there.
  TAlsaConfiguration Configuration("pcm.!default { type hw card 31 device 0 }\n");
  const TWaveResult Started = SoundStart();
  EXPECT_FALSE(Started.Ok);
  EXPECT_EQ(Started.Reason, snd_strerror(-ENOENT));
  EXPECT_EQ(SoundUsers, 0);
  EXPECT_FALSE(WaveInitialised);
  EXPECT_FALSE(WaveDeviceOpen);
  SoundStop();  // no matching start: nothing
  EXPECT_EQ(SoundUsers, 0);
}

TEST_F(AlsaSoundTest, ADeviceCanStartAgainAfterAReset) {
  TAlsaConfiguration Configuration(NullCaptureConfiguration);
  WaveSetFillRoutines(SlowPrimingFill, {});  // fast after the first four fills
  FillCount = 4;
  WaveInit(44100, 2, 16, 1024);
  ASSERT_TRUE(WaveStart());
  ASSERT_TRUE(WaitUntil([] { return FillCount.load() >= 20; }));
  // Reset gives every buffer back and leaves the device paused; queued again (each header handed
  // to WaveOutProc as if it had just come back: refilled, then written on the control thread while
  // the device thread is not running), they play again.
  WaveStopping = true;
  WaveHandle->Reset();
  WaveStopping = false;
  const int FillsAtReset = FillCount.load();
  for (int i = 0; i < WaveBufferCount; ++i) {
    WaveOutProc(WaveHandle, WOM_DONE, 0, reinterpret_cast<std::uintptr_t>(&WaveHeaders[i]), 0);
  }
  WaveHandle->Start();
  ASSERT_TRUE(WaitUntil([&] { return FillCount.load() >= FillsAtReset + 20; }));
  WaveDone();
  EXPECT_FALSE(WaveDeviceOpen);
}

}  // namespace

namespace {

TEST_F(AlsaSoundTest, CloseEndsEvenWhenTheOwnerKeepsRequeuing) {
  TAlsaConfiguration Configuration(NullCaptureConfiguration);
  WaveSetFillRoutines(SlowPrimingFill, {});
  FillCount = 4;  // no slow fills
  WaveInit(44100, 2, 16, 1024);
  ASSERT_TRUE(WaveStart());
  ASSERT_TRUE(WaitUntil([] { return FillCount.load() >= 20; }));
  // Not stopping: every buffer given back on the way out is refilled and queued again, and
  // Close must still return (each is given back once; a hang here ends in the test's timeout).
  WaveHandle->Close();
  EXPECT_FALSE(WaveDeviceOpen);
  WaveHandle = nullptr;
  WaveDone();
}

}  // namespace
