// The lane renderer's loops, written once over an instruction-set traits class (synth/LaneIsa.h)
// and compiled in one translation unit per instruction set (LaneKernel*.cpp, each with
// MakeLaneKernel): the general loop (StepFrame), the steady loop (SteadyFrames) for packs that
// the steady-state cache (synth/LaneSteadyCache.h) has found steady, the block that chooses
// between them (RunBlock), and the mix and render entry points around it. The formulas they
// compose, in the reference's order, are those of synth/LaneFormulas.h.
#pragma once

#include <cstdint>

#include "synth/LaneBlock.h"
#include "synth/LaneFormulas.h"
#include "synth/LaneIsa.h"
#include "synth/LanePack.h"
#include "synth/LaneSteadyCache.h"

namespace {

template <int... k>
struct TPackList {};
template <int N, int... k>
struct TMakePackList : TMakePackList<N - 1, N - 1, k...> {};
template <int... k>
struct TMakePackList<0, k...> {
  using Type = TPackList<k...>;
};

// Calls Body.operator()<k>() for k = 0..K-1, unrolled at compile time so that every pack's
// values stay in registers and the K independent chains interleave.
template <typename TBody, int... k>
[[gnu::always_inline]] inline void ForEachPackIn(TBody& Body, TPackList<k...>) {
  (Body.template operator()<k>(), ...);
}
template <int K, typename TBody>
[[gnu::always_inline]] inline void ForEachPack(TBody&& Body) {
  ForEachPackIn(Body, typename TMakePackList<K>::Type{});
}

// A pack and its steady-state cache in one record. The pack cannot hold the cache itself: the
// cache's checks use the formulas, and the formulas read the pack.
template <class Isa>
struct TCachedPack {
  TPack<Isa> Pack;
  TSteadyCache<Isa> Cache;
};

// One frame of one pack; returns the left and right samples as sign-extended low 16 bits.
template <class Isa>
[[gnu::always_inline]] inline void StepFrame(TPack<Isa>& P, TSteadyCache<Isa>& Cache, bool AnyClipDivides,
                                             bool AnyHeld, TInts<Isa>& Left, TInts<Isa>& Right) {
  using V = typename Isa::V;

  // o1 is the triangle in 0..1, t1 / 32768 of the exact integer t1. o2 and o3 are kept 32768
  // times larger, as the exact integers t - 16384, and their depths 32768 times smaller:
  // o2 * Depth is the same product, scaled by powers of two on the way, which rounds exactly as
  // the reference's. Each is converted only where it is used.
  const auto t1 = Isa::Triangle(P.Phase[0], 0);
  RefreshCutoffFromEnvelope(P, Cache);
  const auto t2 = Isa::Triangle(P.Phase[1], 16384);
  const bool NeedO2 = NeedsO2(Cache, t2);
  const V o2 = NeedO2 ? Isa::ToDouble(t2) : Isa::Set(0.5);  // 0.5 stands in where o2 is not used
  const bool NeedO3 = NeedsO3(P, Cache);
  const V o3 = NeedO3 ? Isa::ToDouble(Isa::Triangle(P.Phase[2], 16384)) : o2;
  UpdateCutoff(P, Cache, NeedO2, t2, o2, o3);
  UpdatePulseWidth(P, Cache, o2, o3);
  const V x = Cache.WConstant ? FilterInputForConstantW<Isa>(Cache, t1) : FilterInputForW<Isa>(t1, Cache.W);

  StepFilter<Isa>(P, x, Cache.C, P.FilterPos, P.FilterVel);
  V y = Clip<Isa>(P, P.FilterPos);
  if (AnyClipDivides) y = ScaleUpClipped<Isa>(P, y);
  P.ToneLevel = SmoothTone<Isa>(P, y, P.ToneLevel);
  StereoSample<Isa>(P, P.ToneLevel, P.Level[0], Left, Right);

  for (int e = 0; e < 3; ++e) P.Phase[e] = Isa::AddU32(P.Phase[e], P.Step[e]);

  StepEnvelopes(P, Cache, AnyHeld);
}

// Phase after Frames steps of Step, as that many additions modulo 2^32 leave it. Oscillator 3 is
// not heard in the steady state, so its phase moves on once per block instead of every frame.
template <class Isa>
TInts<Isa> AdvancedPhase(TInts<Isa> Phase, TInts<Isa> Step, std::int32_t Frames) {
  alignas(64) std::uint32_t p[Isa::Lanes], d[Isa::Lanes];
  Isa::StoreU32(p, Phase);
  Isa::StoreU32(d, Step);
  for (int j = 0; j < Isa::Lanes; ++j) p[j] += d[j] * static_cast<std::uint32_t>(Frames);
  return Isa::LoadU32(p);
}

// StepFrame for packs that are all steady (IsSteady), in a block with no clipper division and no
// held stage: what StepFrame computes on that path and nothing else, with the running state in
// locals. With AmpMoving false every amplitude envelope is frozen too. Runs frames First.. until
// Frames, or with AmpMoving until the end of the first chunk after which every amplitude
// envelope is frozen; returns the next frame. (A frozen envelope's step gives the same bits
// again, so the rest of that chunk simply repeats it.)
template <class Isa, int K, bool AmpMoving, typename TSink>
[[gnu::always_inline]] inline std::int32_t SteadyFrames(TCachedPack<Isa> (&Packs)[K], std::int32_t First,
                                                        std::int32_t Frames, TSink& Sink) {
  using V = typename Isa::V;
  using M = typename Isa::M;
  using I = typename Isa::I;
  // In locals: the running state this loop moves, with the cache's C, CForT2 and Frozen[0].
  struct TState {
    I Phase0, Phase1, CForT2;
    V C, FilterPos, FilterVel, ToneLevel, Level0, Target0, Rate0;
    M Attack0, Finished;
    bool Frozen0;
  } S[K];
  ForEachPack<K>([&]<int k>() {
    const TPack<Isa>& P = Packs[k].Pack;
    TSteadyCache<Isa>& Cache = Packs[k].Cache;
    MakeCutoffValid(P, Cache);
    S[k] = TState{P.Phase[0], P.Phase[1], Cache.CForT2, Cache.C,   P.FilterPos, P.FilterVel,    P.ToneLevel,
                  P.Level[0], P.Target[0], P.Rate[0],    P.Attack[0], P.Finished, Cache.Frozen[0]};
  });
  // Two passes per chunk of frames: first the oscillators and the filter of every pack, then
  // the clipper, tone, amplitude and output. The filter's feedback runs through two roundings to
  // float, each a slow round trip through the converter; in one pass per frame everything after
  // the filter would wait on it and fill the processor's queues, so that the next frame's
  // independent work could not start. Split, each pass keeps few instructions waiting and the
  // packs' chains overlap.
  constexpr std::int32_t Chunk = 32;
  alignas(64) V Pos[Chunk][K];
  std::int32_t f = First;
  while (f < Frames) {
    const std::int32_t n = Frames - f < Chunk ? Frames - f : Chunk;
    for (std::int32_t i = 0; i < n; ++i) {
      ForEachPack<K>([&]<int k>() {
        const TPack<Isa>& P = Packs[k].Pack;
        const TSteadyCache<Isa>& Cache = Packs[k].Cache;
        TState& s = S[k];
        const I t1 = Isa::Triangle(s.Phase0, 0);
        const I t2 = Isa::Triangle(s.Phase1, 16384);
        FollowT2(P, Cache, t2, s.C, s.CForT2);
        StepFilter<Isa>(P, FilterInputForConstantW<Isa>(Cache, t1), s.C, s.FilterPos, s.FilterVel);
        Pos[i][k] = s.FilterPos;
        s.Phase0 = Isa::AddU32(s.Phase0, P.Step[0]);
        s.Phase1 = Isa::AddU32(s.Phase1, P.Step[1]);
      });
    }
    bool AllFrozen = true;
    for (std::int32_t i = 0; i < n; ++i) {
      I Left[K], Right[K];
      AllFrozen = true;
      ForEachPack<K>([&]<int k>() {
        const TPack<Isa>& P = Packs[k].Pack;
        TState& s = S[k];
        s.ToneLevel = SmoothTone<Isa>(P, Clip<Isa>(P, Pos[i][k]), s.ToneLevel);
        StereoSample<Isa>(P, s.ToneLevel, s.Level0, Left[k], Right[k]);
        if constexpr (AmpMoving) {
          StepSteadyAmp(P, s.Level0, s.Target0, s.Rate0, s.Attack0, s.Finished, s.Frozen0);
          AllFrozen = AllFrozen && s.Frozen0;
        }
      });
      Sink(f + i, Left, Right);
    }
    f += n;
    if (AmpMoving && AllFrozen) break;
  }
  ForEachPack<K>([&]<int k>() {
    TPack<Isa>& P = Packs[k].Pack;
    TSteadyCache<Isa>& Cache = Packs[k].Cache;
    const TState& s = S[k];
    P.Phase[0] = s.Phase0;
    P.Phase[1] = s.Phase1;
    P.Phase[2] = AdvancedPhase<Isa>(P.Phase[2], P.Step[2], f - First);
    Cache.CForT2 = s.CForT2;
    Cache.C = s.C;
    P.FilterPos = s.FilterPos;
    P.FilterVel = s.FilterVel;
    P.ToneLevel = s.ToneLevel;
    P.Level[0] = s.Level0;
    P.Target[0] = s.Target0;
    P.Rate[0] = s.Rate0;
    P.Attack[0] = s.Attack0;
    P.Finished = s.Finished;
    Cache.Frozen[0] = s.Frozen0;
  });
  return f;
}

// Runs a whole block of K packs (K * Isa::Lanes lanes), handing each frame's samples to Sink.
template <class Isa, int K, typename TSink>
[[gnu::always_inline]] inline void RunBlock(TLaneBlock& Block, std::int32_t Frames, TSink&& Sink) {
  constexpr int L = Isa::Lanes;
  TCachedPack<Isa> Packs[K];
  bool AnyClipDivides = false, AnyHeld = false;
  ForEachPack<K>([&]<int k>() {
    LoadPack<Isa>(Packs[k].Pack, Block, k * L);
    ResetSteadyCache(Packs[k].Cache, Packs[k].Pack.Phase[1]);
    AnyClipDivides = AnyClipDivides || Isa::Any(Packs[k].Pack.ClipDivides);
    for (int e = 0; e < 3; ++e) AnyHeld = AnyHeld || Isa::Any(Packs[k].Pack.Held[e]);
  });
  std::int32_t f = 0;
  while (f < Frames) {
    if (!AnyClipDivides && !AnyHeld) {
      bool AllSteady = true, AmpMoving = false;
      ForEachPack<K>([&]<int k>() {
        AllSteady = AllSteady && IsSteady(Packs[k].Cache);
        AmpMoving = AmpMoving || !Packs[k].Cache.Frozen[0];
      });
      if (AllSteady) {
        f = AmpMoving ? SteadyFrames<Isa, K, true>(Packs, f, Frames, Sink)
                      : SteadyFrames<Isa, K, false>(Packs, f, Frames, Sink);
        continue;
      }
    }
    typename Isa::I Left[K], Right[K];
    ForEachPack<K>([&]<int k>() {
      StepFrame<Isa>(Packs[k].Pack, Packs[k].Cache, AnyClipDivides, AnyHeld, Left[k], Right[k]);
    });
    Sink(f, Left, Right);
    ++f;
  }
  ForEachPack<K>([&]<int k>() { StorePack<Isa>(Packs[k].Pack, Block, k * L); });
}

// The mix keeps one partial sum per lane and channel for each frame; they are summed across the
// lanes only once for all the calls of a tick (SumPartials).
template <class Isa, int K>
void MixBlock(TLaneBlock& Block, std::int32_t Frames, std::int32_t* Partials, bool Add) {
  using I = typename Isa::I;
  RunBlock<Isa, K>(Block, Frames, [Partials, Add](std::int32_t f, const I* Left, const I* Right) {
    auto Sum = Isa::Low16Pair(Left[0], Right[0]);
    for (int k = 1; k < K; ++k) Sum = Isa::AddS(Sum, Isa::Low16Pair(Left[k], Right[k]));
    Isa::PutS(Partials + f * 2 * Isa::Lanes, Sum, Add);
  });
}

template <class Isa>
void SumPartials(const std::int32_t* Partials, std::int32_t Frames, std::int32_t* Mix) {
  for (std::int32_t f = 0; f < Frames; ++f) Isa::SumS(Partials + f * 2 * Isa::Lanes, Mix + 2 * f);
}

template <class Isa, int K>
void RenderBlock(TLaneBlock& Block, std::int32_t Frames, std::int16_t* const* Outs) {
  using I = typename Isa::I;
  constexpr int L = Isa::Lanes;
  RunBlock<Isa, K>(Block, Frames, [Outs](std::int32_t f, const I* Left, const I* Right) {
    for (int k = 0; k < K; ++k) {
      alignas(64) std::int32_t l[16], r[16];
      Isa::StoreI32(l, Left[k]);
      Isa::StoreI32(r, Right[k]);
      for (int j = 0; j < L; ++j) {
        std::int16_t* Out = Outs[k * L + j];
        if (Out == nullptr) continue;
        Out[2 * f] = static_cast<std::int16_t>(l[j]);
        Out[2 * f + 1] = static_cast<std::int16_t>(r[j]);
      }
    }
  });
}

template <class Isa>
constexpr TLaneKernel MakeLaneKernel() {
  static_assert(TLaneKernel::MaxPacks == 4 && 4 * Isa::Lanes <= TLaneBlock::MaxLanes);
  return TLaneKernel{Isa::Lanes,
                     {&MixBlock<Isa, 1>, &MixBlock<Isa, 2>, &MixBlock<Isa, 3>, &MixBlock<Isa, 4>},
                     &SumPartials<Isa>, &RenderBlock<Isa, 4>};
}

}  // namespace
