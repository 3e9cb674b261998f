/*
 * Checks the engine's basic contract through its public fields. It covers the tick length for a
 * tempo, and when Render runs ticks: only once the ring holds too few rendered frames for the
 * call. It also covers silence with no hook and finished voices, how the mix ring's sums become
 * 16-bit output, and which fields CopyVoice copies. TTickLog, hooked to OnTick, records WritePos
 * each time a tick starts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "synth/EasyAnalogSint.h"

namespace {

// Engine must be set before the first Render, since Tick reads it.
struct TTickLog {
  TAnalogMultiVoiceEngine* Engine = nullptr;
  std::vector<std::int64_t> WritePosAtTick;
  void Tick() { WritePosAtTick.push_back(Engine->WritePos); }
};

TEST(Engine, TickFramesFollowTheTempo) {
  auto Engine = std::make_unique<TAnalogMultiVoiceEngine>();
  EXPECT_EQ(Engine->TickFrames(), 1378);  // 120 beats per minute
  Engine->Tempo = 90;
  EXPECT_EQ(Engine->TickFrames(), 1837);
}

TEST(Engine, RendersWholeTicksOnlyWhenTheRingRunsShort) {
  auto Engine = std::make_unique<TAnalogMultiVoiceEngine>();
  Engine->Tempo = 90;
  TTickLog Log{Engine.get(), {}};
  Engine->OnTick = TMethod<>::Of<&TTickLog::Tick>(&Log);
  std::int16_t Out[2048];
  // At 1837 frames per tick, call 1 reads 0..1024 past WritePos 0, so one tick runs. Call 2 needs
  // 2048 > 1837, so another runs. Call 3 needs 3072 ≤ 3674, so none runs. Call 4 needs 4096 >
  // 3674, so a third runs.
  const std::vector<std::vector<std::int64_t>> TicksAfterCall = {
      {0}, {0, 1837}, {0, 1837}, {0, 1837, 3674}};
  for (const auto& Expected : TicksAfterCall) {
    Engine->Render(Out, 1024);
    EXPECT_EQ(Log.WritePosAtTick, Expected);
  }
  EXPECT_EQ(Engine->ReadPos, 4096);
  EXPECT_EQ(Engine->WritePos, 5511);
}

TEST(Engine, SilentWithNoHookAndFinishedVoices) {
  auto Engine = std::make_unique<TAnalogMultiVoiceEngine>();
  std::vector<std::int16_t> Out(2 * 2000, 1);
  for (int Call = 0; Call < 5; ++Call) {
    Engine->Render(Out.data(), 2000);
    for (std::int16_t s : Out) ASSERT_EQ(s, 0);
  }
}

TEST(Engine, MasterVolumeScalesAndTruncatesTheSums) {
  auto Engine = std::make_unique<TAnalogMultiVoiceEngine>();
  Engine->MasterVolume = 0.05f;  // just above 0.05
  // The sums are scaled and truncated toward zero: 19 gives 0.95, so 0; -39 gives -1.95, so -1; 20
  // just exceeds 1, so 1.
  const std::int32_t Sums[][2] = {{19, -39}, {20, -40}, {655360, -655360}, {655359, 1}};
  const std::int16_t Expected[][2] = {{0, -1}, {1, -2}, {std::int16_t(32768), std::int16_t(-32768)},
                                      {32767, 0}};
  std::memcpy(Engine->MixRing, Sums, sizeof Sums);
  Engine->WritePos = 4;  // pretend these frames are rendered: no tick runs
  std::int16_t Out[4][2];
  Engine->Render(&Out[0][0], 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Out[i][0], Expected[i][0]) << "sum " << Sums[i][0];
    EXPECT_EQ(Out[i][1], Expected[i][1]) << "sum " << Sums[i][1];
  }
}

TEST(Engine, CopyVoiceCopiesParametersAndRequestsButNotState) {
  auto Engine = std::make_unique<TAnalogMultiVoiceEngine>();
  TVoice& Src = Engine->Voices[3];
  Src.Osc1Step = 777;
  Src.AmpRelease = 0.2f;
  Src.Pan = 0.25f;
  Src.NoteOn = true;
  Src.Osc1Phase = 42;
  Src.Finished = false;
  TVoice& Dest = Engine->Voices[9];
  Dest.FilterPos = 1.5f;
  Engine->CopyVoice(9, 3);
  EXPECT_EQ(Dest.Osc1Step, 777);
  EXPECT_EQ(Dest.AmpRelease, 0.2f);
  EXPECT_EQ(Dest.Pan, 0.25f);
  EXPECT_TRUE(Dest.NoteOn);
  // State fields keep Dest's own values, so Src's phase 42 and Finished false do not carry over.
  EXPECT_EQ(Dest.Osc1Phase, 0u);
  EXPECT_TRUE(Dest.Finished);
  EXPECT_EQ(Dest.FilterPos, 1.5f);

  const TVoice Before = Src;
  // Copying a voice onto itself leaves it unchanged byte for byte.
  Engine->CopyVoice(3, 3);
  EXPECT_EQ(std::memcmp(&Before, &Src, sizeof Src), 0);
}

}  // namespace
