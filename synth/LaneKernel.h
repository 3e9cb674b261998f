// The lane renderer's frame loop, written once over an instruction-set traits class (Isa) and
// compiled in one translation unit per instruction set. Each lane is one voice and follows the
// reference RenderVoice operation by operation: the same double operations in the same order,
// RoundToFloat (double -> float -> double) exactly where the reference stores a float, and masks
// with selects where it branches. Nothing is fused, reordered or approximated.
//
// Isa provides, for Isa::Lanes lanes: V (doubles), M (lane mask), I (uint32/int32 lanes) and
// these operations:
//   Set, Load, Store, Add, Sub, Mul, Div, RoundToFloat,
//   Min(a, b) = a < b ? a : b, Max(a, b) = a > b ? a : b (per lane, exactly as written),
//   Gt, Ge, Lt, Eq (ordered, false on NaN), And, Or, AndNot(a, b) = b and not a, Any,
//   Keep(m, v) = m ? v : +0.0, Select(m, a, b) = m ? a : b,
//   SameBits(a, b): every lane of a has the bits of b, AnyNegativeZero(v),
//   LoadU32, StoreU32, AddU32, SameI(a, b): equal integer lanes, GtI(a, b) -> M (signed),
//   ToDouble(I) -> V,
//   Triangle(phase, offset) -> I, Trunc(v) -> I (toward zero, as int32),
//   StoreI32(int32* p, I);
// and for the mix, S: a frame's partial sums, 2 * Lanes int32 (left lanes, then right lanes):
//   Low16Pair(left, right) -> S: each lane's low 16 bits sign-extended, AddS,
//   PutS(int32* p, S, Add): stores at p, or adds to what is there, SumS(p, frame): stores the
//   left and right sums of the partial sums at p into frame[0] and frame[1].
// Everything here has internal linkage: each instruction set's copy stays in its own object.
#pragma once

#include <cstdint>

#include "synth/LaneBlock.h"

namespace {

// Isa's vector of doubles, lane mask and vector of integers, for the helpers' signatures.
template <class Isa>
using TVec = typename Isa::V;
template <class Isa>
using TMask = typename Isa::M;
template <class Isa>
using TInts = typename Isa::I;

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

// One native vector's worth of lanes: its parameters and its running state.
template <class Isa>
struct TPack {
  using V = typename Isa::V;
  using M = typename Isa::M;
  using I = typename Isa::I;

  // parameters; the oscillator depths are divided by 32768 (exactly), see StepFrame
  V PwmEnvDepth, PwmOsc2Depth, PwmOsc3Depth;
  V CutoffEnvDepth, CutoffOsc2Depth, CutoffOsc3Depth;
  bool PwmOsc2Zero, PwmOsc3Zero, CutoffOsc3Zero;  // every lane's depth is +0 or -0
  V Damping, ClipLevel, NegClipLevel, Tone, Volume, Pan, OneMinusPan;
  M ClipDivides;  // ClipLevel < 3: the clipper scales back up
  V Sustain[3], DecayRate[3];
  I Step[3];

  // state
  I Phase[3];
  V Level[3];
  V Target[3], Rate[3];  // the current stage's target level and rate per envelope
  M Attack[3];           // lanes in attack: they hand over to decay at 0.9
  M Held[3];             // lanes in a stage other than 0..2: the level does not move
  M Release;             // amplitude lanes in release: they may finish
  M Finished;
  V FilterPos, FilterVel, ToneLevel;

