// Pins the engine's output bytes: a few voices with the shipped sound playing notes and releases
// for ten seconds. Any change in the numerics, the tick clock or the mix shows up here.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "synth/EasyAnalogSint.h"
#include "synth/tests/EngineThreads.h"
#include "synth/tests/LaneSetTest.h"
#include "testsupport/Sha256.h"

namespace {

void GiveShippedPatch(TVoice& v) {
  v.Osc1Step = 20000;
  v.Volume = 0.1f;
  v.Pan = 0.5f;
  v.Resonance = 0.0f;
  v.Drive = 0.0f;
  v.Tone = 0.08f;
  v.Osc2Step = 20;
  v.Osc3Step = 1688;
  v.PwmAttack = 1.0f;
  v.PwmDecay = 1.0f;
  v.PwmSustain = 0.1f;
  v.PwmRelease = 0.0f;
  v.PwmOsc2Depth = 0.0f;
  v.PwmOsc3Depth = 0.0f;
  v.PwmEnvDepth = 1.0f;
  v.CutoffAttack = 1.0f;
  v.CutoffDecay = 1.0f;
  v.CutoffSustain = 0.38f;
  v.CutoffRelease = 0.0f;
  v.CutoffOsc2Depth = 0.6f;
  v.CutoffOsc3Depth = 0.0f;
  v.CutoffEnvDepth = 0.9f;
  v.AmpAttack = 0.2f;
  v.AmpDecay = 1.0f;
  v.AmpSustain = 1.0f;
  v.AmpRelease = 0.2f;
}

// Six voices cycling through notes every 64 ticks, staggered: a note-on at phase 0 (which
// retriggers a voice still releasing), a note-off at phase 40, and on voice 5 a note-off and a
// note-on in the same tick.
struct TScore {
  static constexpr int Voices = 6;
  static constexpr std::int32_t Steps[Voices] = {11825, 45643, 182843, 22306, 479919, 10842};
  static constexpr float Pans[Voices] = {0.5f, 0.0f, 1.0f, 0.0313799f, 0.8610485f, 0.99837f};

  TAnalogMultiVoiceEngine& Engine;
  int Tick = 0;

  explicit TScore(TAnalogMultiVoiceEngine& e) : Engine(e) {
    Engine.Tempo = 90;
    Engine.MasterVolume = 0.05f;
    for (int k = 0; k < TAnalogMultiVoiceEngine::VoiceCount; ++k) GiveShippedPatch(Engine.Voices[k]);
    for (int k = 0; k < Voices; ++k) Engine.Voices[k].Pan = Pans[k];
    Engine.OnTick = TMethod<>::Of<&TScore::Step>(this);
  }

  void Step() {
    for (int k = 0; k < Voices; ++k) {
      TVoice& v = Engine.Voices[k];
      const int Phase = (Tick + 13 * k) % 64;
      if (Phase == 0 || (k == 5 && Phase == 20)) {
        v.NoteOn = true;
        v.Osc1Step = Steps[k] + Tick;
      }
      if (Phase == 40 || (k == 5 && Phase == 20)) v.NoteOff = true;
    }
    ++Tick;
  }
};

constexpr int TenSeconds = 441000;

// Renders Frames frames in calls whose sizes cycle through CallSizes.
std::vector<std::int16_t> RenderScore(const std::vector<int>& CallSizes, int Frames,
                                      std::int64_t StartPos = 0, TLaneSet Set = BestLaneSet(),
                                      int Threads = 1) {
  auto Engine = std::make_unique<TAnalogMultiVoiceEngine>();
  Engine->LaneSet = Set;
  Engine->SetThreads(Threads);
  Engine->ReadPos = Engine->WritePos = StartPos;
  TScore Score(*Engine);
  std::vector<std::int16_t> Out(2 * Frames);
  for (int Done = 0, Call = 0; Done < Frames; ++Call) {
    const int Size = std::min(CallSizes[Call % CallSizes.size()], Frames - Done);
    Engine->Render(&Out[2 * Done], Size);
    Done += Size;
  }
  EXPECT_EQ(Engine->ReadPos, StartPos + Frames);
  return Out;
}

TEST(EngineGolden, TenSecondsOfNotesAndReleases) {
  const auto Out = RenderScore({1024}, TenSeconds);
  EXPECT_EQ(Sha256Hex(Out.data(), Out.size() * 2), "18557d106c6f62d9083354b02f078de5309eed179fda52f715eb2ab0adf8127f");
  int Sounding = 0;
  for (std::int16_t s : Out) Sounding += s != 0;
  EXPECT_GT(Sounding, TenSeconds);  // not a hash of silence
}

// Each instruction set (the reference renderer too, shared between threads) at one and two
// threads renders the pinned bytes.
using EngineGoldenEachSet = TLaneSetTest;

TEST_P(EngineGoldenEachSet, SameBytesAtEveryThreadCount) {
  const auto Reference = RenderScore({1024}, TenSeconds, 0, TLaneSet::Scalar, 1);
  EXPECT_EQ(Sha256Hex(Reference.data(), Reference.size() * 2), "18557d106c6f62d9083354b02f078de5309eed179fda52f715eb2ab0adf8127f");
  for (int Threads : TestedThreadCounts({1, 2})) {
    if (GetParam() == TLaneSet::Scalar && Threads == 1) continue;  // the reference itself
    EXPECT_TRUE(RenderScore({1024}, TenSeconds, 0, GetParam(), Threads) == Reference) << Threads << " thread(s)";
  }
}

INSTANTIATE_TEST_SUITE_P(EachSet, EngineGoldenEachSet,
                         testing::ValuesIn(EveryLaneSet),
                         LaneSetTestName);

TEST(EngineGolden, OutputDoesNotDependOnTheCallSize) {
  const auto ByBuffers = RenderScore({1024}, TenSeconds);
  // 2260 is the largest call a 1837-frame tick allows (2260 + 1837 = 4097).
  EXPECT_EQ(RenderScore({2260}, TenSeconds), ByBuffers);
  EXPECT_EQ(RenderScore({1, 0, 7, 1836, 1838, 333, 2260, 64}, TenSeconds), ByBuffers);
}

TEST(EngineGolden, PlaysOnAcrossTwoToThe31Frames) {
  const int Frames = 20000;
  const std::int64_t Start = (std::int64_t{1} << 31) - 5000;
  EXPECT_EQ(RenderScore({1024}, Frames, Start), RenderScore({1024}, Frames));
}

}  // namespace
