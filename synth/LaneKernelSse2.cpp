// The lane kernel for the x86-64 baseline, SSE2: two voices per vector. Built with the project's
// default flags, so it runs on every x86-64 machine.
#include <immintrin.h>

#include "synth/LaneKernel.h"

namespace {

struct TSse2 {
  static constexpr int Lanes = 2;
  using V = __m128d;
  using M = __m128d;
  using I = __m128i;  // the two lanes in the low 64 bits

  static V Set(double x) { return _mm_set1_pd(x); }
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm_div_pd(a, b); }
  static V RoundToFloat(V v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }
  static V Min(V a, V b) { return _mm_min_pd(a, b); }  // a < b ? a : b, lane by lane
  static V Max(V a, V b) { return _mm_max_pd(a, b); }  // a > b ? a : b
  static M Gt(V a, V b) { return _mm_cmpgt_pd(a, b); }
  static M Ge(V a, V b) { return _mm_cmpge_pd(a, b); }
  static M Lt(V a, V b) { return _mm_cmplt_pd(a, b); }
  static M Eq(V a, V b) { return _mm_cmpeq_pd(a, b); }
  static M And(M a, M b) { return _mm_and_pd(a, b); }
  static M Or(M a, M b) { return _mm_or_pd(a, b); }
  static M AndNot(M a, M b) { return _mm_andnot_pd(a, b); }
  static bool Any(M m) { return _mm_movemask_pd(m) != 0; }
  static V Keep(M m, V v) { return _mm_and_pd(m, v); }
  static V Select(M m, V a, V b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }

  static I LoadU32(const std::uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
  static void StoreU32(std::uint32_t* p, I v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
  static I AddU32(I a, I b) { return _mm_add_epi32(a, b); }
  static void StoreI32(std::int32_t* p, I v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

  // With v = bits 8..23 of the phase: (v < 32768 ? v : 65536 - v) - Offset, as integers.
  static I Triangle(I Phase, int Offset) {
    const I v = _mm_and_si128(_mm_srli_epi32(Phase, 8), _mm_set1_epi32(0xFFFF));
    const I Falling = _mm_sub_epi32(_mm_set1_epi32(65536), v);
    const I Rising = _mm_cmplt_epi32(v, _mm_set1_epi32(32768));
    const I t = _mm_or_si128(_mm_and_si128(Rising, v), _mm_andnot_si128(Rising, Falling));
    return _mm_sub_epi32(t, _mm_set1_epi32(Offset));
  }
  static M GtI(I a, I b) {
    const I m = _mm_cmpgt_epi32(a, b);
    return _mm_castsi128_pd(_mm_unpacklo_epi32(m, m));
  }
  static V ToDouble(I t) { return _mm_cvtepi32_pd(t); }
  static bool SameI(I a, I b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF; }
  static bool AnyNegativeZero(V v) {
    return (_mm_movemask_pd(_mm_cmpeq_pd(v, _mm_setzero_pd())) & _mm_movemask_pd(v)) != 0;
  }
  // Whether every lane of a holds the same bits as b.
  static bool SameBits(V a, V b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(a), _mm_castpd_si128(b))) == 0xFFFF;
  }
  // Truncated toward zero, then the low 16 bits sign-extended: what an int16 store keeps.
  static I TruncLow16(V v) { return _mm_srai_epi32(_mm_slli_epi32(_mm_cvttpd_epi32(v), 16), 16); }
  static void MixAdd(I Left, I Right, std::int32_t* Frame) {
    const I lr = _mm_unpacklo_epi32(Left, Right);            // l0 r0 l1 r1
    const I Sum = _mm_add_epi32(lr, _mm_srli_si128(lr, 8));  // l0+l1 r0+r1
    const I Old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Frame));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Frame), _mm_add_epi32(Old, Sum));
  }
};

}  // namespace

// Four vectors per block: eight voices whose filter chains interleave.
const TLaneKernel LaneKernelSse2 = MakeLaneKernel<TSse2, 4>();