  // Work saved while nothing changes. An envelope whose step left every lane's level with the
  // same bits (and handed no lane over) is frozen: the next steps compute the same function of
  // the same level, so they would keep it forever. Skipping them leaves every bit as it is.
  bool Frozen[3];
  bool WConstant;  // the pulse width depends only on a frozen level: W holds it
  V W;
  V XBelow, XAbove;      // with W constant: the filter input x for p = 0 and for p = 1
  I WThreshold, EdgeEnd;  // with W constant: o1 > W for t1 > WThreshold, on the edge below EdgeEnd
  V CutoffFromEnvelope;  // CutoffLevel * CutoffEnvDepth of the current level
  bool CSkipsOsc3;       // the o3 term of the cutoff leaves its bits unchanged
  bool CValid;           // with CSkipsOsc3: C holds the cutoff for o2's integer CForT2
  V C;
  I CForT2;
};

template <class Isa>
[[gnu::always_inline]] inline void LoadPack(TPack<Isa>& P, const TLaneBlock& B, int First) {
  using V = typename Isa::V;
  const V Zero = Isa::Set(0.0), One = Isa::Set(1.0), Two = Isa::Set(2.0);
  P.PwmEnvDepth = Isa::Load(B.PwmEnvDepth + First);
  const V Scale = Isa::Set(1.0 / 32768.0);
  P.PwmOsc2Depth = Isa::Mul(Isa::Load(B.PwmOsc2Depth + First), Scale);
  P.PwmOsc3Depth = Isa::Mul(Isa::Load(B.PwmOsc3Depth + First), Scale);
  P.PwmOsc2Zero = !Isa::Any(Isa::AndNot(Isa::Eq(P.PwmOsc2Depth, Zero), Isa::Eq(Zero, Zero)));
  P.PwmOsc3Zero = !Isa::Any(Isa::AndNot(Isa::Eq(P.PwmOsc3Depth, Zero), Isa::Eq(Zero, Zero)));
  P.CutoffEnvDepth = Isa::Load(B.CutoffEnvDepth + First);
  P.CutoffOsc2Depth = Isa::Mul(Isa::Load(B.CutoffOsc2Depth + First), Scale);
  P.CutoffOsc3Depth = Isa::Mul(Isa::Load(B.CutoffOsc3Depth + First), Scale);
  P.CutoffOsc3Zero = !Isa::Any(Isa::AndNot(Isa::Eq(P.CutoffOsc3Depth, Zero), Isa::Eq(Zero, Zero)));
  P.Damping = Isa::Load(B.Damping + First);
  P.ClipLevel = Isa::Load(B.ClipLevel + First);
  P.NegClipLevel = Isa::Sub(Zero, P.ClipLevel);  // exact: the float's negation
  P.ClipDivides = Isa::Lt(P.ClipLevel, Isa::Set(3.0));
  P.Tone = Isa::Load(B.Tone + First);
  P.Volume = Isa::Load(B.Volume + First);
  P.Pan = Isa::Load(B.Pan + First);
  P.OneMinusPan = Isa::Load(B.OneMinusPan + First);
  for (int e = 0; e < 3; ++e) {
    P.Sustain[e] = Isa::Load(B.Sustain[e] + First);
    P.DecayRate[e] = Isa::Load(B.Rate[e][1] + First);
    P.Step[e] = Isa::LoadU32(B.Step[e] + First);
    P.Phase[e] = Isa::LoadU32(B.Phase[e] + First);
    P.Level[e] = Isa::Load(B.Level[e] + First);
    const V Stage = Isa::Load(B.Stage[e] + First);
    const auto InAttack = Isa::Eq(Stage, Zero);
    const auto InDecay = Isa::Eq(Stage, One);
    const auto InRelease = Isa::Eq(Stage, Two);
    P.Attack[e] = InAttack;
    P.Held[e] = Isa::AndNot(Isa::Or(InAttack, Isa::Or(InDecay, InRelease)), Isa::Eq(Stage, Stage));
    // Attack runs towards 1, decay towards the sustain level, release towards 0.
    P.Target[e] = Isa::Select(InAttack, One, Isa::Keep(InDecay, P.Sustain[e]));
    P.Rate[e] = Isa::Select(InAttack, Isa::Load(B.Rate[e][0] + First),
                            Isa::Select(InDecay, P.DecayRate[e],
                                        Isa::Keep(InRelease, Isa::Load(B.Rate[e][2] + First))));
    if (e == 0) P.Release = InRelease;
  }
  P.Finished = Isa::Gt(Isa::Load(B.Finished + First), Zero);
  P.FilterPos = Isa::Load(B.FilterPos + First);
  P.FilterVel = Isa::Load(B.FilterVel + First);
  P.ToneLevel = Isa::Load(B.ToneLevel + First);
  for (bool& Frozen : P.Frozen) Frozen = false;
  P.WConstant = false;
  P.W = P.XBelow = P.XAbove = P.C = Zero;
  P.CutoffFromEnvelope = Zero;
  P.CSkipsOsc3 = P.CValid = false;
  P.CForT2 = P.WThreshold = P.EdgeEnd = P.Phase[1];
}

template <class Isa>
[[gnu::always_inline]] inline void StorePack(const TPack<Isa>& P, TLaneBlock& B, int First) {
  using V = typename Isa::V;
  const V Zero = Isa::Set(0.0), One = Isa::Set(1.0);
  for (int e = 0; e < 3; ++e) {
    Isa::StoreU32(B.Phase[e] + First, P.Phase[e]);
    Isa::Store(B.Level[e] + First, P.Level[e]);
    // A lane that started in attack and left it has handed over to decay.
    const V Stage = Isa::Load(B.Stage[e] + First);
    const auto HandedOver = Isa::AndNot(P.Attack[e], Isa::Eq(Stage, Zero));
    Isa::Store(B.Stage[e] + First, Isa::Select(HandedOver, One, Stage));
  }
  Isa::Store(B.Finished + First, Isa::Keep(P.Finished, One));
  Isa::Store(B.FilterPos + First, P.FilterPos);
  Isa::Store(B.FilterVel + First, P.FilterVel);
  Isa::Store(B.ToneLevel + First, P.ToneLevel);
}

// Clamps to 0..1 exactly as the reference: a value not >= 0 (NaN included) becomes +0, a value
// above 1 becomes 1; -0 stays -0.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> UnitClamp(TVec<Isa> Value) {
  const auto Zero = Isa::Set(0.0);
  return Isa::Min(Isa::Set(1.0), Isa::Keep(Isa::Ge(Value, Zero), Value));
}

