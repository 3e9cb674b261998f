// The engine's buffers cannot be overrun from outside: a tempo whose tick would not fit the tick
// scratch is refused, the longest and the shortest accepted ticks render the reference's bytes on
// every instruction set, and a request for more frames than the ring holds beside a tick is
// served in parts, with the bytes of many small requests. (The sanitizer build checks that no
// buffer is touched out of bounds on the way.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "synth/EasyAnalogSint.h"
#include "synth/tests/EngineThreads.h"
#include "synth/tests/LaneSetTest.h"
#include "synth/tests/RandomVoice.h"

namespace {

using TEngine = TAnalogMultiVoiceEngine;

// The tick length as the engine defines it, in 64-bit so that no tempo overflows it.
std::int64_t TickFramesAt(std::int64_t Tempo) {
  return static_cast<std::int64_t>(TEngine::SampleRate / ((Tempo / 60.0) * 16.0));
}

TEST(EngineBounds, ATempoIsTakenOnlyWhenItsTickFitsTheScratch) {
  struct TCase {
    std::int32_t Tempo;
    bool Taken;
    std::int32_t TickFrames;  // after the assignment
  };
  constexpr std::int32_t Most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t Least = std::numeric_limits<std::int32_t>::min();
  const TCase Cases[] = {
      {90, true, 1837},     {81, true, 2041},     {80, false, 1378}, {1, false, 1378},
      {0, false, 1378},     {-90, false, 1378},   {Least, false, 1378},
      {165375, true, 1},    {165376, false, 1378}, {Most, false, 1378},
  };
  for (const TCase& c : Cases) {
    auto Engine = std::make_unique<TEngine>();  // tempo 120, 1378 frames per tick
    Engine->Tempo = c.Tempo;
    const std::string Where = "tempo " + std::to_string(c.Tempo);
    EXPECT_EQ(TEngine::AcceptsTempo(c.Tempo), c.Taken) << Where;
    EXPECT_EQ(static_cast<std::int32_t>(Engine->Tempo), c.Taken ? c.Tempo : 120) << Where;
    EXPECT_EQ(Engine->TickFrames(), c.TickFrames) << Where;
  }
  // Every tempo is taken exactly when its tick has 1 to MaxTickFrames frames.
  for (std::int64_t Tempo = -10; Tempo <= 170000; ++Tempo) {
    const std::int64_t Tick = Tempo > 0 ? TickFramesAt(Tempo) : 0;
    ASSERT_EQ(TEngine::AcceptsTempo(static_cast<std::int32_t>(Tempo)), Tick >= 1 && Tick <= TEngine::MaxTickFrames)
        << "tempo " << Tempo;
  }
}

// Random voices, notes and releases at every tick, as EngineLanesTest plays them.
struct TRandomPlayer {
  TEngine& Engine;
  TRandomVoices Random;
  int Ticks = 0;

