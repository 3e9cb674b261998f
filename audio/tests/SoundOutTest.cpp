#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "audio/SoundOut.h"
#include "audio/WaveOut.h"
#include "audio/tests/FakeWaveDevice.h"

namespace {

// A render hook that checks it gets a cleared buffer and writes a running sample counter.
struct TCountingRenderer {
  std::vector<std::int16_t*> Targets;
  int DirtyBuffers = 0;
  std::int16_t Next = 1;
  void Render() {
    Targets.push_back(SoundTarget);
    for (int i = 0; i < 2048; ++i) {
      if (SoundTarget[i] != 0) ++DirtyBuffers, i = 2048;
    }
    for (int i = 0; i < 2048; ++i) SoundTarget[i] = Next++;
  }
};

class SoundOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SoundResetUnit();
    WaveSetDevice(&Device);
  }
  void TearDown() override { SoundResetUnit(); }

  static bool AllZero(const std::vector<char>& Bytes) {
    for (char b : Bytes) {
      if (b != 0) return false;
    }
    return true;
  }

  TFakeWaveDevice Device;
};

// The stream frame of each buffer filled, as the hook sees it.
struct TFrameRecorder {
  std::vector<std::uint64_t> Frames;
  void Render() { Frames.push_back(SoundTargetFrame); }
};

// A pause rests the device (its buffers come back and are filled again, and nothing plays out at
// a close); a resume takes them back, so that they are filled again from where they were, and
// starts the device. The hook sees every buffer's stream frame, moved back by the take-back.
TEST_F(SoundOutTest, APauseRestsTheDeviceAndAResumeFillsAgainFromTheFramesTakenBack) {
  TFrameRecorder Recorder;
  const TMethod<> Hook = TMethod<>::Of<&TFrameRecorder::Render>(&Recorder);
  SoundSetRenderHook(&Hook);
  ASSERT_TRUE(SoundStart());
  Device.PlayOne();
  SoundTakeBack(5000);
  EXPECT_EQ(Device.Calls.back(), "TakeBack 5000");
  SoundPause();
  EXPECT_TRUE(SoundPaused());
  EXPECT_FALSE(Device.Started);
  SoundPlayOut(std::chrono::hours(1));  // returns at once: nothing queued is to be heard
  SoundResume(5000);
  EXPECT_FALSE(SoundPaused());
  EXPECT_TRUE(Device.Started);
  ASSERT_GE(Device.Calls.size(), 2u);
  EXPECT_EQ(Device.Calls[Device.Calls.size() - 2], "TakeBack 5000");
  Device.TakeBackQueued();
  const std::vector<std::uint64_t> Expected = {0, 1024, 2048, 3072,  // the start
                                               4096,                  // after one played
                                               5120, 6144, 7168, 8192,  // at the pause
                                               5120, 6144, 7168, 8192};  // taken back
  EXPECT_EQ(Recorder.Frames, Expected);
  SoundStop();
}

TEST_F(SoundOutTest, StartPlaysFourBuffersOf1024StereoFrames) {
  ASSERT_TRUE(SoundStart());
  EXPECT_EQ(SoundUsers, 1);
  EXPECT_EQ(WaveBufferCount, 4);
  EXPECT_EQ(WaveFillProc, &SoundFill);
  EXPECT_FALSE(WaveFillMethod);
  EXPECT_EQ(Device.Format.SampleRate, 44100u);
  EXPECT_EQ(Device.Format.Channels, 2);
  EXPECT_EQ(Device.Format.BitsPerSample, 16);
  EXPECT_EQ(Device.Format.BytesPerFrame(), 4u);
  EXPECT_EQ(WaveFormat.nBlockAlign, 4);
  EXPECT_EQ(WaveFormat.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(WaveBufferBytes, 4096);
  EXPECT_EQ(Device.Writes.size(), 4u);
  EXPECT_TRUE(Device.Started);
}

TEST_F(SoundOutTest, WithoutAHookEveryBufferIsSilence) {
  ASSERT_TRUE(SoundStart());
  // Noise in every buffer after priming: only the refills can make them silent again.
  for (int i = 0; i < 4; ++i) std::memset(WaveHeaders[i].lpData, 0x7F, 4096);
  for (int Round = 0; Round < 10; ++Round) Device.PlayOne();
  ASSERT_EQ(Device.Writes.size(), 14u);
  for (std::size_t i = 0; i < Device.Writes.size(); ++i) {
    EXPECT_EQ(Device.Writes[i].Bytes.size(), 4096u);
    EXPECT_TRUE(AllZero(Device.Writes[i].Bytes)) << "buffer " << i;
  }
}

TEST_F(SoundOutTest, TheHookRendersOnceIntoEachClearedBuffer) {
  TCountingRenderer Renderer;
  const TMethod<> Hook = TMethod<>::Of<&TCountingRenderer::Render>(&Renderer);
  SoundSetRenderHook(&Hook);
  ASSERT_TRUE(SoundStart());
  for (int Round = 0; Round < 6; ++Round) Device.PlayOne();
  ASSERT_EQ(Device.Writes.size(), 10u);
  ASSERT_EQ(Renderer.Targets.size(), 10u);
  EXPECT_EQ(Renderer.DirtyBuffers, 0);  // cleared although they held the previous render
  std::int16_t Expected = 1;
  for (std::size_t i = 0; i < Device.Writes.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<char*>(Renderer.Targets[i]), Device.Writes[i].Buffer->Bytes);
    std::vector<std::int16_t> Samples(2048);
    std::memcpy(Samples.data(), Device.Writes[i].Bytes.data(), 4096);
    for (std::int16_t s : Samples) ASSERT_EQ(s, Expected++) << "buffer " << i;
  }
}