// The formulas of one frame, each written once: StepFrame (any pack) and SteadyFrames (packs in
// the steady state) compose them, and inlined they cost nothing over writing them out.

// Width of the pulse's rising edge, as a share of the triangle's 0..1.
constexpr double EdgeWidth = 0.02;
// An envelope in attack hands over to decay at this level, compared with the double (so the
// float nearest 0.9, just below it, stays in attack); an amplitude envelope in release finishes
// the voice below FinishLevel, likewise compared at full precision.
constexpr double HandOverLevel = 0.9;
constexpr double FinishLevel = 0.00001;

// o1, the main oscillator's triangle in 0..1, from its exact integer t1: t1 / 32768, exact.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> Oscillator1(TInts<Isa> t1) {
  return Isa::Mul(Isa::ToDouble(t1), Isa::Set(1.0 / 32768.0));
}

// The cutoff: CutoffLevel * CutoffEnvDepth + o2 * CutoffOsc2Depth (+ o3 * CutoffOsc3Depth with
// WithOsc3), rounded to float and clamped. o2 and o3 are the scaled integers of StepFrame.
template <class Isa, bool WithOsc3>
[[gnu::always_inline]] inline TVec<Isa> Cutoff(const TPack<Isa>& P, TVec<Isa> o2, TVec<Isa> o3 = Isa::Set(0.0)) {
  TVec<Isa> Sum = Isa::Add(P.CutoffFromEnvelope, Isa::Mul(o2, P.CutoffOsc2Depth));
  if constexpr (WithOsc3) Sum = Isa::Add(Sum, Isa::Mul(o3, P.CutoffOsc3Depth));
  return UnitClamp<Isa>(Isa::RoundToFloat(Sum));
}

// The pulse on its rising edge, Above = o1 - W (0 <= Above < EdgeWidth): Above / EdgeWidth.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> EdgePulse(TVec<Isa> Above) {
  return Isa::RoundToFloat(Isa::Div(Above, Isa::Set(EdgeWidth)));
}

// The filter's input from the pulse p and the width W: p + W - 1.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> FilterInput(TVec<Isa> p, TVec<Isa> W) {
  return Isa::RoundToFloat(Isa::Sub(Isa::Add(p, W), Isa::Set(1.0)));
}

