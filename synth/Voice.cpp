#include "synth/Voice.h"

#include <cstddef>
#include <cstring>

#include "synth/VoiceBlock.h"

// Arithmetic convention of this file: every formula is evaluated in double, one operation at a
// time in the written order (the build forbids contraction into fused multiply-adds), and a value
// is rounded to float exactly where the design stores it. Parameters and state are floats; they
// are widened to double (exactly) before any operation so that no product is done in float.

namespace {

// Triangle from bits 8..23 of a phase: 0 at 0, 1 at 0x8000, back to 0 at 0x10000. Exact.
double Triangle(std::uint32_t Phase) {
  const std::uint32_t v = (Phase >> 8) & 0xFFFFu;
  return v < 32768u ? static_cast<double>(v) / 32768.0 : static_cast<double>(65536u - v) / 32768.0;
}

// Clamps to 0..1; anything not >= 0 (a NaN included) becomes 0.
float UnitClamp(float Value) {
  if (!(Value >= 0.0f)) Value = 0.0f;
  if (Value > 1.0f) Value = 1.0f;
  return Value;
}

struct TEnvelopeRates {
  double Attack, Decay, Release;
  explicit TEnvelopeRates(const float (&Rates)[3]) : Attack(Rates[0]), Decay(Rates[1]), Release(Rates[2]) {}
};

// One frame of an envelope. Attack runs towards 1 and hands over to decay at 0.9 (compared with
// the double 0.9, so the float nearest 0.9, just below it, stays in attack). Returns true when a
// release step falls below 0.00001 (likewise compared at full precision).
bool StepEnvelope(std::uint8_t& Stage, float& Level, double Sustain, const TEnvelopeRates& Rates) {
  switch (Stage) {
    case StageAttack:
      Level = static_cast<float>((1.0 - Level) * Rates.Attack + Level);
      if (Level >= 0.9) Stage = StageDecay;
      return false;
    case StageDecay:
      Level = static_cast<float>((Sustain - Level) * Rates.Decay + Level);
      return false;
    case StageRelease:
      Level = static_cast<float>((0.0 - Level) * Rates.Release + Level);
      return Level < 0.00001;
    default:
      return false;
  }
}

}  // namespace

void RenderVoice(std::int16_t* Out, std::int32_t Frames, TVoice& Voice) {
  TVoice& v = Voice;
  if (!StartVoiceBlock(v)) {
    std::memset(Out, 0, static_cast<std::size_t>(Frames) * 2 * sizeof(std::int16_t));
    return;
  }

  const TVoiceCoefficients Block = VoiceCoefficients(v);
  const TEnvelopeRates AmpRates(Block.Rates[EnvelopeAmp]);
  const TEnvelopeRates PwmRates(Block.Rates[EnvelopePwm]);
  const TEnvelopeRates CutoffRates(Block.Rates[EnvelopeCutoff]);
  const double Damping = Block.Damping;
  const float ClipLevel = Block.ClipLevel;
  const double Tone = v.Tone;
  const double Volume = v.Volume;
  const double Pan = v.Pan;

  for (std::int32_t i = 0; i < Frames; ++i) {
    const double o1 = Triangle(v.Osc1Phase);
    const double o2 = Triangle(v.Osc2Phase) - 0.5;
    const double o3 = Triangle(v.Osc3Phase) - 0.5;

    const float W = UnitClamp(static_cast<float>(
        (static_cast<double>(v.PwmLevel) - 0.5) * v.PwmEnvDepth + 0.5 + o2 * v.PwmOsc2Depth +
        o3 * v.PwmOsc3Depth));
    const float C = UnitClamp(static_cast<float>(static_cast<double>(v.CutoffLevel) * v.CutoffEnvDepth +
                                                 o2 * v.CutoffOsc2Depth + o3 * v.CutoffOsc3Depth));

    // Pulse with a rising edge softened over 0.02 of the triangle.
    float p = 0.0f;
    if (o1 > W) {
      const double Above = o1 - W;
      p = Above < 0.02 ? static_cast<float>(Above / 0.02) : 1.0f;
    }
    const float x = static_cast<float>(static_cast<double>(p) + W - 1.0);

    // Two-pole low-pass: the position moves with the velocity just updated.
    v.FilterVel = static_cast<float>((static_cast<double>(x) - v.FilterPos) * C + v.FilterVel);
    v.FilterPos = static_cast<float>((static_cast<double>(v.FilterPos) + v.FilterVel) * Damping);

    // Symmetric clipper; below full level it is scaled back up to +-1.
    float y = v.FilterPos;
    if (y > ClipLevel) y = ClipLevel;
    if (-ClipLevel > y) y = -ClipLevel;
    if (ClipLevel < 3.0f) y = static_cast<float>(static_cast<double>(y) / ClipLevel);

    v.ToneLevel = static_cast<float>((static_cast<double>(y) - v.ToneLevel) * Tone + v.ToneLevel);

    const float A = static_cast<float>((static_cast<double>(v.ToneLevel) - 0.5) * v.AmpLevel * Volume *
                                       65000.0);
    const std::int32_t Left = static_cast<std::int32_t>(static_cast<double>(A) * Pan);
    const std::int32_t Right = static_cast<std::int32_t>((1.0 - Pan) * A);
    Out[2 * i] = static_cast<std::int16_t>(Left);  // low 16 bits, no saturation
    Out[2 * i + 1] = static_cast<std::int16_t>(Right);

    v.Osc1Phase += static_cast<std::uint32_t>(v.Osc1Step);
    v.Osc2Phase += static_cast<std::uint32_t>(v.Osc2Step);
    v.Osc3Phase += static_cast<std::uint32_t>(v.Osc3Step);

    // The envelopes move after the sample, so the first frame of a note is silent.
    if (StepEnvelope(v.AmpStage, v.AmpLevel, v.AmpSustain, AmpRates)) v.Finished = true;
    StepEnvelope(v.PwmStage, v.PwmLevel, v.PwmSustain, PwmRates);
    StepEnvelope(v.CutoffStage, v.CutoffLevel, v.CutoffSustain, CutoffRates);
  }
}
