// The fast voice renderer: many voices at once as the lanes of SIMD vectors, bit for bit the same
// samples and state as RenderVoice. The instruction set is chosen at run time; every choice gives
// the same bytes, and Scalar is RenderVoice itself (the only choice off x86-64).
#pragma once

#include <cstdint>

#include "synth/EasyAnalogSint.h"
#include "synth/LaneSet.h"

struct TLaneBlock;
struct TVoiceCoefficients;

// Voices rendered together by one kernel call of Set (1 for Scalar).
int LaneGroupSize(TLaneSet Set);
// Groups of at most this many voices take a kernel of half the width, at a lower cost (1 for
// Scalar).
int LaneHalfGroupSize(TLaneSet Set);

// RenderVoice(Outs[i], Frames, *Voices[i]) for i in 0..Count-1, computed in lanes with Set
// (which must be supported). Identical results, any Count and Frames >= 0.
void RenderVoices(TLaneSet Set, TVoice* const* Voices, std::int16_t* const* Outs, int Count,
                  std::int32_t Frames);

// Renders one group of voices whose blocks have already been started (StartVoiceBlock returned
// true for each), adding their samples, as RenderVoice would write them sign-extended, into Mix
// (Frames stereo frames of int32). Coefficients[i] is VoiceCoefficients(*Voices[i]). Count is
// 1..LaneGroupSize(Set); Block is scratch space.
void MixVoiceGroup(TLaneSet Set, TVoice* const* Voices, const TVoiceCoefficients* Coefficients, int Count,
                   std::int32_t Frames, std::int32_t* Mix, TLaneBlock& Block);