TEST_F(SoundOutTest, AClearedHookGivesSilenceFromTheNextFillOn) {
  TCountingRenderer Renderer;
  const TMethod<> Hook = TMethod<>::Of<&TCountingRenderer::Render>(&Renderer);
  SoundSetRenderHook(&Hook);
  ASSERT_TRUE(SoundStart());
  SoundClearRenderHook();
  EXPECT_EQ(SoundRenderHook.load(), nullptr);
  for (int Round = 0; Round < 4; ++Round) Device.PlayOne();
  EXPECT_EQ(Renderer.Targets.size(), 4u);
  for (std::size_t i = 4; i < 8; ++i) EXPECT_TRUE(AllZero(Device.Writes[i].Bytes)) << i;
}

TEST_F(SoundOutTest, FillClearsHalfTheSizeInSamples) {
  const std::pair<std::int32_t, int> Cases[] = {{4096, 2048}, {8, 4}, {7, 3}, {0, 0}};
  for (auto [Size, Cleared] : Cases) {
    std::vector<std::int16_t> Buffer(2050, -1);
    SoundFill(Buffer.data(), Size);
    EXPECT_EQ(SoundTarget, Buffer.data());
    for (int i = 0; i < 2050; ++i) {
      ASSERT_EQ(Buffer[i], i < Cleared ? 0 : -1) << "size " << Size << " sample " << i;
    }
  }
}

TEST_F(SoundOutTest, TwoStartsAndOneStopKeepPlaying) {
  ASSERT_TRUE(SoundStart());
  ASSERT_TRUE(SoundStart());
  EXPECT_EQ(SoundUsers, 2);
  SoundStop();
  EXPECT_EQ(SoundUsers, 1);
  EXPECT_EQ(Device.Calls, (std::vector<std::string>{"Open", "Write 0", "Write 1", "Write 2",
                                                     "Write 3", "Start"}));
  Device.PlayOne();  // still playing: the buffer is refilled and queued again
  EXPECT_EQ(Device.Writes.size(), 5u);
  SoundStop();
  EXPECT_EQ(SoundUsers, 0);
  EXPECT_EQ(Device.Calls.back(), "Close");
  EXPECT_FALSE(WaveInitialised);
  EXPECT_FALSE(WaveDeviceOpen);
}

TEST_F(SoundOutTest, StopWithoutStartDoesNothing) {
  SoundStop();
  SoundStop();
  EXPECT_EQ(SoundUsers, 0);
  EXPECT_TRUE(Device.Calls.empty());
  ASSERT_TRUE(SoundStart());  // and a later start does start the device
  EXPECT_EQ(SoundUsers, 1);
  EXPECT_TRUE(Device.Started);
  EXPECT_EQ(Device.Writes.size(), 4u);
}

TEST_F(SoundOutTest, AnUnopenableDeviceIsReportedAndNotCounted) {
  Device.OpenFailure = "No such file or directory";
  const TWaveResult Result = SoundStart();
  EXPECT_FALSE(Result.Ok);
  EXPECT_EQ(Result.Reason, "No such file or directory");
  EXPECT_EQ(SoundUsers, 0);
  EXPECT_FALSE(WaveInitialised);
  SoundStop();
  EXPECT_EQ(SoundUsers, 0);
  EXPECT_EQ(Device.Calls, std::vector<std::string>{"Open"});
  Device.OpenFailure.clear();  // once the device is there, starting works
  ASSERT_TRUE(SoundStart());
  EXPECT_EQ(SoundUsers, 1);
}

}  // namespace
