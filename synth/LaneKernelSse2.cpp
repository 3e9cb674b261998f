// The lane kernel for the x86-64 baseline, SSE2: two voices per vector. Built with the project's
// default flags, so it runs on every x86-64 machine.
#include <immintrin.h>

#include "synth/LaneIsa.h"
#include "synth/LaneKernel.h"

namespace {

// The lane kernel's instruction-set traits (Isa) for SSE2: the operations synth/LaneIsa.h lists.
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
  static I Trunc(V v) { return _mm_cvttpd_epi32(v); }

  // Partial sums of a frame: per lane, left in 0..1 and right in 2..3.
  using S = __m128i;
  // The low 16 bits of each lane sign-extended: pmaddwd of each 32-bit lane with (1, 0).
  static S Low16Pair(I Left, I Right) { return _mm_madd_epi16(_mm_unpacklo_epi64(Left, Right), _mm_set1_epi32(1)); }
  static S AddS(S a, S b) { return _mm_add_epi32(a, b); }
  static void PutS(std::int32_t* p, S v, bool Add) {
    if (Add) v = _mm_add_epi32(v, _mm_load_si128(reinterpret_cast<const __m128i*>(p)));
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  }
  static void SumS(const std::int32_t* p, std::int32_t* Frame) {
    const S v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));  // l0 l1 r0 r1
    const S Sum = _mm_add_epi32(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0)), _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 0, 3, 1)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Frame), Sum);  // l0+l1 r0+r1
  }
};

}  // namespace

const TLaneKernel LaneKernelSse2 = MakeLaneKernel<TSse2>();
