#include "synth/VoiceBlock.h"

#include <bit>
#include <cmath>

// Arithmetic convention of this file, the same as synth/Voice.cpp's: every formula is evaluated in
// double, one operation at a time in the written order, and a value is rounded to float exactly
// where the design stores it. Parameters are floats, widened to double (exactly) before any
// operation.

float PowerOrZero(float Base, float Exponent) {
  if (!(Base > 0.0f)) return 0.0f;
  return static_cast<float>(std::exp(static_cast<double>(Exponent) * std::log(static_cast<double>(Base))));
}

namespace {

// Per-frame envelope rate from an attack, decay or release parameter: (x * 0.4)^4.
float EnvelopeRate(float Parameter) {
  return PowerOrZero(static_cast<float>(static_cast<double>(Parameter) * 0.4), 4.0f);
}

}  // namespace

bool StartVoiceBlock(TVoice& Voice) {
  TVoice& v = Voice;
  if (v.NoteOn) {
    v.Osc1Phase = 0;
    v.AmpLevel = 0.0f;
    v.AmpStage = StageAttack;
    v.PwmLevel = 0.0f;
    v.PwmStage = StageAttack;
    v.CutoffLevel = 0.0f;
    v.CutoffStage = StageAttack;
    v.Osc2Phase = 0;
    v.Osc3Phase = 0;
    v.FilterPos = 0.0f;
    v.ToneLevel = 0.0f;
    v.FilterVel = 0.0f;
    v.Finished = false;
  }
  // Requests stay pending on a finished voice: a NoteOff posted now still releases the next note.
  if (v.Finished) return false;
  if (v.NoteOff) {
    v.AmpStage = StageRelease;
    v.PwmStage = StageRelease;
    v.CutoffStage = StageRelease;
  }
  v.NoteOn = false;
  v.NoteOff = false;
  return true;
}

TVoiceCoefficients VoiceCoefficients(const TVoice& v) {
  // Rates, damping and clip level are named floats: rounded once here.
  return TVoiceCoefficients{
      .Rates = {{EnvelopeRate(v.AmpAttack), EnvelopeRate(v.AmpDecay), EnvelopeRate(v.AmpRelease)},
                {EnvelopeRate(v.PwmAttack), EnvelopeRate(v.PwmDecay), EnvelopeRate(v.PwmRelease)},
                {EnvelopeRate(v.CutoffAttack), EnvelopeRate(v.CutoffDecay), EnvelopeRate(v.CutoffRelease)}},
      // 0.79433 at resonance 0, 0.98841 at resonance 1.
      .Damping = PowerOrZero(static_cast<float>(static_cast<double>(v.Resonance) * 0.79 + 0.1), 0.1f),
      .ClipLevel = static_cast<float>((1.0 - v.Drive) * 3.0),
  };
}

const TVoiceCoefficients& TVoiceCoefficientCache::Of(const TVoice& v) {
  const float Now[InputCount] = {v.AmpAttack,    v.AmpDecay,    v.AmpRelease,    v.PwmAttack,
                                 v.PwmDecay,     v.PwmRelease,  v.CutoffAttack, v.CutoffDecay,
                                 v.CutoffRelease, v.Resonance,  v.Drive};
  bool Same = Valid;
  for (int i = 0; i < InputCount; ++i) {
    const std::uint32_t Bits = std::bit_cast<std::uint32_t>(Now[i]);
    Same = Same && Inputs[i] == Bits;
    Inputs[i] = Bits;
  }
  if (!Same) Value = VoiceCoefficients(v);
  Valid = true;
  return Value;
}
