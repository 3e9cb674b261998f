// The per-block steps of a voice that come before its frames: serving the requests and working out
// the block's coefficients. Shared by the reference renderer and the lane renderer, so both start
// every block from the same bits.
#pragma once

#include <cstdint>

#include "synth/VoiceRecord.h"

// Envelope and stage indices into TVoiceCoefficients::Rates.
enum : int { EnvelopeAmp = 0, EnvelopePwm = 1, EnvelopeCutoff = 2, EnvelopeCount = 3 };

// Coefficients of one block, each a float as the renderer names and rounds it.
struct TVoiceCoefficients {
  float Rates[EnvelopeCount][3];  // per envelope: attack, decay, release rate per frame, 0..1
  float Damping;                  // filter damping, 0.794 (resonance 0) to 0.988 (resonance 1)
  float ClipLevel;                // clipper level, (1 - Drive) * 3, in 0..3
};

// Base^Exponent as exp(Exponent * ln Base), rounded to float; 0 when Base is not above 0.
float PowerOrZero(float Base, float Exponent);

// Serves NoteOn (state reset) and then NoteOff (all envelopes to release), and clears both.
// Returns false, leaving the requests pending, when the voice is finished: it renders silence.
bool StartVoiceBlock(TVoice& Voice);

// The rates, damping and clip level of the voice's current parameters.
TVoiceCoefficients VoiceCoefficients(const TVoice& Voice);

// VoiceCoefficients of one voice, computed again only when one of its eleven inputs (the envelope
// parameters, Resonance, Drive) has changed bits since the last call: the result is the same as
// computing it afresh, without the 10 exp/log pairs per block while a patch stays as it is.
class TVoiceCoefficientCache {
 public:
  const TVoiceCoefficients& Of(const TVoice& Voice);

 private:
  static constexpr int InputCount = 11;
  std::uint32_t Inputs[InputCount] = {};
  bool Valid = false;
  TVoiceCoefficients Value{};
};
