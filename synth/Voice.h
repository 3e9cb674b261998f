// The reference voice: the block renderer of one voice record (synth/VoiceRecord.h), the
// definition of every sample the synthesizer makes. The lane renderer must match it bit for bit;
// the engine drives either.
//
// Every result here is bit-exact by design: formulas are evaluated in double, one operation at a
// time in the written order, and rounded to float exactly where a value is stored.
#pragma once

#include <cstdint>

#include "synth/VoiceRecord.h"

// Renders Frames stereo frames (left, right int16) of one voice into Out and advances the voice.
// Samples keep the low 16 bits of their truncated value: they wrap, they do not saturate.
void RenderVoice(std::int16_t* Out, std::int32_t Frames, TVoice& Voice);