// The filter's input while W is constant (PrepareConstantW has set the thresholds): o1 > W and
// the edge are thresholds on the integer t1, and off the edge x takes one of two precomputed
// values. The division is only needed, and only done, when some lane is on the edge.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> FilterInputForConstantW(const TPack<Isa>& P, TInts<Isa> t1) {
  const auto AboveW = Isa::GtI(t1, P.WThreshold);
  const auto OnEdge = Isa::And(AboveW, Isa::GtI(P.EdgeEnd, t1));
  const TVec<Isa> x = Isa::Select(AboveW, P.XAbove, P.XBelow);
  if (!Isa::Any(OnEdge)) return x;
  const TVec<Isa> p = EdgePulse<Isa>(Isa::Sub(Oscillator1<Isa>(t1), P.W));
  return Isa::Select(OnEdge, FilterInput<Isa>(p, P.W), x);
}

// Two-pole low-pass: the position moves with the velocity just updated.
template <class Isa>
[[gnu::always_inline]] inline void StepFilter(const TPack<Isa>& P, TVec<Isa> x, TVec<Isa> C,
                                              TVec<Isa>& Pos, TVec<Isa>& Vel) {
  Vel = Isa::RoundToFloat(Isa::Add(Isa::Mul(Isa::Sub(x, Pos), C), Vel));
  Pos = Isa::RoundToFloat(Isa::Mul(Isa::Add(Pos, Vel), P.Damping));
}

// The symmetric clipper's limits, without the scaling back up of a clip level below 3.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> Clip(const TPack<Isa>& P, TVec<Isa> Pos) {
  const TVec<Isa> y = Isa::Min(P.ClipLevel, Pos);  // y > ClipLevel ? ClipLevel : y
  return Isa::Max(P.NegClipLevel, y);              // -ClipLevel > y ? -ClipLevel : y
}

// The smoothing stage's next output for the clipper's output y.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> SmoothTone(const TPack<Isa>& P, TVec<Isa> y, TVec<Isa> ToneLevel) {
  return Isa::RoundToFloat(Isa::Add(Isa::Mul(Isa::Sub(y, ToneLevel), P.Tone), ToneLevel));
}

// The frame's samples, truncated to int32: the amplitude A = (ToneLevel - 0.5) * AmpLevel *
// Volume * 65000, shared out by the pan.
template <class Isa>
[[gnu::always_inline]] inline void StereoSample(const TPack<Isa>& P, TVec<Isa> ToneLevel, TVec<Isa> AmpLevel,
                                                TInts<Isa>& Left, TInts<Isa>& Right) {
  const TVec<Isa> A = Isa::RoundToFloat(Isa::Mul(
      Isa::Mul(Isa::Mul(Isa::Sub(ToneLevel, Isa::Set(0.5)), AmpLevel), P.Volume), Isa::Set(65000.0)));
  Left = Isa::Trunc(Isa::Mul(A, P.Pan));
  Right = Isa::Trunc(Isa::Mul(P.OneMinusPan, A));
}

// One step of envelope e's lanes, after the sample: level = (target - level) * rate + level in
// every stage (held lanes, looked at only with AnyHeld, keep theirs). Lanes in attack hand over
// to decay at HandOverLevel; for the amplitude envelope (e = 0), lanes in release that fall below
// FinishLevel finish the voice. Level, Target, Rate and Attack are the envelope's running state,
// Finished the pack's. Returns whether the step kept every level's bits and handed no lane over:
// the next steps would then repeat it forever.
template <class Isa>
[[gnu::always_inline]] inline bool StepEnvelope(const TPack<Isa>& P, int e, bool AnyHeld, TVec<Isa>& Level,
                                                TVec<Isa>& Target, TVec<Isa>& Rate, TMask<Isa>& Attack,
                                                TMask<Isa>& Finished) {
  TVec<Isa> Next = Isa::RoundToFloat(Isa::Add(Isa::Mul(Isa::Sub(Target, Level), Rate), Level));
  if (AnyHeld) Next = Isa::Select(P.Held[e], Level, Next);
  bool HandedOver = false;
  if (Isa::Any(Attack)) {
    const auto HandOver = Isa::And(Attack, Isa::Ge(Next, Isa::Set(HandOverLevel)));
    if (Isa::Any(HandOver)) {
      Attack = Isa::AndNot(HandOver, Attack);
      Target = Isa::Select(HandOver, P.Sustain[e], Target);
      Rate = Isa::Select(HandOver, P.DecayRate[e], Rate);
      HandedOver = true;
    }
  }
  if (e == 0 && Isa::Any(P.Release))
    Finished = Isa::Or(Finished, Isa::And(P.Release, Isa::Lt(Next, Isa::Set(FinishLevel))));
  const bool Same = !HandedOver && Isa::SameBits(Next, Level);
  Level = Next;
  return Same;
}

