// The lane kernel's steady-state cache, TSteadyCache: the work one pack (synth/LanePack.h) saves
// while nothing changes, with every check that sets or clears its flags. It freezes the envelopes
// whose step no longer moves their level, keeps the pulse width once it is constant together with
// its thresholds on the triangle, and keeps the cutoff while only o2 moves it. A pack whose cache
// holds all of these is steady (IsSteady), and the kernel (synth/LaneKernel.h) then runs it in
// its steady loop. Every value kept has the bits the formulas (synth/LaneFormulas.h) would give.
#pragma once

#include <cstdint>

#include "synth/LaneFormulas.h"
#include "synth/LaneIsa.h"
#include "synth/LanePack.h"

namespace {

// Work saved while nothing changes. An envelope whose step left every lane's level with the
// same bits (and handed no lane over) is frozen: the next steps compute the same function of
// the same level, so they would keep it forever. Skipping them leaves every bit as it is.
template <class Isa>
struct TSteadyCache {
  bool Frozen[3];
  bool WConstant;  // the pulse width depends only on a frozen level: W holds it
  TVec<Isa> W;
  TVec<Isa> XBelow, XAbove;       // with W constant: the filter input x for p = 0 and for p = 1
  TInts<Isa> WThreshold, EdgeEnd;  // with W constant: o1 > W for t1 > WThreshold, on the edge below EdgeEnd
  TVec<Isa> CutoffFromEnvelope;   // CutoffLevel * CutoffEnvDepth of the current level
  bool CSkipsOsc3;                // the o3 term of the cutoff leaves its bits unchanged
  bool CValid;                    // with CSkipsOsc3: C holds the cutoff for o2's integer CForT2
  TVec<Isa> C;
  TInts<Isa> CForT2;
};

// Nothing saved, for a pack just loaded; Phase1 is its o2 phase.
template <class Isa>
[[gnu::always_inline]] inline void ResetSteadyCache(TSteadyCache<Isa>& Cache, TInts<Isa> Phase1) {
  const TVec<Isa> Zero = Isa::Set(0.0);
  for (bool& Frozen : Cache.Frozen) Frozen = false;
  Cache.WConstant = false;
  Cache.W = Cache.XBelow = Cache.XAbove = Cache.C = Zero;
  Cache.CutoffFromEnvelope = Zero;
  Cache.CSkipsOsc3 = Cache.CValid = false;
  Cache.CForT2 = Cache.WThreshold = Cache.EdgeEnd = Phase1;
}

// Once W stops changing: x for p = 0 and for p = 1 (the only values p takes off the edge), and
// the pulse's thresholds on t1. o1 > W holds exactly when t1 > floor(W * 32768) (o1 = t1 / 32768
// exactly); o1 - W, rounded as the reference rounds it, grows with t1, so the edge ends at the
// first t1 where it is no longer below 0.02, found next to its estimate per lane.
template <class Isa>
[[gnu::noinline]] void PrepareConstantW(TSteadyCache<Isa>& Cache) {
  Cache.XBelow = FilterInput<Isa>(Isa::Set(0.0), Cache.W);
  Cache.XAbove = FilterInput<Isa>(Isa::Set(1.0), Cache.W);
  alignas(64) double W[Isa::Lanes];
  alignas(64) std::uint32_t Above[Isa::Lanes], EdgeEnd[Isa::Lanes];
  Isa::Store(W, Cache.W);
  for (int j = 0; j < Isa::Lanes; ++j) {
    const std::int32_t Below = static_cast<std::int32_t>(W[j] * 32768.0);  // W in [-0, 1]
    std::int32_t End = static_cast<std::int32_t>((W[j] + EdgeWidth) * 32768.0) - 2;
    if (End <= Below) End = Below + 1;
    while (End <= 32768 && End / 32768.0 - W[j] < EdgeWidth) ++End;
    Above[j] = static_cast<std::uint32_t>(Below);
    EdgeEnd[j] = static_cast<std::uint32_t>(End);
  }
  Cache.WThreshold = Isa::LoadU32(Above);
  Cache.EdgeEnd = Isa::LoadU32(EdgeEnd);
}

// The filter's input while W is constant (PrepareConstantW has set the thresholds): o1 > W and
// the edge are thresholds on the integer t1, and off the edge x takes one of two precomputed
// values. The division is only needed, and only done, when some lane is on the edge.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> FilterInputForConstantW(const TSteadyCache<Isa>& Cache, TInts<Isa> t1) {
  const auto AboveW = Isa::GtI(t1, Cache.WThreshold);
  const auto OnEdge = Isa::And(AboveW, Isa::GtI(Cache.EdgeEnd, t1));
  const TVec<Isa> x = Isa::Select(AboveW, Cache.XAbove, Cache.XBelow);
  if (!Isa::Any(OnEdge)) return x;
  const TVec<Isa> p = EdgePulse<Isa>(Isa::Sub(Oscillator1<Isa>(t1), Cache.W));
  return Isa::Select(OnEdge, FilterInput<Isa>(p, Cache.W), x);
}

// The cutoff's envelope term, CutoffLevel * CutoffEnvDepth, which changes only with the level:
// worked out again while the cutoff envelope is not frozen. When it is not -0 in any lane,
// neither is the sum with o2 * CutoffOsc2Depth (a sum is -0 only of two -0), so adding o3 *
// CutoffOsc3Depth = +-0 for a depth of +-0 leaves its bits as they are: the term is skipped
// (CSkipsOsc3), and C then changes only with o2's integer t2.
template <class Isa>
[[gnu::always_inline]] inline void RefreshCutoffFromEnvelope(const TPack<Isa>& P, TSteadyCache<Isa>& Cache) {
  if (!Cache.Frozen[2]) {
    Cache.CutoffFromEnvelope = Isa::Mul(P.Level[2], P.CutoffEnvDepth);
    Cache.CSkipsOsc3 = P.CutoffOsc3Zero && !Isa::AnyNegativeZero(Cache.CutoffFromEnvelope);
    Cache.CValid = false;
  }
}

