// The lane kernel for WebAssembly SIMD128: two voices per vector, as SSE2. Built with -msimd128
// for the wasm core only; every operation is the exact IEEE one (no relaxed-simd, no FMA).
#include <wasm_simd128.h>

#include "synth/LaneIsa.h"
#include "synth/LaneKernel.h"

namespace {

// The lane kernel's instruction-set traits (Isa) for WebAssembly SIMD128: the operations
// synth/LaneIsa.h lists.
struct TWasmSimd128 {
  static constexpr int Lanes = 2;
  using V = v128_t;
  using M = v128_t;
  using I = v128_t;  // the two lanes in the low 64 bits

  static V Set(double x) { return wasm_f64x2_splat(x); }
  static V Load(const double* p) { return wasm_v128_load(p); }
  static void Store(double* p, V v) { wasm_v128_store(p, v); }
  static V Add(V a, V b) { return wasm_f64x2_add(a, b); }
  static V Sub(V a, V b) { return wasm_f64x2_sub(a, b); }
  static V Mul(V a, V b) { return wasm_f64x2_mul(a, b); }
  static V Div(V a, V b) { return wasm_f64x2_div(a, b); }
  // Round to nearest float, then widen back: both exact IEEE conversions.
  static V RoundToFloat(V v) { return wasm_f64x2_promote_low_f32x4(wasm_f32x4_demote_f64x2_zero(v)); }
  // pmin(x, y) = y < x ? y : x and pmax(x, y) = x < y ? y : x, so with the operands swapped they
  // are exactly a < b ? a : b and a > b ? a : b, NaN and signed zeros included (f64x2.min/max
  // would not be: they propagate NaN and order -0 below +0).
  static V Min(V a, V b) { return wasm_f64x2_pmin(b, a); }
  static V Max(V a, V b) { return wasm_f64x2_pmax(b, a); }
  static M Gt(V a, V b) { return wasm_f64x2_gt(a, b); }
  static M Ge(V a, V b) { return wasm_f64x2_ge(a, b); }
  static M Lt(V a, V b) { return wasm_f64x2_lt(a, b); }
  static M Eq(V a, V b) { return wasm_f64x2_eq(a, b); }
  static M And(M a, M b) { return wasm_v128_and(a, b); }
  static M Or(M a, M b) { return wasm_v128_or(a, b); }
  static M AndNot(M a, M b) { return wasm_v128_andnot(b, a); }  // ~a & b
  static bool Any(M m) { return wasm_v128_any_true(m); }
  static V Keep(M m, V v) { return wasm_v128_and(m, v); }
  static V Select(M m, V a, V b) { return wasm_v128_bitselect(a, b, m); }

  static I LoadU32(const std::uint32_t* p) { return wasm_v128_load64_zero(p); }
  static void StoreU32(std::uint32_t* p, I v) { wasm_v128_store64_lane(p, v, 0); }
  static I AddU32(I a, I b) { return wasm_i32x4_add(a, b); }
  static void StoreI32(std::int32_t* p, I v) { wasm_v128_store64_lane(p, v, 0); }

  // With v = bits 8..23 of the phase: (v < 32768 ? v : 65536 - v) - Offset, as integers.
  static I Triangle(I Phase, int Offset) {
    const I v = wasm_v128_and(wasm_u32x4_shr(Phase, 8), wasm_i32x4_splat(0xFFFF));
    const I Falling = wasm_i32x4_sub(wasm_i32x4_splat(65536), v);
    const I Rising = wasm_i32x4_lt(v, wasm_i32x4_splat(32768));
    return wasm_i32x4_sub(wasm_v128_bitselect(v, Falling, Rising), wasm_i32x4_splat(Offset));
  }
  // The two 32-bit masks sign-extended to the 64-bit lanes of a double mask.
  static M GtI(I a, I b) { return wasm_i64x2_extend_low_i32x4(wasm_i32x4_gt(a, b)); }
  static V ToDouble(I t) { return wasm_f64x2_convert_low_i32x4(t); }
  static bool SameI(I a, I b) { return (wasm_i32x4_bitmask(wasm_i32x4_eq(a, b)) & 3) == 3; }
  static bool AnyNegativeZero(V v) {
    return (wasm_i64x2_bitmask(wasm_f64x2_eq(v, wasm_f64x2_splat(0.0))) & wasm_i64x2_bitmask(v)) != 0;
  }
  // Whether every lane of a holds the same bits as b.
  static bool SameBits(V a, V b) { return wasm_i32x4_all_true(wasm_i32x4_eq(a, b)); }
  // Toward zero, saturating. Inside the int32 range this is the reference's static_cast; the
  // samples are far inside it (|ToneLevel - 0.5| <= 3.5, levels at most 1, times the volume and
  // 65000). Outside it the cast is undefined and the x86 kernels give INT32_MIN; a NaN gives low
  // 16 bits of 0 from both.
  static I Trunc(V v) { return wasm_i32x4_trunc_sat_f64x2_zero(v); }

  // Partial sums of a frame: per lane, left in 0..1 and right in 2..3.
  using S = v128_t;
  // The low 16 bits of each lane sign-extended.
  static S Low16Pair(I Left, I Right) {
    const S Both = wasm_i64x2_shuffle(Left, Right, 0, 2);  // l0 l1 r0 r1
    return wasm_i32x4_shr(wasm_i32x4_shl(Both, 16), 16);
  }
  static S AddS(S a, S b) { return wasm_i32x4_add(a, b); }
  static void PutS(std::int32_t* p, S v, bool Add) {
    if (Add) v = wasm_i32x4_add(v, wasm_v128_load(p));
    wasm_v128_store(p, v);
  }
  static void SumS(const std::int32_t* p, std::int32_t* Frame) {
    Frame[0] = p[0] + p[1];
    Frame[1] = p[2] + p[3];
  }
};

}  // namespace

const TLaneKernel LaneKernelWasmSimd128 = MakeLaneKernel<TWasmSimd128>();
