// The lane renderer against the reference RenderVoice: random voice groups, side by side, for
// every instruction set this CPU has (each forced explicitly, the SSE2 baseline included).
// Samples and the whole voice record must come out identical, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "synth/LaneBlock.h"
#include "synth/VoiceBlock.h"
#include "synth/VoiceLanes.h"
#include "synth/tests/LaneSetTest.h"
#include "synth/tests/RandomVoice.h"
#include "synth/tests/SameAsReference.h"

namespace {

using VoiceLanes = TLaneSetTest;

TEST_P(VoiceLanes, RandomGroupsMatchTheReference) {
  TRandomVoices Random(20261215u + static_cast<unsigned>(GetParam()));
  for (int Round = 0; Round < 150; ++Round) {
    // Group sizes around and between multiples of every lane width.
    const int Count = 1 + static_cast<int>(Random.Below(40));
    std::vector<TVoice> Voices;
    for (int i = 0; i < Count; ++i) Voices.push_back(Random.Voice());
    ExpectSameAsReference(GetParam(), Voices, Random.Frames(), "round " + std::to_string(Round));
    if (HasFatalFailure()) return;
  }
}

// Groups that share one random patch, as the voices of a note do, each voice with its own state,
// pitch, pan and requests: whole vectors then take the paths that skip provably idle work.
TEST_P(VoiceLanes, GroupsSharingAPatchMatchTheReference) {
  TRandomVoices Random(9001u + static_cast<unsigned>(GetParam()));
  constexpr std::size_t ParameterBytes = offsetof(TVoice, NoteOn);
  for (int Round = 0; Round < 150; ++Round) {
    const TVoice Patch = Random.Voice();
    const int Count = 1 + static_cast<int>(Random.Below(40));
    std::vector<TVoice> Voices;
    for (int i = 0; i < Count; ++i) {
      TVoice v = Random.Voice();
      const TVoice Own = v;
      std::memcpy(&v, &Patch, ParameterBytes);
      if (Random.Chance(0.5)) {
        v.Osc1Step = Own.Osc1Step;
        v.Pan = Own.Pan;
      }
      Voices.push_back(v);
    }
    ExpectSameAsReference(GetParam(), Voices, Random.Frames(), "round " + std::to_string(Round));
    if (HasFatalFailure()) return;
  }
}

// The one case where a zero-depth cutoff term changes bits: CutoffLevel * CutoffEnvDepth = -0 and
// o2 * CutoffOsc2Depth = -0 make a -0 sum, and o3 * 0 = +0 turns it into +0. The cutoff is then
// +0, not -0, and the filter velocity, at -0, stays -0: (x - FilterPos) < 0 times +0 is -0 (times
// -0 it would be +0, and -0 + +0 = +0).
TEST_P(VoiceLanes, ZeroDepthCutoffTermKeepsTheSignOfZero) {
  TVoice v;
  std::memset(&v, 0, sizeof v);
  v.Osc1Step = 300000;
  v.Volume = 0.1f;
  v.Pan = 0.5f;
  v.Tone = 0.5f;
  v.PwmEnvDepth = 1.0f;
  v.CutoffEnvDepth = -0.9f;  // level 0 (attack rate 0): -0
  v.CutoffOsc2Depth = 0.0f;  // o2 = -0.5 (phase 0, step 0): -0
  v.CutoffOsc3Depth = 0.0f;  // o3 = +0.5: +0
  v.AmpAttack = 1.0f;
  v.Osc3Phase = 0x00800000u;  // triangle 1
  v.FilterPos = 0.25f;
  v.FilterVel = -0.0f;
  std::vector<TVoice> Voices(TLaneBlock::MaxLanes, v);
  ExpectSameAsReference(GetParam(), Voices, 64, "cutoff of +0");
  EXPECT_TRUE(std::signbit(Voices[0].FilterVel)) << "the case under test was not reached";
}

// A group played on over many blocks: notes start, hand over, release and finish inside blocks.
TEST_P(VoiceLanes, VoicesPlayedOnOverManyBlocksMatchTheReference) {
  TRandomVoices Random(77u + static_cast<unsigned>(GetParam()));
  std::vector<TVoice> Voices;
  for (int i = 0; i < 21; ++i) Voices.push_back(Random.Voice());
  for (int Block = 0; Block < 60; ++Block) {
    for (TVoice& v : Voices) {
      if (Random.Chance(0.05)) v.NoteOn = true;
      if (Random.Chance(0.05)) v.NoteOff = true;
    }
    ExpectSameAsReference(GetParam(), Voices, 1 + static_cast<std::int32_t>(Random.Below(700)),
                          "block " + std::to_string(Block));
    if (HasFatalFailure()) return;
  }
}

// Patches whose pulse width and cutoff envelopes come to rest while the amplitude still moves, with
// no modulator term on the pulse width and none from oscillator 3 on the cutoff, as in the piece:
// once every lane of a group is there, the lanes run a loop of their own. Notes start, hand over,
// release and finish inside blocks of up to a tick and more.
TEST_P(VoiceLanes, VoicesComingToRestMatchTheReference) {
  TRandomVoices Random(4242u + static_cast<unsigned>(GetParam()));
  constexpr std::size_t ParameterBytes = offsetof(TVoice, NoteOn);
  const float RestingRates[] = {0.0f, 2.5f, 2.0f, 1.0f};  // still, one frame, a few, a few hundred
  auto Resting = [&] { return RestingRates[Random.Below(4)]; };
  auto Zero = [&] { return Random.Chance(0.5) ? 0.0f : -0.0f; };
  for (int Round = 0; Round < 12; ++Round) {
    TVoice Patch = Random.Voice();
    Patch.PwmOsc2Depth = Zero();
    Patch.PwmOsc3Depth = Zero();
    Patch.CutoffOsc3Depth = Zero();
    Patch.PwmAttack = Resting();
    Patch.PwmDecay = Resting();
    Patch.PwmRelease = Resting();
    Patch.CutoffAttack = Resting();
    Patch.CutoffDecay = Resting();
    Patch.CutoffRelease = Resting();
    if (Random.Chance(0.8)) Patch.Drive = 0.0f;  // otherwise the clipper divides: no resting loop
    const int Count = 1 + static_cast<int>(Random.Below(40));
    std::vector<TVoice> Voices;
    for (int i = 0; i < Count; ++i) {
      TVoice v = Random.Voice();
      const TVoice Own = v;
      std::memcpy(&v, &Patch, ParameterBytes);
      v.Osc1Step = Own.Osc1Step;
      v.Osc2Step = Own.Osc2Step;
      v.Pan = Own.Pan;
      if (Random.Chance(0.5)) v.AmpAttack = Own.AmpAttack;
      if (Random.Chance(0.5)) v.AmpRelease = Own.AmpRelease;
      v.AmpStage %= 3;
      v.PwmStage %= 3;
      v.CutoffStage %= 3;
      Voices.push_back(v);
    }
    for (int Block = 0; Block < 8; ++Block) {
      for (TVoice& v : Voices) {
        if (Random.Chance(0.04)) v.NoteOn = true;
        if (Random.Chance(0.06)) v.NoteOff = true;
      }
      const std::int32_t Frames = Random.Chance(0.5) ? 1837 : static_cast<std::int32_t>(Random.Below(2049));
      ExpectSameAsReference(GetParam(), Voices, Frames,
                            "round " + std::to_string(Round) + ", block " + std::to_string(Block));
      if (HasFatalFailure()) return;
    }
  }
}

// The mix kernels, one per number of vectors, against the reference: two groups, the first of
// every size up to a full one, are mixed into the same partials (the first replacing what is
// there, the second adding), then summed across the lanes. Samples wrap in 16 bits before they
// are summed (the random volumes reach 6).
TEST_P(VoiceLanes, GroupsOfEverySizeMixAsTheReference) {
  TRandomVoices Random(31337u + static_cast<unsigned>(GetParam()));
  constexpr std::int32_t Frames = 1837;
  struct alignas(64) TPartials {
    std::int32_t Values[Frames * LanePartialsPerFrame];
  };
  auto Partials = std::make_unique<TPartials>();
  std::fill(std::begin(Partials->Values), std::end(Partials->Values), 0x5A5A5A5A);
  TLaneBlock Block;
  const int Largest = LaneGroupSize(GetParam());
  for (int Size = 1; Size <= Largest; ++Size) {
    const int Sizes[2] = {Size, 1 + (Size * 7) % Largest};
    // Voices whose block starts (the rest would be skipped by the engine), as the reference gets
    // them and as the lanes get them, started.
    std::vector<TVoice> Reference, Started;
    while (static_cast<int>(Started.size()) < Sizes[0] + Sizes[1]) {
      TVoice v = Random.Voice();
      TVoice w = v;
      if (!StartVoiceBlock(w)) continue;
      Reference.push_back(v);
      Started.push_back(w);
    }
    std::vector<std::int32_t> Expected(2 * Frames, 0), Mix(2 * Frames, 0x5A5A5A5A);
    std::vector<std::int16_t> Out(2 * Frames);
    for (TVoice& v : Reference) {
      RenderVoice(Out.data(), Frames, v);
      for (std::int32_t k = 0; k < 2 * Frames; ++k) Expected[k] += Out[k];
    }
    std::vector<TVoice*> Voices;
    std::vector<TVoiceCoefficients> Coefficients;
    for (TVoice& w : Started) {
      Voices.push_back(&w);
      Coefficients.push_back(VoiceCoefficients(w));
    }
    MixVoiceGroup(GetParam(), Voices.data(), Coefficients.data(), Sizes[0], Frames, Partials->Values, true, Block);
    MixVoiceGroup(GetParam(), Voices.data() + Sizes[0], Coefficients.data() + Sizes[0], Sizes[1], Frames,
                  Partials->Values, false, Block);
    SumVoiceGroups(GetParam(), Partials->Values, Frames, Mix.data());

    const std::string Where = "groups of " + std::to_string(Sizes[0]) + " and " + std::to_string(Sizes[1]);
    ASSERT_EQ(Mix, Expected) << Where;
    for (std::size_t i = 0; i < Started.size(); ++i)
      ASSERT_EQ(FirstDifference(Started[i], Reference[i]), "") << Where << ", voice " << i;
  }
}

// The engine keeps each voice's block coefficients while their inputs keep their bits: every
// answer must equal a fresh computation, whichever input changes (a zero's sign included).
TEST(VoiceCoefficientCache, AnswersAsAFreshComputation) {
  TRandomVoices Random(515u);
  TVoiceCoefficientCache Cache;
  TVoice v = Random.Voice();
  float TVoice::*const Inputs[] = {&TVoice::AmpAttack,    &TVoice::AmpDecay,    &TVoice::AmpRelease,
                                   &TVoice::PwmAttack,    &TVoice::PwmDecay,    &TVoice::PwmRelease,
                                   &TVoice::CutoffAttack, &TVoice::CutoffDecay, &TVoice::CutoffRelease,
                                   &TVoice::Resonance,    &TVoice::Drive};
  for (int Step = 0; Step < 2000; ++Step) {
    const float Old = v.*Inputs[Step % 11];
    switch (Random.Below(4)) {
      case 0: break;  // unchanged
      case 1: v.*Inputs[Step % 11] = Old == 0.0f ? -Old : Random.Uniform(0.0f, 1.0f); break;
      case 2: v = Random.Voice(); break;
      default: v.*Inputs[Random.Below(11)] = Random.Uniform(0.0f, 2.5f) * 0.999f; break;
    }
    const TVoiceCoefficients Fresh = VoiceCoefficients(v);
    const TVoiceCoefficients& Cached = Cache.Of(v);
    ASSERT_EQ(std::memcmp(&Cached, &Fresh, sizeof Fresh), 0) << "step " << Step;
  }
}

// Every plan covers the voices in order, in groups a kernel can take (whole vectors but for the
// last, smallest group), largest first.
TEST(LaneGroupPlan, CoversTheVoicesInWholeVectorsLargestFirst) {
  for (TLaneSet Set : EveryLaneSet)
    for (int Threads = 1; Threads <= 3; ++Threads)
      for (int Count = 0; Count <= TAnalogMultiVoiceEngine::VoiceCount; ++Count) {
        int Sizes[TAnalogMultiVoiceEngine::VoiceCount];
        const int Groups = PlanLaneGroups(Set, Count, Threads, Sizes);
        const std::string Where = std::string(LaneSetName(Set)) + ", " + std::to_string(Count) + " voices, " +
                                  std::to_string(Threads) + " thread(s)";
        int Sum = 0;
        for (int g = 0; g < Groups; ++g) {
          ASSERT_GE(Sizes[g], 1) << Where;
          ASSERT_LE(Sizes[g], LaneGroupSize(Set)) << Where;
          if (g + 1 < Groups) {
            ASSERT_EQ(Sizes[g] % LanePackSize(Set), 0) << Where;
            ASSERT_GE(Sizes[g], Sizes[g + 1]) << Where;
          }
          Sum += Sizes[g];
        }
        ASSERT_EQ(Sum, Count) << Where;
      }
}

// The voice counts of the piece (64, 80 and 96 sounding) with AVX-512: one thread takes the
// widest calls; two threads get equal shares, taken in turns.
TEST(LaneGroupPlan, SharesTheVoicesEvenlyBetweenTwoThreads) {
#ifndef VELTIKAN_LANES_X86
  GTEST_SKIP() << "the plan is for the AVX-512 kernel's packs, which only x86-64 builds have";
#endif
  const struct {
    int Count, Threads;
    std::vector<int> Sizes;
  } Cases[] = {
      {64, 1, {32, 32}},     {80, 1, {32, 24, 24}},     {96, 1, {32, 32, 32}},
      {64, 2, {32, 32}},     {80, 2, {24, 24, 16, 16}}, {96, 2, {24, 24, 24, 24}},
      {20, 2, {16, 4}},      {0, 2, {}},
  };
  for (const auto& c : Cases) {
    int Sizes[TAnalogMultiVoiceEngine::VoiceCount];
    const int Groups = PlanLaneGroups(TLaneSet::Avx512, c.Count, c.Threads, Sizes);
    EXPECT_EQ(std::vector<int>(Sizes, Sizes + Groups), c.Sizes) << c.Count << " voices, " << c.Threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(EachSet, VoiceLanes, testing::ValuesIn(VectorLaneSets),
                         LaneSetTestName);

}  // namespace