// Whether a frame needs o2, for o2's integer t2: for a pulse width that is not constant, for a
// cutoff with its o3 term, or for a cutoff not yet worked out for t2.
template <class Isa>
[[gnu::always_inline]] inline bool NeedsO2(const TSteadyCache<Isa>& Cache, TInts<Isa> t2) {
  return !Cache.WConstant || !Cache.CSkipsOsc3 || !Cache.CValid || !Isa::SameI(t2, Cache.CForT2);
}

// Whether a frame needs o3: for a cutoff with its o3 term, or for a pulse width that is not
// constant and has an o3 term.
template <class Isa>
[[gnu::always_inline]] inline bool NeedsO3(const TPack<Isa>& P, const TSteadyCache<Isa>& Cache) {
  return !Cache.CSkipsOsc3 || (!Cache.WConstant && !P.PwmOsc3Zero);
}

// The frame's cutoff into C. Without the o3 term it is worked out only when the frame needs o2
// (NeedsO2), and then kept for o2's integer t2.
template <class Isa>
[[gnu::always_inline]] inline void UpdateCutoff(const TPack<Isa>& P, TSteadyCache<Isa>& Cache, bool NeedO2,
                                                TInts<Isa> t2, TVec<Isa> o2, TVec<Isa> o3) {
  if (!Cache.CSkipsOsc3) {
    Cache.C = Cutoff<Isa, true>(P, Cache.CutoffFromEnvelope, o2, o3);
  } else if (NeedO2) {
    Cache.C = Cutoff<Isa, false>(P, Cache.CutoffFromEnvelope, o2);
    Cache.CForT2 = t2;
    Cache.CValid = true;
  }
}

// The frame's pulse width into W, until it is constant: with both oscillator terms skipped, W
// depends on nothing else once the pulse width envelope is frozen.
template <class Isa>
[[gnu::always_inline]] inline void UpdatePulseWidth(const TPack<Isa>& P, TSteadyCache<Isa>& Cache, TVec<Isa> o2,
                                                    TVec<Isa> o3) {
  if (!Cache.WConstant) {
    Cache.W = PulseWidth<Isa>(P, o2, o3);
    Cache.WConstant = Cache.Frozen[1] && P.PwmOsc2Zero && P.PwmOsc3Zero;
    if (Cache.WConstant) PrepareConstantW(Cache);
  }
}

// One step of every envelope that is not frozen; an envelope freezes when its step repeats
// itself (StepEnvelope).
template <class Isa>
[[gnu::always_inline]] inline void StepEnvelopes(TPack<Isa>& P, TSteadyCache<Isa>& Cache, bool AnyHeld) {
  for (int e = 0; e < 3; ++e) {
    if (Cache.Frozen[e]) continue;
    Cache.Frozen[e] = StepEnvelope<Isa>(P, e, AnyHeld, P.Level[e], P.Target[e], P.Rate[e], P.Attack[e], P.Finished);
  }
}

// Whether a pack has reached the steady state that the kernel's steady loop handles: the pulse
// width and the cutoff envelope are frozen, and the cutoff skips o3. Each of these, once true,
// stays true for the rest of the block.
template <class Isa>
[[gnu::always_inline]] inline bool IsSteady(const TSteadyCache<Isa>& Cache) {
  return Cache.WConstant && Cache.CSkipsOsc3 && Cache.Frozen[1] && Cache.Frozen[2];
}

// On entering the steady loop, what the next frame would do first: the cutoff for the current t2.
template <class Isa>
[[gnu::always_inline]] inline void MakeCutoffValid(const TPack<Isa>& P, TSteadyCache<Isa>& Cache) {
  if (!Cache.CValid) {
    const TInts<Isa> t2 = Isa::Triangle(P.Phase[1], 16384);
    Cache.C = Cutoff<Isa, false>(P, Cache.CutoffFromEnvelope, Isa::ToDouble(t2));
    Cache.CForT2 = t2;
    Cache.CValid = true;
  }
}

// In the steady loop, which keeps the cache's C and CForT2 in the locals C and CForT2: the cutoff
// for o2's integer t2, worked out again only when t2 has moved.
template <class Isa>
[[gnu::always_inline]] inline void FollowT2(const TPack<Isa>& P, const TSteadyCache<Isa>& Cache, TInts<Isa> t2,
                                            TVec<Isa>& C, TInts<Isa>& CForT2) {
  if (!Isa::SameI(t2, CForT2)) {
    C = Cutoff<Isa, false>(P, Cache.CutoffFromEnvelope, Isa::ToDouble(t2));
    CForT2 = t2;
  }
}

// In the steady loop, which keeps the amplitude envelope and the cache's Frozen[0] in locals: one
// step of the amplitude envelope, taken even once it is frozen (its step then gives the same bits
// again); Frozen, once true, stays true. No lane of a steady block is in a held stage.
template <class Isa>
[[gnu::always_inline]] inline void StepSteadyAmp(const TPack<Isa>& P, TVec<Isa>& Level, TVec<Isa>& Target,
                                                 TVec<Isa>& Rate, TMask<Isa>& Attack, TMask<Isa>& Finished,
                                                 bool& Frozen) {
  const bool Same = StepEnvelope<Isa>(P, 0, false, Level, Target, Rate, Attack, Finished);
  Frozen = Frozen || Same;
}

}  // namespace