  void Tick() {
    ++Ticks;
    for (TVoice& v : Engine.Voices) {
      if (Random.Chance(0.02)) v = Random.Voice();
      if (Random.Chance(0.03)) v.NoteOn = true;
      if (Random.Chance(0.03)) v.NoteOff = true;
    }
  }
};

struct TPlayed {
  std::vector<std::int16_t> Out;
  int Ticks = 0;
  std::int64_t ReadPos = 0, WritePos = 0;
};

// Renders at Tempo with one Render call per entry of Calls (frames asked for).
TPlayed Play(TLaneSet Set, int Threads, std::int32_t Tempo, const std::vector<std::int32_t>& Calls) {
  auto Engine = std::make_unique<TEngine>();
  Engine->LaneSet = Set;
  Engine->SetThreads(Threads);
  Engine->Tempo = Tempo;
  Engine->MasterVolume = 0.05f;
  auto Player = std::make_unique<TRandomPlayer>(TRandomPlayer{*Engine, TRandomVoices(1357u)});
  for (TVoice& v : Engine->Voices) v = Player->Random.Voice();
  Engine->OnTick = TMethod<>::Of<&TRandomPlayer::Tick>(Player.get());
  TPlayed Played;
  for (std::int32_t Frames : Calls) {
    const std::size_t Done = Played.Out.size();
    Played.Out.resize(Done + 2 * static_cast<std::size_t>(Frames));
    Engine->Render(Played.Out.data() + Done, Frames);
  }
  Played.Ticks = Player->Ticks;
  Played.ReadPos = Engine->ReadPos;
  Played.WritePos = Engine->WritePos;
  return Played;
}

void ExpectSamePlay(const TPlayed& Expected, const TPlayed& Actual, const std::string& Where) {
  EXPECT_EQ(Actual.Ticks, Expected.Ticks) << Where;
  EXPECT_EQ(Actual.ReadPos, Expected.ReadPos) << Where;
  EXPECT_EQ(Actual.WritePos, Expected.WritePos) << Where;
  ASSERT_EQ(Actual.Out.size(), Expected.Out.size()) << Where;
  for (std::size_t k = 0; k < Expected.Out.size(); ++k)
    ASSERT_EQ(Actual.Out[k], Expected.Out[k]) << Where << ": first difference at sample " << k;
}

using EngineBoundsEachSet = TLaneSetTest;

// The longest tick fills the tick scratch of the reference and of every lane renderer to its
// last frame; the shortest makes a tick of every frame.
TEST_P(EngineBoundsEachSet, TheLongestAndShortestTicksRenderTheReferenceBytes) {
  const std::vector<std::int32_t> LongTicks = {2041, 2041, 1, 2040, 2041, 2041};  // 2041 frames each
  const std::vector<std::int32_t> OneFrameTicks = {1, 300, 299};
  for (std::int32_t Tempo : {81, 165375}) {
    const std::vector<std::int32_t>& Calls = Tempo == 81 ? LongTicks : OneFrameTicks;
    const TPlayed Reference = Play(TLaneSet::Scalar, 1, Tempo, Calls);
    for (int Threads : TestedThreadCounts({1, 2})) {
      const std::string Where = "tempo " + std::to_string(Tempo) + ", " + std::to_string(Threads) + " thread(s)";
      ExpectSamePlay(Reference, Play(GetParam(), Threads, Tempo, Calls), Where);
      if (HasFatalFailure()) return;
    }
  }
}

// Calls for more frames than fit the ring beside a tick give the bytes, the ticks and the
// positions of the same frames asked for at most 500 at a time. The first long call follows a
// lead-in that leaves just so many frames unread that its last tick would need one slot more than
// the ring has; the second asks for three rings' worth at once.
TEST_P(EngineBoundsEachSet, ALongRequestRendersAsManyShortOnes) {
  for (std::int32_t Tempo : {81, 90, 120, 165375}) {
    const std::int32_t Tick = static_cast<std::int32_t>(TickFramesAt(Tempo));
    const std::int32_t Fits = TEngine::RingFrames + 1 - Tick;  // the most frames the ring takes
    const std::int32_t LeadIn = Tick - Fits % Tick;              // leaves Fits % Tick unread
    const std::vector<std::int32_t> Long = {LeadIn, Fits + 1, 3 * TEngine::RingFrames + 7};
    std::vector<std::int32_t> Short;
    std::int32_t Total = 0;
    for (std::int32_t Frames : Long) Total += Frames;
    for (std::int32_t Done = 0; Done < Total; Done += 500) Short.push_back(std::min(500, Total - Done));
    ExpectSamePlay(Play(GetParam(), 1, Tempo, Short), Play(GetParam(), 1, Tempo, Long),
                   "tempo " + std::to_string(Tempo));
    if (HasFatalFailure()) return;
  }
}

TEST(EngineBounds, NoFramesAskedRendersNothing) {
  for (std::int32_t Frames : {0, -1, -5000, std::numeric_limits<std::int32_t>::min()}) {
    auto Engine = std::make_unique<TEngine>();
    int Ticks = 0;
    struct TCounter {
      int* Ticks;
      void Tick() { ++*Ticks; }
    } Counter{&Ticks};
    Engine->OnTick = TMethod<>::Of<&TCounter::Tick>(&Counter);
    std::int16_t Out[2] = {7, 7};
    Engine->Render(Out, Frames);
    EXPECT_EQ(Ticks, 0) << Frames << " frames";
    EXPECT_EQ(Engine->ReadPos, 0) << Frames << " frames";
    EXPECT_EQ(Engine->WritePos, 0) << Frames << " frames";
    EXPECT_EQ(Out[0], 7) << Frames << " frames";
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, EngineBoundsEachSet,
                         testing::ValuesIn(EveryLaneSet),
                         LaneSetTestName);

}  // namespace