// Once W stops changing: x for p = 0 and for p = 1 (the only values p takes off the edge), and
// the pulse's thresholds on t1. o1 > W holds exactly when t1 > floor(W * 32768) (o1 = t1 / 32768
// exactly); o1 - W, rounded as the reference rounds it, grows with t1, so the edge ends at the
// first t1 where it is no longer below 0.02, found next to its estimate per lane.
template <class Isa>
[[gnu::noinline]] void PrepareConstantW(TPack<Isa>& P) {
  P.XBelow = FilterInput<Isa>(Isa::Set(0.0), P.W);
  P.XAbove = FilterInput<Isa>(Isa::Set(1.0), P.W);
  alignas(64) double W[Isa::Lanes];
  alignas(64) std::uint32_t Above[Isa::Lanes], EdgeEnd[Isa::Lanes];
  Isa::Store(W, P.W);
  for (int j = 0; j < Isa::Lanes; ++j) {
    const std::int32_t Below = static_cast<std::int32_t>(W[j] * 32768.0);  // W in [-0, 1]
    std::int32_t End = static_cast<std::int32_t>((W[j] + EdgeWidth) * 32768.0) - 2;
    if (End <= Below) End = Below + 1;
    while (End <= 32768 && End / 32768.0 - W[j] < EdgeWidth) ++End;
    Above[j] = static_cast<std::uint32_t>(Below);
    EdgeEnd[j] = static_cast<std::uint32_t>(End);
  }
  P.WThreshold = Isa::LoadU32(Above);
  P.EdgeEnd = Isa::LoadU32(EdgeEnd);
}

