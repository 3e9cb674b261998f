// The lane kernel's per-sample formulas, each written once as a small always-inline helper over
// Isa (synth/LaneIsa.h) and a pack's parameters (synth/LanePack.h): oscillator, cutoff, pulse
// width and edge, filter, clipper, tone, output and envelope step. Each follows the reference
// RenderVoice operation by operation: the same double operations in the same order, RoundToFloat
// (double -> float -> double) exactly where the reference stores a float, and masks with selects
// where it branches. Nothing is fused, reordered or approximated. The kernel's loops
// (synth/LaneKernel.h) compose them, and inlined they cost nothing over writing them out.
#pragma once

#include "synth/LaneIsa.h"
#include "synth/LanePack.h"

namespace {

// Width of the pulse's rising edge, as a share of the triangle's 0..1.
constexpr double EdgeWidth = 0.02;
// An envelope in attack hands over to decay at this level, compared with the double (so the
// float nearest 0.9, just below it, stays in attack); an amplitude envelope in release finishes
// the voice below FinishLevel, likewise compared at full precision.
constexpr double HandOverLevel = 0.9;
constexpr double FinishLevel = 0.00001;

// Clamps to 0..1 exactly as the reference: a value not >= 0 (NaN included) becomes +0, a value
// above 1 becomes 1; -0 stays -0.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> UnitClamp(TVec<Isa> Value) {
  const auto Zero = Isa::Set(0.0);
  return Isa::Min(Isa::Set(1.0), Isa::Keep(Isa::Ge(Value, Zero), Value));
}

// o1, the main oscillator's triangle in 0..1, from its exact integer t1: t1 / 32768, exact.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> Oscillator1(TInts<Isa> t1) {
  return Isa::Mul(Isa::ToDouble(t1), Isa::Set(1.0 / 32768.0));
}

// The cutoff: FromEnvelope (CutoffLevel * CutoffEnvDepth) + o2 * CutoffOsc2Depth (+ o3 *
// CutoffOsc3Depth with WithOsc3), rounded to float and clamped. o2 and o3 are the scaled
// integers of StepFrame.
template <class Isa, bool WithOsc3>
[[gnu::always_inline]] inline TVec<Isa> Cutoff(const TPack<Isa>& P, TVec<Isa> FromEnvelope, TVec<Isa> o2,
                                               TVec<Isa> o3 = Isa::Set(0.0)) {
  TVec<Isa> Sum = Isa::Add(FromEnvelope, Isa::Mul(o2, P.CutoffOsc2Depth));
  if constexpr (WithOsc3) Sum = Isa::Add(Sum, Isa::Mul(o3, P.CutoffOsc3Depth));
  return UnitClamp<Isa>(Isa::RoundToFloat(Sum));
}

// The pulse width W: (PwmLevel - 0.5) * PwmEnvDepth + 0.5 + o2 * PwmOsc2Depth + o3 *
// PwmOsc3Depth, rounded to float and clamped; o2 and o3 as for the cutoff. The first part is
// never -0 (its last step adds +0.5 to a finite value), so a term o * Depth = +-0 for a depth of
// +-0 leaves the sum's bits as they are and is skipped.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> PulseWidth(const TPack<Isa>& P, TVec<Isa> o2, TVec<Isa> o3) {
  const TVec<Isa> Half = Isa::Set(0.5);
  TVec<Isa> Sum = Isa::Add(Isa::Mul(Isa::Sub(P.Level[1], Half), P.PwmEnvDepth), Half);
  if (!P.PwmOsc2Zero) Sum = Isa::Add(Sum, Isa::Mul(o2, P.PwmOsc2Depth));
  if (!P.PwmOsc3Zero) Sum = Isa::Add(Sum, Isa::Mul(o3, P.PwmOsc3Depth));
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

// The filter's input for any width W at o1 = t1 / 32768. The pulse is 0 up to W, then a rising
// edge over EdgeWidth of the triangle, then 1. The division is only needed, and only done, when
// some lane is on the edge.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> FilterInputForW(TInts<Isa> t1, TVec<Isa> W) {
  const TVec<Isa> o1 = Oscillator1<Isa>(t1);
  const auto AboveW = Isa::Gt(o1, W);
  const TVec<Isa> Above = Isa::Sub(o1, W);
  const auto OnEdge = Isa::And(AboveW, Isa::Lt(Above, Isa::Set(EdgeWidth)));
  TVec<Isa> p = Isa::Keep(AboveW, Isa::Set(1.0));
  if (Isa::Any(OnEdge)) p = Isa::Select(OnEdge, EdgePulse<Isa>(Above), p);
  return FilterInput<Isa>(p, W);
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

// The clipper's scaling back up to +-1 in the lanes whose clip level is below 3: y / ClipLevel.
template <class Isa>
[[gnu::always_inline]] inline TVec<Isa> ScaleUpClipped(const TPack<Isa>& P, TVec<Isa> y) {
  return Isa::Select(P.ClipDivides, Isa::RoundToFloat(Isa::Div(y, P.ClipLevel)), y);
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

}  // namespace
