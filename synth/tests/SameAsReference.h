// Differential check of the lane renderer: a group of voices rendered in lanes and, from copies,
// by the reference RenderVoice must leave the same samples and the same voice records, byte for
// byte.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "synth/EasyAnalogSint.h"
#include "synth/VoiceLanes.h"

// Names the first field in which two voice records differ ("" when they are the same bytes).
inline std::string FirstDifference(const TVoice& a, const TVoice& b) {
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

// Renders Voices with the lanes of Set and copies of them with the reference; expects identical
// bytes. Voices are left as the lanes leave them.
inline void ExpectSameAsReference(TLaneSet Set, std::vector<TVoice>& Voices, std::int32_t Frames,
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