// One frame of one pack; returns the left and right samples as sign-extended low 16 bits.
template <class Isa>
[[gnu::always_inline]] inline void StepFrame(TPack<Isa>& P, bool AnyClipDivides, bool AnyHeld,
                                             TInts<Isa>& Left, TInts<Isa>& Right) {
  using V = typename Isa::V;
  const V Half = Isa::Set(0.5);

  // o1 is the triangle in 0..1, t1 / 32768 of the exact integer t1. o2 and o3 are kept 32768
  // times larger, as the exact integers t - 16384, and their depths 32768 times smaller:
  // o2 * Depth is the same product, scaled by powers of two on the way, which rounds exactly as
  // the reference's. Each is converted only where it is used.
  const auto t1 = Isa::Triangle(P.Phase[0], 0);
  if (!P.Frozen[2]) {
    P.CutoffFromEnvelope = Isa::Mul(P.Level[2], P.CutoffEnvDepth);
    P.CSkipsOsc3 = P.CutoffOsc3Zero && !Isa::AnyNegativeZero(P.CutoffFromEnvelope);
    P.CValid = false;
  }
  const auto t2 = Isa::Triangle(P.Phase[1], 16384);
  const bool NeedO2 = !P.WConstant || !P.CSkipsOsc3 || !P.CValid || !Isa::SameI(t2, P.CForT2);
  const V o2 = NeedO2 ? Isa::ToDouble(t2) : Half;  // Half stands in where o2 is not used

  // Cutoff. CutoffLevel * CutoffEnvDepth changes only with the level. When it is not -0 in any
  // lane, neither is the sum with o2 * CutoffOsc2Depth (a sum is -0 only of two -0), so adding
  // o3 * CutoffOsc3Depth = +-0 for a depth of +-0 leaves its bits as they are: the term is
  // skipped, and C then changes only with o2's integer t2.
  const bool NeedO3 = !P.CSkipsOsc3 || (!P.WConstant && !P.PwmOsc3Zero);
  const V o3 = NeedO3 ? Isa::ToDouble(Isa::Triangle(P.Phase[2], 16384)) : o2;
  if (!P.CSkipsOsc3) {
    P.C = Cutoff<Isa, true>(P, o2, o3);
  } else if (NeedO2) {
    P.C = Cutoff<Isa, false>(P, o2);
    P.CForT2 = t2;
    P.CValid = true;
  }
  const V C = P.C;

  // Pulse width. ((PwmLevel - 0.5) * PwmEnvDepth + 0.5) is never -0 (its last step adds +0.5 to
  // a finite value), so a term o * Depth = +-0 for a depth of +-0 is skipped the same way. W
  // then depends on nothing else once the level is frozen.
  if (!P.WConstant) {
    V Sum = Isa::Add(Isa::Mul(Isa::Sub(P.Level[1], Half), P.PwmEnvDepth), Half);
    if (!P.PwmOsc2Zero) Sum = Isa::Add(Sum, Isa::Mul(o2, P.PwmOsc2Depth));
    if (!P.PwmOsc3Zero) Sum = Isa::Add(Sum, Isa::Mul(o3, P.PwmOsc3Depth));
    P.W = UnitClamp<Isa>(Isa::RoundToFloat(Sum));
    P.WConstant = P.Frozen[1] && P.PwmOsc2Zero && P.PwmOsc3Zero;
    if (P.WConstant) PrepareConstantW(P);
  }
  const V W = P.W;

  // Pulse: 0 up to W, then a rising edge over EdgeWidth of the triangle, then 1. The division is
  // only needed, and only done, when some lane is on the edge.
  V x;
  if (P.WConstant) {
    x = FilterInputForConstantW<Isa>(P, t1);
  } else {
    const V o1 = Oscillator1<Isa>(t1);
    const auto AboveW = Isa::Gt(o1, W);
    const V Above = Isa::Sub(o1, W);
    const auto OnEdge = Isa::And(AboveW, Isa::Lt(Above, Isa::Set(EdgeWidth)));
    V p = Isa::Keep(AboveW, Isa::Set(1.0));
    if (Isa::Any(OnEdge)) p = Isa::Select(OnEdge, EdgePulse<Isa>(Above), p);
    x = FilterInput<Isa>(p, W);
  }

  StepFilter<Isa>(P, x, C, P.FilterPos, P.FilterVel);
  V y = Clip<Isa>(P, P.FilterPos);
  if (AnyClipDivides) y = Isa::Select(P.ClipDivides, Isa::RoundToFloat(Isa::Div(y, P.ClipLevel)), y);
  P.ToneLevel = SmoothTone<Isa>(P, y, P.ToneLevel);
  StereoSample<Isa>(P, P.ToneLevel, P.Level[0], Left, Right);

  for (int e = 0; e < 3; ++e) P.Phase[e] = Isa::AddU32(P.Phase[e], P.Step[e]);

  for (int e = 0; e < 3; ++e) {
    if (P.Frozen[e]) continue;
    P.Frozen[e] = StepEnvelope<Isa>(P, e, AnyHeld, P.Level[e], P.Target[e], P.Rate[e], P.Attack[e], P.Finished);
  }
}

