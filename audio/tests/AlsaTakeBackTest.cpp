// Taking back what the device holds unheard: what the listener hears is every frame the render
// hook gave, from the first frame not heard on, once each and in order, with no break. On PCMs
// that hand what they are written on at once (the tests' own, which knows what it played, and
// ALSA's pulse plugin into a PulseAudio null sink, recorded at the sink's monitor), what ALSA
// holds plays on and only what has not reached it comes back.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "audio/AlsaWaveDevice.h"
#include "audio/SoundOut.h"
#include "audio/WaveOut.h"
#include "testsupport/AlsaTestSupport.h"

namespace {

// A render hook that numbers each frame by its stream frame, from 1 (left: the low 16 bits,
// right: the high ones), so that a recording says which frame each one is; it notes every buffer
// that starts before the one it filled last ended.
struct TStreamFrameRenderer {
  std::uint64_t Expected = 0;
  std::atomic<int> Calls{0};
  std::atomic<int> TakenBack{0};

  void Render() {
    if (SoundTargetFrame < Expected) TakenBack.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < BufferSamples / 2; ++i) {
      const auto Number = static_cast<std::uint32_t>(SoundTargetFrame + i + 1);
      SoundTarget[2 * i] = static_cast<std::int16_t>(Number & 0xFFFF);
      SoundTarget[2 * i + 1] = static_cast<std::int16_t>(Number >> 16);
    }
    Expected = SoundTargetFrame + BufferSamples / 2;
    Calls.fetch_add(1, std::memory_order_release);
  }
};

// parec on the sandbox's sink monitor, into File.
class TRecorder {
 public:
  TRecorder(const std::filesystem::path& Dir, const std::filesystem::path& File) {
    const std::string Pid = (Dir / "recorder.pid").string();
    const std::string Command = "PULSE_SERVER=unix:" + (Dir / "pulse.sock").string() + " HOME=" + (Dir / "home").string() +
                                " parec -d v.monitor --format=s16le --rate=44100 --channels=2 --raw --latency-msec=10 > " +
                                File.string() + " 2>/dev/null & echo $! > " + Pid;
    if (std::system(Command.c_str()) == 0) std::ifstream(Pid) >> ProcessId;
    // The monitor gives silence as soon as the recorder has joined.
    WaitUntil([&] { return std::filesystem::exists(File) && std::filesystem::file_size(File) > 0; });
  }
  ~TRecorder() {
    if (ProcessId > 0) kill(ProcessId, SIGTERM);
  }

 private:
  int ProcessId = 0;
};

std::uint32_t FrameNumber(const std::vector<std::int16_t>& Samples, std::size_t Frame) {
  return static_cast<std::uint16_t>(Samples[2 * Frame]) | (std::uint32_t{static_cast<std::uint16_t>(Samples[2 * Frame + 1])} << 16);
}

// Plays Renderer's frames and asks for a take-back after each of Waits (in milliseconds).
void PlayWithTakeBacks(TStreamFrameRenderer& Renderer, std::initializer_list<int> Waits) {
  const TMethod<> Hook = TMethod<>::Of<&TStreamFrameRenderer::Render>(&Renderer);
  SoundSetRenderHook(&Hook);
  const TWaveResult Started = SoundStart();
  ASSERT_TRUE(Started) << Started.Reason;
  for (int Wait : Waits) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Wait));
    SoundTakeBack(1 << 15);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  SoundClearRenderHook();
  SoundStop();
}

TEST(AlsaTakeBackTest, WhatThePcmPlayedIsEveryFrameOnceInOrder) {
  SoundResetUnit();
  TAlsaConfiguration Configuration("pcm_type.veltikan_test { lib \"" VELTIKAN_TEST_PCM_PLUGIN "\" }\n"
                                   "pcm.!default { type veltikan_test folder \"@DIR@\" }\n");
  TStreamFrameRenderer Renderer;
  // Once while it plays steadily, twice right after another, once soon after the start.
  PlayWithTakeBacks(Renderer, {500, 300, 20, 1, 400});
  EXPECT_GE(Renderer.TakenBack.load(), 4);

  // What it played: the frames it took up to where it stopped (its runs from a prepare to a stop).
  const std::vector<std::int16_t> Taken = ReadSamples(Configuration.Dir() / "taken.0");
  std::ifstream Stops(Configuration.Dir() / "stops.0");
  std::size_t Start = 0;
  std::uint32_t Next = 1;
  for (std::size_t TakenFrames, PlayedFrames; Stops >> TakenFrames >> PlayedFrames; Start += TakenFrames) {
    ASSERT_LE(2 * (Start + TakenFrames), Taken.size());
    for (std::size_t Frame = Start; Frame < Start + PlayedFrames; ++Frame, ++Next)
      ASSERT_EQ(FrameNumber(Taken, Frame), Next) << "at frame " << Frame - Start << " of a run";
  }
  EXPECT_GT(Next, 44100u) << "less than a second played";
  SoundResetUnit();
}

TEST(AlsaTakeBackTest, EveryFrameIsHeardOnceFromTheFirstFrameNotHeard) {
  SoundResetUnit();
  TPulseSandbox Pulse;
  SKIP_WITHOUT_PULSEAUDIO();
  ASSERT_TRUE(Pulse.Started());
  const auto Heard = Pulse.Dir() / "heard.raw";
  std::vector<std::int16_t> Samples;
  TStreamFrameRenderer Renderer;
  {
    TRecorder Recorder(Pulse.Dir(), Heard);
    PlayWithTakeBacks(Renderer, {800, 400, 30, 600});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the recorder's last frames
  }
  Samples = ReadSamples(Heard);
  EXPECT_GE(Renderer.TakenBack.load(), 3) << "the plugin took nothing back";

  // Silence while the recorder waits, then frames 1, 2, 3, ... in order, then silence.
  std::size_t Frame = 0;
  const std::size_t Frames = Samples.size() / 2;
  while (Frame < Frames && Samples[2 * Frame] == 0 && Samples[2 * Frame + 1] == 0) ++Frame;
  std::uint32_t Next = 1;
  for (; Frame < Frames; ++Frame, ++Next) {
    const std::uint32_t Number = FrameNumber(Samples, Frame);
    if (Number == 0) break;
    ASSERT_EQ(Number, Next) << "at frame " << Frame << " of the recording";
  }
  EXPECT_GT(Next, 44100u) << "less than a second heard";
  for (; Frame < Frames; ++Frame) ASSERT_EQ(Samples[2 * Frame] | Samples[2 * Frame + 1], 0) << "sound after the end";
  SoundResetUnit();
}

}  // namespace
