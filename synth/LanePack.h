// One native vector's worth of lanes for the lane kernel, TPack: each lane's parameters and
// running state as Isa's vectors and masks (synth/LaneIsa.h), loaded from a TLaneBlock at the
// start of a kernel call and stored back at its end. Each lane is one voice.
#pragma once

#include "synth/LaneBlock.h"
#include "synth/LaneIsa.h"

namespace {

// One native vector's worth of lanes: its parameters and its running state.
template <class Isa>
struct TPack {
  using V = typename Isa::V;
  using M = typename Isa::M;
  using I = typename Isa::I;

  // parameters; the oscillator depths are divided by 32768 (exactly), see StepFrame (LaneKernel.h)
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

}  // namespace