// Whether a pack has reached the steady state that SteadyFrames handles: the pulse width and
// the cutoff envelope are frozen, and the cutoff skips o3. Each of these, once true, stays true
// for the rest of the block.
template <class Isa>
[[gnu::always_inline]] inline bool IsSteady(const TPack<Isa>& P) {
  return P.WConstant && P.CSkipsOsc3 && P.Frozen[1] && P.Frozen[2];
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
[[gnu::always_inline]] inline std::int32_t SteadyFrames(TPack<Isa> (&Packs)[K], std::int32_t First,
                                                        std::int32_t Frames, TSink& Sink) {
  using V = typename Isa::V;
  using M = typename Isa::M;
  using I = typename Isa::I;
  struct TState {
    I Phase0, Phase1, CForT2;
    V C, FilterPos, FilterVel, ToneLevel, Level0, Target0, Rate0;
    M Attack0, Finished;
    bool Frozen0;
  } S[K];
  ForEachPack<K>([&]<int k>() {
    TPack<Isa>& P = Packs[k];
    if (!P.CValid) {  // what the next frame would do first: the cutoff for the current t2
      const I t2 = Isa::Triangle(P.Phase[1], 16384);
      P.C = Cutoff<Isa, false>(P, Isa::ToDouble(t2));
      P.CForT2 = t2;
      P.CValid = true;
    }
    S[k] = TState{P.Phase[0], P.Phase[1], P.CForT2,    P.C,       P.FilterPos, P.FilterVel, P.ToneLevel,
                  P.Level[0], P.Target[0], P.Rate[0], P.Attack[0], P.Finished,  P.Frozen[0]};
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
        const TPack<Isa>& P = Packs[k];
        TState& s = S[k];
        const I t1 = Isa::Triangle(s.Phase0, 0);
        const I t2 = Isa::Triangle(s.Phase1, 16384);
        if (!Isa::SameI(t2, s.CForT2)) {
          s.C = Cutoff<Isa, false>(P, Isa::ToDouble(t2));
          s.CForT2 = t2;
        }
        StepFilter<Isa>(P, FilterInputForConstantW<Isa>(P, t1), s.C, s.FilterPos, s.FilterVel);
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
        const TPack<Isa>& P = Packs[k];
        TState& s = S[k];
        s.ToneLevel = SmoothTone<Isa>(P, Clip<Isa>(P, Pos[i][k]), s.ToneLevel);
        StereoSample<Isa>(P, s.ToneLevel, s.Level0, Left[k], Right[k]);
        if constexpr (AmpMoving) {  // no lane of a steady block is in a held stage
          const bool Same = StepEnvelope<Isa>(P, 0, false, s.Level0, s.Target0, s.Rate0, s.Attack0, s.Finished);
          s.Frozen0 = s.Frozen0 || Same;
          AllFrozen = AllFrozen && s.Frozen0;
        }
      });
      Sink(f + i, Left, Right);
    }
    f += n;
    if (AmpMoving && AllFrozen) break;
  }
  ForEachPack<K>([&]<int k>() {
    TPack<Isa>& P = Packs[k];
    const TState& s = S[k];
    P.Phase[0] = s.Phase0;
    P.Phase[1] = s.Phase1;
    P.Phase[2] = AdvancedPhase<Isa>(P.Phase[2], P.Step[2], f - First);
    P.CForT2 = s.CForT2;
    P.C = s.C;
    P.FilterPos = s.FilterPos;
    P.FilterVel = s.FilterVel;
    P.ToneLevel = s.ToneLevel;
    P.Level[0] = s.Level0;
    P.Target[0] = s.Target0;
    P.Rate[0] = s.Rate0;
    P.Attack[0] = s.Attack0;
    P.Finished = s.Finished;
    P.Frozen[0] = s.Frozen0;
  });
  return f;
}

// Runs a whole block of K packs (K * Isa::Lanes lanes), handing each frame's samples to Sink.
template <class Isa, int K, typename TSink>
[[gnu::always_inline]] inline void RunBlock(TLaneBlock& Block, std::int32_t Frames, TSink&& Sink) {
  constexpr int L = Isa::Lanes;
  TPack<Isa> Packs[K];
  bool AnyClipDivides = false, AnyHeld = false;
  ForEachPack<K>([&]<int k>() {
    LoadPack<Isa>(Packs[k], Block, k * L);
    AnyClipDivides = AnyClipDivides || Isa::Any(Packs[k].ClipDivides);
    for (int e = 0; e < 3; ++e) AnyHeld = AnyHeld || Isa::Any(Packs[k].Held[e]);
  });
  std::int32_t f = 0;
  while (f < Frames) {
    if (!AnyClipDivides && !AnyHeld) {
      bool AllSteady = true, AmpMoving = false;
      ForEachPack<K>([&]<int k>() {
        AllSteady = AllSteady && IsSteady(Packs[k]);
        AmpMoving = AmpMoving || !Packs[k].Frozen[0];
      });
      if (AllSteady) {
        f = AmpMoving ? SteadyFrames<Isa, K, true>(Packs, f, Frames, Sink)
                      : SteadyFrames<Isa, K, false>(Packs, f, Frames, Sink);
        continue;
      }
    }
    typename Isa::I Left[K], Right[K];
    ForEachPack<K>([&]<int k>() { StepFrame<Isa>(Packs[k], AnyClipDivides, AnyHeld, Left[k], Right[k]); });
    Sink(f, Left, Right);
    ++f;
  }
  ForEachPack<K>([&]<int k>() { StorePack<Isa>(Packs[k], Block, k * L); });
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
