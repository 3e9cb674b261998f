// The lane renderer against the reference RenderVoice: random voice groups, side by side, for
// every instruction set this CPU has (each forced explicitly, the SSE2 baseline included).
// Samples and the whole voice record must come out identical, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "synth/LaneBlock.h"
#include "synth/VoiceBlock.h"
#include "synth/VoiceLanes.h"
#include "synth/tests/RandomVoice.h"

namespace {

// Names the first field in which two voice records differ.
std::string FirstDifference(const TVoice& a, const TVoice& b) {
#define VELTIKAN_FIELD(Name) {#Name, offsetof(TVoice, Name), sizeof(TVoice::Name)}
  const struct {
    const char* Name;
    std::size_t Offset, Size;
  } Fields[] = {
      VELTIKAN_FIELD(NoteOn),      VELTIKAN_FIELD(NoteOff),     VELTIKAN_FIELD(Osc1Phase),
      VELTIKAN_FIELD(Osc2Phase),   VELTIKAN_FIELD(Osc3Phase),   VELTIKAN_FIELD(AmpStage),
      VELTIKAN_FIELD(AmpLevel),    VELTIKAN_FIELD(PwmLevel),    VELTIKAN_FIELD(PwmStage),
      VELTIKAN_FIELD(CutoffLevel), VELTIKAN_FIELD(CutoffStage), VELTIKAN_FIELD(FilterPos),
      VELTIKAN_FIELD(FilterVel),   VELTIKAN_FIELD(ToneLevel),   VELTIKAN_FIELD(Finished),
  };
#undef VELTIKAN_FIELD
  const auto* pa = reinterpret_cast<const unsigned char*>(&a);
  const auto* pb = reinterpret_cast<const unsigned char*>(&b);
  for (const auto& f : Fields)
    if (std::memcmp(pa + f.Offset, pb + f.Offset, f.Size) != 0) return f.Name;
  return std::memcmp(&a, &b, sizeof a) == 0 ? "" : "parameters";
}

class VoiceLanes : public testing::TestWithParam<TLaneSet> {
 protected:
  void SetUp() override {
    if (!LaneSetSupported(GetParam())) GTEST_SKIP() << LaneSetName(GetParam()) << " not on this CPU";
  }
};

// Renders Voices with the lanes and copies of them with the reference; expects identical bytes.
void ExpectSameAsReference(TLaneSet Set, std::vector<TVoice>& Voices, std::int32_t Frames,
                           const std::string& Where) {
  const std::size_t Count = Voices.size();
  std::vector<TVoice> Reference(Count);
  std::memcpy(Reference.data(), Voices.data(), Count * sizeof(TVoice));
  const std::size_t Samples = 2 * static_cast<std::size_t>(Frames) + 2;  // two past the end
  std::vector<std::vector<std::int16_t>> Fast(Count, std::vector<std::int16_t>(Samples, 0x5A5A));
  std::vector<std::vector<std::int16_t>> Slow = Fast;

  for (std::size_t i = 0; i < Count; ++i) RenderVoice(Slow[i].data(), Frames, Reference[i]);
  std::vector<TVoice*> VoicePointers;
  std::vector<std::int16_t*> Outs;
  for (std::size_t i = 0; i < Count; ++i) {
    VoicePointers.push_back(&Voices[i]);
    Outs.push_back(Fast[i].data());
  }
  RenderVoices(Set, VoicePointers.data(), Outs.data(), static_cast<int>(Count), Frames);

  for (std::size_t i = 0; i < Count; ++i) {
    const std::string Lane = Where + ", voice " + std::to_string(i) + " of " + std::to_string(Count) +
                             ", " + std::to_string(Frames) + " frames";
    ASSERT_EQ(FirstDifference(Voices[i], Reference[i]), "") << Lane;
    for (std::size_t s = 0; s < Samples; ++s)
      ASSERT_EQ(Fast[i][s], Slow[i][s]) << Lane << ", sample " << s;
  }
}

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

INSTANTIATE_TEST_SUITE_P(EachSet, VoiceLanes,
                         testing::Values(TLaneSet::Sse2, TLaneSet::Avx2, TLaneSet::Avx512),
                         [](const testing::TestParamInfo<TLaneSet>& Info) {
                           return std::string(LaneSetName(Info.param));
                         });

}  // namespace
