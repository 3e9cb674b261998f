// What the lane kernel asks of an instruction set: the operations a traits class (Isa) provides,
// which each LaneKernel*.cpp defines once for its own instruction set and hands to MakeLaneKernel
// (synth/LaneKernel.h). Each operation gives exactly the result written next to it, lane by lane
// (IEEE double arithmetic, nothing fused or approximated), so every instruction set renders the
// same bits.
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
// Everything in the kernel's headers has internal linkage: each instruction set's copy stays in
// its own object.
#pragma once

namespace {

// Isa's vector of doubles, lane mask and vector of integers, for the helpers' signatures.
template <class Isa>
using TVec = typename Isa::V;
template <class Isa>
using TMask = typename Isa::M;
template <class Isa>
using TInts = typename Isa::I;

}  // namespace
