#include "synth/VoiceLanes.h"

#include <algorithm>
#include <cstring>

#include "synth/LaneBlock.h"
#include "synth/SynthLimits.h"
#include "synth/VoiceBlock.h"

// The widest kernel, AVX-512, keeps two partials (left, right) for each of its eight lanes.
static_assert(LanePartialsPerFrame >= 2 * 8);

namespace {

const TLaneKernel* KernelOf(TLaneSet Set) {
  switch (Set) {
#if VELTIKAN_LANES_X86
    case TLaneSet::Sse2: return &LaneKernelSse2;
    case TLaneSet::Avx2: return &LaneKernelAvx2;
    case TLaneSet::Avx512: return &LaneKernelAvx512;
#endif
#if VELTIKAN_LANES_WASM_SIMD128
    case TLaneSet::WasmSimd128: return &LaneKernelWasmSimd128;
#endif
    default: return nullptr;
  }
}

// Lane j of the block takes voice v: its parameters, block coefficients and state.
void LoadLane(TLaneBlock& B, int j, const TVoice& v, const TVoiceCoefficients& c) {
  B.PwmEnvDepth[j] = v.PwmEnvDepth;
  B.PwmOsc2Depth[j] = v.PwmOsc2Depth;
  B.PwmOsc3Depth[j] = v.PwmOsc3Depth;
  B.CutoffEnvDepth[j] = v.CutoffEnvDepth;
  B.CutoffOsc2Depth[j] = v.CutoffOsc2Depth;
  B.CutoffOsc3Depth[j] = v.CutoffOsc3Depth;
  B.Damping[j] = c.Damping;
  B.ClipLevel[j] = c.ClipLevel;
  B.Tone[j] = v.Tone;
  B.Volume[j] = v.Volume;
  B.Pan[j] = v.Pan;
  B.OneMinusPan[j] = 1.0 - static_cast<double>(v.Pan);
  B.Sustain[EnvelopeAmp][j] = v.AmpSustain;
  B.Sustain[EnvelopePwm][j] = v.PwmSustain;
  B.Sustain[EnvelopeCutoff][j] = v.CutoffSustain;
  for (int e = 0; e < EnvelopeCount; ++e)
    for (int s = 0; s < 3; ++s) B.Rate[e][s][j] = c.Rates[e][s];
  B.Step[0][j] = static_cast<std::uint32_t>(v.Osc1Step);
  B.Step[1][j] = static_cast<std::uint32_t>(v.Osc2Step);
  B.Step[2][j] = static_cast<std::uint32_t>(v.Osc3Step);

  B.Phase[0][j] = v.Osc1Phase;
  B.Phase[1][j] = v.Osc2Phase;
  B.Phase[2][j] = v.Osc3Phase;
  B.Level[EnvelopeAmp][j] = v.AmpLevel;
  B.Level[EnvelopePwm][j] = v.PwmLevel;
  B.Level[EnvelopeCutoff][j] = v.CutoffLevel;
  B.Stage[EnvelopeAmp][j] = v.AmpStage;
  B.Stage[EnvelopePwm][j] = v.PwmStage;
  B.Stage[EnvelopeCutoff][j] = v.CutoffStage;
  B.FilterPos[j] = v.FilterPos;
  B.FilterVel[j] = v.FilterVel;
  B.ToneLevel[j] = v.ToneLevel;
  B.Finished[j] = v.Finished ? 1.0 : 0.0;
}

// Every double of the state holds a float's value, so the conversions back are exact.
void StoreLane(const TLaneBlock& B, int j, TVoice& v) {
  v.Osc1Phase = B.Phase[0][j];
  v.Osc2Phase = B.Phase[1][j];
  v.Osc3Phase = B.Phase[2][j];
  v.AmpLevel = static_cast<float>(B.Level[EnvelopeAmp][j]);
  v.PwmLevel = static_cast<float>(B.Level[EnvelopePwm][j]);
  v.CutoffLevel = static_cast<float>(B.Level[EnvelopeCutoff][j]);
  v.AmpStage = static_cast<std::uint8_t>(B.Stage[EnvelopeAmp][j]);
  v.PwmStage = static_cast<std::uint8_t>(B.Stage[EnvelopePwm][j]);
  v.CutoffStage = static_cast<std::uint8_t>(B.Stage[EnvelopeCutoff][j]);
  v.FilterPos = static_cast<float>(B.FilterPos[j]);
  v.FilterVel = static_cast<float>(B.FilterVel[j]);
  v.ToneLevel = static_cast<float>(B.ToneLevel[j]);
  v.Finished = B.Finished[j] != 0.0;
}

// Lanes Count..Lanes-1 repeat lane 0 with volume 0: they compute harmless values, add nothing to a
// mix, and take no extra branch (no clipper division or held stage that lane 0 does not have).
void LoadLanes(TLaneBlock& B, int Lanes, TVoice* const* Voices, const TVoiceCoefficients* Coefficients,
               int Count) {
  for (int j = 0; j < Count; ++j) LoadLane(B, j, *Voices[j], Coefficients[j]);
  for (int j = Count; j < Lanes; ++j) {
    LoadLane(B, j, *Voices[0], Coefficients[0]);
    B.Volume[j] = 0.0;
  }
}

void StoreLanes(const TLaneBlock& B, TVoice* const* Voices, int Count) {
  for (int j = 0; j < Count; ++j) StoreLane(B, j, *Voices[j]);
}

// Voices already started, rendered one at a time by the reference into a scratch and added:
// the partials are then simply the stereo sums.
void MixScalar(TVoice* const* Voices, int Count, std::int32_t Frames, std::int32_t* Mix, bool First) {
  if (First) std::fill_n(Mix, 2 * Frames, 0);
  std::int16_t Scratch[TSynthLimits::MaxTickFrames * 2];
  for (int i = 0; i < Count; ++i) {
    RenderVoice(Scratch, Frames, *Voices[i]);
    for (std::int32_t k = 0; k < 2 * Frames; ++k) Mix[k] += Scratch[k];
  }
}

}  // namespace

