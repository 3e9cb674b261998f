// The fast voice renderer: many voices at once as the lanes of SIMD vectors, bit for bit the same
// samples and state as RenderVoice. The instruction set is chosen at run time; every choice gives
// the same bytes, and Scalar is RenderVoice itself (the only choice off x86-64).
#pragma once

#include <cstdint>

#include "synth/LaneSet.h"
#include "synth/Voice.h"

struct TLaneBlock;
struct TVoiceCoefficients;

// Voices in one vector of Set (1 for Scalar), and the most voices one kernel call renders.
int LanePackSize(TLaneSet Set);
int LaneGroupSize(TLaneSet Set);

// Cuts Count voices (consecutive, in order) into lane groups to be shared by Threads threads that
// take one group at a time, and writes the groups' sizes, largest first, to Sizes (room for
// Count entries); returns how many. The groups are cut so that the threads finish together:
// narrow calls cost more per voice than wide ones, so each thread's share is cut into as few
// and as wide groups as the cost allows.
int PlanLaneGroups(TLaneSet Set, int Count, int Threads, int* Sizes);

// RenderVoice(Outs[i], Frames, *Voices[i]) for i in 0..Count-1, computed in lanes with Set
// (which must be supported). Identical results, any Count and Frames >= 0.
void RenderVoices(TLaneSet Set, TVoice* const* Voices, std::int16_t* const* Outs, int Count,
                  std::int32_t Frames);

// A tick's voices are mixed in two steps: each lane group adds its samples to partial sums, kept
// per lane, and the partials are summed across the lanes once, after the last group. Partials
// needs room for Frames * LanePartialsPerFrame int32 and 64-byte alignment.
constexpr int LanePartialsPerFrame = 16;

// Renders one group of voices whose blocks have already been started (StartVoiceBlock returned
// true for each) into Partials: the first group of a tick with First (it replaces what is
// there), the others adding to it. Coefficients[i] is VoiceCoefficients(*Voices[i]). Count is
// 1..LaneGroupSize(Set), Frames 0..TSynthLimits::MaxTickFrames; Block is scratch space.
void MixVoiceGroup(TLaneSet Set, TVoice* const* Voices, const TVoiceCoefficients* Coefficients, int Count,
                   std::int32_t Frames, std::int32_t* Partials, bool First, TLaneBlock& Block);
// Stores the mix of the groups in Partials into Mix (Frames stereo frames of int32): each voice's
// samples, as RenderVoice would write them, sign-extended and summed.
void SumVoiceGroups(TLaneSet Set, const std::int32_t* Partials, std::int32_t Frames, std::int32_t* Mix);
