// Cross-check of RenderVoice against 400 single calls recorded by an independent implementation
// (tests/data/voice-vectors.txt): every state field bit for bit, the requests, and the
// SHA-256 and the first and last frame of the samples written. The same vectors go through the
// lane renderer with every instruction set this CPU has, the vectors of equal length together.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "synth/EasyAnalogSint.h"
#include "synth/VoiceLanes.h"
#include "testsupport/Sha256.h"

namespace {

using TFields = std::map<std::string, std::string>;

std::vector<TFields> LoadVectors() {
  std::ifstream File(std::string(VELTIKAN_REFERENCE_DIR) + "/voice-vectors.txt");
  std::vector<TFields> Vectors;
  for (std::string Line; std::getline(File, Line);) {
    if (Line.empty() || Line[0] == '#') continue;
    TFields Fields;
    std::istringstream In(Line);
    for (std::string Token; In >> Token;) {
      const auto Eq = Token.find('=');
      Fields.emplace(Token.substr(0, Eq), Token.substr(Eq + 1));
    }
    Vectors.push_back(std::move(Fields));
  }
  return Vectors;
}

// Reads or compares every field of the record by name, so one list serves both directions.
template <typename TVisitor>
void VisitParameters(TVoice& v, TVisitor&& Visit) {
  Visit("Osc1Step", v.Osc1Step); Visit("Volume", v.Volume); Visit("Pan", v.Pan);
  Visit("Resonance", v.Resonance); Visit("Drive", v.Drive); Visit("Tone", v.Tone);
  Visit("Osc2Step", v.Osc2Step); Visit("Osc3Step", v.Osc3Step);
  Visit("PwmAttack", v.PwmAttack); Visit("PwmDecay", v.PwmDecay); Visit("PwmSustain", v.PwmSustain);
  Visit("PwmRelease", v.PwmRelease); Visit("PwmOsc2Depth", v.PwmOsc2Depth);
  Visit("PwmOsc3Depth", v.PwmOsc3Depth); Visit("PwmEnvDepth", v.PwmEnvDepth);
  Visit("CutoffAttack", v.CutoffAttack); Visit("CutoffDecay", v.CutoffDecay);
  Visit("CutoffSustain", v.CutoffSustain); Visit("CutoffRelease", v.CutoffRelease);
  Visit("CutoffOsc2Depth", v.CutoffOsc2Depth); Visit("CutoffOsc3Depth", v.CutoffOsc3Depth);
  Visit("CutoffEnvDepth", v.CutoffEnvDepth); Visit("AmpAttack", v.AmpAttack);
  Visit("AmpDecay", v.AmpDecay); Visit("AmpSustain", v.AmpSustain); Visit("AmpRelease", v.AmpRelease);
}

template <typename TVisitor>
void VisitRequestsAndState(TVoice& v, TVisitor&& Visit) {
  Visit("NoteOn", v.NoteOn); Visit("NoteOff", v.NoteOff);
  Visit("Osc1Phase", v.Osc1Phase); Visit("Osc2Phase", v.Osc2Phase); Visit("Osc3Phase", v.Osc3Phase);
  Visit("AmpStage", v.AmpStage); Visit("AmpLevel", v.AmpLevel); Visit("PwmLevel", v.PwmLevel);
  Visit("PwmStage", v.PwmStage); Visit("CutoffLevel", v.CutoffLevel);
  Visit("CutoffStage", v.CutoffStage); Visit("FilterPos", v.FilterPos);
  Visit("FilterVel", v.FilterVel); Visit("ToneLevel", v.ToneLevel); Visit("Finished", v.Finished);
}

// Every field as the file encodes it: floats as their 8-hex-digit bit pattern, the rest decimal.
template <typename T>
std::uint64_t Encoded(const std::string& Text) {
  if constexpr (std::is_same_v<T, float>) return std::stoul(Text, nullptr, 16);
  else if constexpr (std::is_same_v<T, std::int32_t>) return std::uint32_t(std::stol(Text));
  else return std::stoul(Text);
}
template <typename T>
std::uint64_t Encoded(const T& Value) {
  if constexpr (std::is_same_v<T, float>) return std::bit_cast<std::uint32_t>(Value);
  else if constexpr (std::is_same_v<T, std::int32_t>) return std::uint32_t(Value);
  else return std::uint64_t(Value);
}
template <typename T>
T Decoded(const std::string& Text) {
  if constexpr (std::is_same_v<T, float>) return std::bit_cast<float>(std::uint32_t(Encoded<T>(Text)));
  else return T(Encoded<T>(Text));
}

std::string FrameText(const std::int16_t* Frame) {
  return std::to_string(Frame[0]) + "," + std::to_string(Frame[1]);
}

class VoiceVectors : public testing::TestWithParam<TLaneSet> {
 protected:
  void SetUp() override {
    if (!LaneSetSupported(GetParam())) GTEST_SKIP() << LaneSetName(GetParam()) << " not on this CPU";
  }
};

TEST_P(VoiceVectors, EveryCallMatchesTheIndependentImplementation) {
  const std::vector<TFields> Vectors = LoadVectors();
  ASSERT_EQ(Vectors.size(), 400u) << "reference vectors missing under " VELTIKAN_REFERENCE_DIR;

  const std::size_t Count = Vectors.size();
  std::vector<TVoice> Voices(Count);
  std::vector<int> Frames(Count);
  std::vector<std::vector<std::int16_t>> Outs(Count);
  for (std::size_t i = 0; i < Count; ++i) {
    const TFields& In = Vectors[i];
    Voices[i] = TVoice{};
    auto Load = [&](const char* Key, auto& Field) { Field = Decoded<std::decay_t<decltype(Field)>>(In.at(Key)); };
    VisitParameters(Voices[i], Load);
    VisitRequestsAndState(Voices[i], Load);
    Frames[i] = std::stoi(In.at("Frames"));
    Outs[i].assign(2 * Frames[i] + 2, std::int16_t(0x5A5A));  // sentinel past the end too
  }

  if (GetParam() == TLaneSet::Scalar) {
    for (std::size_t i = 0; i < Count; ++i) RenderVoice(Outs[i].data(), Frames[i], Voices[i]);
  } else {
    // One call per frame count, with all the vectors of that count as lanes.
    std::map<int, std::vector<std::size_t>> ByFrames;
    for (std::size_t i = 0; i < Count; ++i) ByFrames[Frames[i]].push_back(i);
    for (const auto& [FrameCount, Members] : ByFrames) {
      std::vector<TVoice*> VoicePointers;
      std::vector<std::int16_t*> OutPointers;
      for (std::size_t i : Members) {
        VoicePointers.push_back(&Voices[i]);
        OutPointers.push_back(Outs[i].data());
      }
      RenderVoices(GetParam(), VoicePointers.data(), OutPointers.data(),
                   static_cast<int>(Members.size()), FrameCount);
    }
  }

  int Failures = 0;
  for (std::size_t i = 0; i < Count; ++i) {
    const TFields& In = Vectors[i];
    TVoice& Voice = Voices[i];
    const std::vector<std::int16_t>& Out = Outs[i];
    const int FrameCount = Frames[i];
    const std::string Where = "vector " + In.at("id") + " (" + In.at("kind") + ")";

    std::string FirstMismatch;
    auto Compare = [&](const char* Key, auto& Field) {
      using T = std::decay_t<decltype(Field)>;
      if (FirstMismatch.empty() && Encoded<T>(In.at(std::string("out.") + Key)) != Encoded(Field))
        FirstMismatch = std::string(Key) + ": got " + std::to_string(Encoded(Field)) + ", expected " +
                        In.at(std::string("out.") + Key);
    };
    VisitRequestsAndState(Voice, Compare);
    auto Unchanged = [&](const char* Key, auto& Field) {
      if (FirstMismatch.empty() && Encoded(Field) != Encoded<std::decay_t<decltype(Field)>>(In.at(Key)))
        FirstMismatch = std::string("parameter ") + Key + " changed";
    };
    VisitParameters(Voice, Unchanged);
    if (FirstMismatch.empty() && Sha256Hex(Out.data(), 4u * FrameCount) != In.at("out.sha256"))
      FirstMismatch = "samples: sha256 differs";
    if (FirstMismatch.empty() && FrameCount > 0) {
      if (FrameText(&Out[0]) != In.at("out.first")) FirstMismatch = "first frame " + FrameText(&Out[0]);
      else if (FrameText(&Out[2 * FrameCount - 2]) != In.at("out.last"))
        FirstMismatch = "last frame " + FrameText(&Out[2 * FrameCount - 2]);
    }
    if (FirstMismatch.empty() && (Out[2 * FrameCount] != 0x5A5A || Out[2 * FrameCount + 1] != 0x5A5A))
      FirstMismatch = "wrote past the last frame";
    if (!FirstMismatch.empty()) {
      ++Failures;
      ADD_FAILURE() << Where << ": " << FirstMismatch;
    }
  }
  EXPECT_EQ(Failures, 0);
}

INSTANTIATE_TEST_SUITE_P(EachSet, VoiceVectors,
                         testing::Values(TLaneSet::Scalar, TLaneSet::Sse2, TLaneSet::Avx2, TLaneSet::Avx512),
                         [](const testing::TestParamInfo<TLaneSet>& Info) {
                           return std::string(LaneSetName(Info.param));
                         });

}  // namespace
