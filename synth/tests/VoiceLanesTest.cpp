// The lane renderer against the reference RenderVoice: random voice groups, side by side, for
// every instruction set this CPU has (each forced explicitly, the SSE2 baseline included).
// Samples and the whole voice record must come out identical, byte for byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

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

INSTANTIATE_TEST_SUITE_P(EachSet, VoiceLanes,
                         testing::Values(TLaneSet::Sse2, TLaneSet::Avx2, TLaneSet::Avx512),
                         [](const testing::TestParamInfo<TLaneSet>& Info) {
                           return std::string(LaneSetName(Info.param));
                         });

}  // namespace
