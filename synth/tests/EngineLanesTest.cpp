// The engine renders the same bytes and leaves the same voices behind whatever instruction set
// its voice renderer uses and however many threads share a tick: every supported set at 1, 2 and
// 3 threads against the reference (Scalar, one thread), through random voices and requests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "synth/EasyAnalogSint.h"
#include "synth/tests/EngineThreads.h"
#include "synth/tests/LaneSetTest.h"
#include "synth/tests/RandomVoice.h"

namespace {

// Posts random notes and releases at every tick and now and then replaces a voice wholesale.
struct TRandomPlayer {
  TAnalogMultiVoiceEngine& Engine;
  TRandomVoices Random;

  void Tick() {
    for (TVoice& v : Engine.Voices) {
      if (Random.Chance(0.02)) v = Random.Voice();
      if (Random.Chance(0.03)) v.NoteOn = true;
      if (Random.Chance(0.03)) v.NoteOff = true;
    }
  }
};

struct TRun {
  std::vector<std::int16_t> Out;
  std::vector<TVoice> VoicesAfter;
};

TRun Play(TLaneSet Set, int Threads, std::int32_t Tempo) {
  auto Engine = std::make_unique<TAnalogMultiVoiceEngine>();
  Engine->LaneSet = Set;
  Engine->SetThreads(Threads);
  Engine->Tempo = Tempo;
  Engine->MasterVolume = 0.05f;
  TRandomPlayer Player{*Engine, TRandomVoices(4242u)};
  for (TVoice& v : Engine->Voices) v = Player.Random.Voice();
  for (int k = 0; k < 40; ++k) Engine->Voices[k].Finished = true;  // some silent from the start
  Engine->OnTick = TMethod<>::Of<&TRandomPlayer::Tick>(&Player);

  TRun Run;
  const int Calls = 24, Frames = 1000;
  Run.Out.resize(2 * Calls * Frames);
  for (int c = 0; c < Calls; ++c) Engine->Render(&Run.Out[2 * c * Frames], Frames);
  Run.VoicesAfter.resize(TAnalogMultiVoiceEngine::VoiceCount);
  std::memcpy(Run.VoicesAfter.data(), Engine->Voices, sizeof Engine->Voices);
  return Run;
}

using EngineLanesEachSet = TLaneSetTest;

TEST_P(EngineLanesEachSet, EveryThreadCountRendersTheReferenceBytes) {
  // 1837 frames per tick as in the piece; 120 beats per minute gives 1378, not a multiple of 16.
  for (std::int32_t Tempo : {90, 120}) {
    const TRun Reference = Play(TLaneSet::Scalar, 1, Tempo);
    int Loud = 0;
    for (std::int16_t s : Reference.Out) Loud += s != 0;
    ASSERT_GT(Loud, static_cast<int>(Reference.Out.size() / 2)) << "the random voices are silent";

    for (int Threads : TestedThreadCounts({1, 2, 3})) {
      if (GetParam() == TLaneSet::Scalar && Threads == 1) continue;  // the reference itself
      const std::string Where = std::to_string(Threads) + " thread(s), tempo " + std::to_string(Tempo);
      const TRun Run = Play(GetParam(), Threads, Tempo);
      EXPECT_TRUE(Run.Out == Reference.Out) << Where << ": samples differ";
      EXPECT_EQ(std::memcmp(Run.VoicesAfter.data(), Reference.VoicesAfter.data(),
                            sizeof(TVoice) * Run.VoicesAfter.size()),
                0)
          << Where << ": voices differ";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachSet, EngineLanesEachSet,
                         testing::ValuesIn(EveryLaneSet),
                         LaneSetTestName);

TEST(EngineLanes, ThreadCountCanChangeBetweenCalls) {
  if (!EngineCanStartThreads) GTEST_SKIP() << "this build has no threads";
  auto Engine = std::make_unique<TAnalogMultiVoiceEngine>();
  EXPECT_EQ(Engine->Threads(), 1);
  EXPECT_EQ(Engine->LaneSet, BestLaneSet());
  std::int16_t Out[2 * 1024];
  for (int Threads : {2, 3, 1, 2}) {
    Engine->SetThreads(Threads);
    EXPECT_EQ(Engine->Threads(), Threads);
    Engine->Render(Out, 1024);
  }
  Engine->SetThreads(0);  // at least one
  EXPECT_EQ(Engine->Threads(), 1);
}

}  // namespace
