// Cross-check of RenderVoice against single calls recorded by an independent implementation
// (tests/data): every state field bit for bit, the requests, and the SHA-256 and the first and
// last frame of the samples written. voice-vectors.txt holds 400 calls over the whole range of
// inputs; voice-vectors-order.txt 24 more that tell the order of the pulse width's oscillator
// terms apart. The same vectors go through the lane renderer with every instruction set, the
// vectors of equal length together.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "synth/EasyAnalogSint.h"
#include "synth/VoiceLanes.h"
#include "synth/tests/LaneSetTest.h"
#include "testsupport/Sha256.h"

namespace {

using TFields = std::map<std::string, std::string>;

std::vector<TFields> LoadVectors(const std::string& Name) {
  std::ifstream File(std::string(VELTIKAN_REFERENCE_DIR) + "/" + Name);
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
// A field's value as the file writes it, so that got and expected read alike in a message.
template <typename T>
std::string EncodedText(const T& Value) {
  if constexpr (std::is_same_v<T, float>) {
    char Hex[9];
    std::snprintf(Hex, sizeof Hex, "%08x", static_cast<unsigned>(Encoded(Value)));
    return Hex;
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return std::to_string(Value);
  } else {
    return std::to_string(Encoded(Value));
  }
}
template <typename T>
T Decoded(const std::string& Text) {
  if constexpr (std::is_same_v<T, float>) return std::bit_cast<float>(std::uint32_t(Encoded<T>(Text)));
  else return T(Encoded<T>(Text));
}

std::string FrameText(const std::int16_t* Frame) {
  return std::to_string(Frame[0]) + "," + std::to_string(Frame[1]);
}

using VoiceVectors = TLaneSetTest;

// Runs every vector of the file through Set and reports each one that differs.
void ExpectEveryVectorMatches(TLaneSet Set, const std::string& Name, std::size_t ExpectedCount) {
  const std::vector<TFields> Vectors = LoadVectors(Name);
  ASSERT_EQ(Vectors.size(), ExpectedCount) << Name << " missing or cut short under " VELTIKAN_REFERENCE_DIR;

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

  if (Set == TLaneSet::Scalar) {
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
      RenderVoices(Set, VoicePointers.data(), OutPointers.data(),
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
        FirstMismatch = std::string(Key) + ": got " + EncodedText(Field) + ", expected " +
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
      const std::string First = FrameText(&Out[0]), Last = FrameText(&Out[2 * FrameCount - 2]);
      if (First != In.at("out.first")) FirstMismatch = "first frame: got " + First + ", expected " + In.at("out.first");
      else if (Last != In.at("out.last")) FirstMismatch = "last frame: got " + Last + ", expected " + In.at("out.last");
    }
    if (FirstMismatch.empty() && (Out[2 * FrameCount] != 0x5A5A || Out[2 * FrameCount + 1] != 0x5A5A))
      FirstMismatch = "wrote past the last frame";
    if (!FirstMismatch.empty()) {
      ++Failures;
      ADD_FAILURE() << Name << ", " << Where << ": " << FirstMismatch;
    }
  }
  EXPECT_EQ(Failures, 0) << Name;
}

TEST_P(VoiceVectors, EveryCallMatchesTheIndependentImplementation) {
  ExpectEveryVectorMatches(GetParam(), "voice-vectors.txt", 400);
}

// Each of these gives another W, and so another filter state, when the PwmOsc3Depth term is
// added before the PwmOsc2Depth term; the 400 above cannot tell the two orders apart.
TEST_P(VoiceVectors, PulseWidthTermsAddInTheWrittenOrder) {
  ExpectEveryVectorMatches(GetParam(), "voice-vectors-order.txt", 24);
}

INSTANTIATE_TEST_SUITE_P(EachSet, VoiceVectors,
                         testing::ValuesIn(EveryLaneSet),
                         LaneSetTestName);

}  // namespace