int LanePackSize(TLaneSet Set) {
  const TLaneKernel* Kernel = KernelOf(Set);
  return Kernel ? Kernel->PackLanes : 1;
}

int LaneGroupSize(TLaneSet Set) {
  const TLaneKernel* Kernel = KernelOf(Set);
  return Kernel ? Kernel->PackLanes * TLaneKernel::MaxPacks : 1;
}

int PlanLaneGroups(TLaneSet Set, int Count, int Threads, int* Sizes) {
  const int PackLanes = LanePackSize(Set);
  const int MaxPacks = LaneGroupSize(Set) / PackLanes;
  const int Packs = (Count + PackLanes - 1) / PackLanes;
  // Relative cost of one call by vectors, measured with AVX-512 in the steady state: more
  // vectors hide more of the filter's latency.
  constexpr int CallCost[TLaneKernel::MaxPacks + 1] = {0, 37, 51, 66, 85};
  // The cheapest cut of s vectors into calls, for every share a thread can get.
  constexpr int MostPacks = TSynthLimits::VoiceCount;
  int Best[MostPacks + 1], First[MostPacks + 1];
  Best[0] = 0;
  for (int s = 1; s <= Packs; ++s) {
    Best[s] = -1;
    for (int k = std::min(MaxPacks, s); k >= 1; --k) {
      const int Cost = CallCost[k] + Best[s - k];
      if (Best[s] < 0 || Cost < Best[s]) {
        Best[s] = Cost;
        First[s] = k;
      }
    }
  }
  int Groups = 0;
  for (int t = 0; t < Threads; ++t)
    for (int s = Packs / Threads + (t < Packs % Threads ? 1 : 0); s > 0; s -= First[s]) Sizes[Groups++] = First[s];
  std::sort(Sizes, Sizes + Groups, [](int a, int b) { return a > b; });
  // In voices: the last (smallest) group takes the lanes left empty.
  for (int g = 0; g < Groups; ++g) Sizes[g] *= PackLanes;
  if (Groups > 0) Sizes[Groups - 1] -= Packs * PackLanes - Count;
  return Groups;
}

void RenderVoices(TLaneSet Set, TVoice* const* Voices, std::int16_t* const* Outs, int Count,
                  std::int32_t Frames) {
  const TLaneKernel* Kernel = KernelOf(Set);
  if (Kernel == nullptr) {
    for (int i = 0; i < Count; ++i) RenderVoice(Outs[i], Frames, *Voices[i]);
    return;
  }
  const int GroupSize = LaneGroupSize(Set);
  TLaneBlock Block;
  TVoice* Group[TLaneBlock::MaxLanes];
  TVoiceCoefficients GroupCoefficients[TLaneBlock::MaxLanes];
  std::int16_t* GroupOuts[TLaneBlock::MaxLanes] = {};
  int n = 0;
  auto Flush = [&] {
    LoadLanes(Block, GroupSize, Group, GroupCoefficients, n);
    Kernel->Render(Block, Frames, GroupOuts);
    StoreLanes(Block, Group, n);
    for (int j = 0; j < n; ++j) GroupOuts[j] = nullptr;
    n = 0;
  };
  for (int i = 0; i < Count; ++i) {
    if (!StartVoiceBlock(*Voices[i])) {
      std::memset(Outs[i], 0, static_cast<std::size_t>(Frames) * 2 * sizeof(std::int16_t));
      continue;
    }
    Group[n] = Voices[i];
    GroupCoefficients[n] = VoiceCoefficients(*Voices[i]);
    GroupOuts[n] = Outs[i];
    if (++n == GroupSize) Flush();
  }
  if (n > 0) Flush();
}

void MixVoiceGroup(TLaneSet Set, TVoice* const* Voices, const TVoiceCoefficients* Coefficients, int Count,
                   std::int32_t Frames, std::int32_t* Partials, bool First, TLaneBlock& Block) {
  const TLaneKernel* Kernel = KernelOf(Set);
  if (Kernel == nullptr) {
    MixScalar(Voices, Count, Frames, Partials, First);
    return;
  }
  const int Packs = (Count + Kernel->PackLanes - 1) / Kernel->PackLanes;
  LoadLanes(Block, Packs * Kernel->PackLanes, Voices, Coefficients, Count);
  Kernel->Mix[Packs - 1](Block, Frames, Partials, !First);
  StoreLanes(Block, Voices, Count);
}

void SumVoiceGroups(TLaneSet Set, const std::int32_t* Partials, std::int32_t Frames, std::int32_t* Mix) {
  const TLaneKernel* Kernel = KernelOf(Set);
  if (Kernel == nullptr) std::copy_n(Partials, 2 * Frames, Mix);
  else Kernel->SumPartials(Partials, Frames, Mix);
}
