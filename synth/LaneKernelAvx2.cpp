// The lane kernel for AVX2: four voices per vector. This file is compiled with -mavx2 (and without
// FMA); it runs only after the dispatcher has seen AVX2 on the CPU.
#include <immintrin.h>

#include "synth/LaneIsa.h"
#include "synth/LaneKernel.h"

namespace {

// The lane kernel's instruction-set traits (Isa) for AVX2: the operations synth/LaneIsa.h lists.
struct TAvx2 {
  static constexpr int Lanes = 4;
  using V = __m256d;
  using M = __m256d;
  using I = __m128i;

  static V Set(double x) { return _mm256_set1_pd(x); }
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm256_div_pd(a, b); }
  static V RoundToFloat(V v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }
  static V Min(V a, V b) { return _mm256_min_pd(a, b); }  // a < b ? a : b, lane by lane
  static V Max(V a, V b) { return _mm256_max_pd(a, b); }  // a > b ? a : b
  static M Gt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static M Ge(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static M Lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static M Eq(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static M And(M a, M b) { return _mm256_and_pd(a, b); }
  static M Or(M a, M b) { return _mm256_or_pd(a, b); }
  static M AndNot(M a, M b) { return _mm256_andnot_pd(a, b); }
  static bool Any(M m) { return _mm256_movemask_pd(m) != 0; }
  static V Keep(M m, V v) { return _mm256_and_pd(m, v); }
  static V Select(M m, V a, V b) { return _mm256_blendv_pd(b, a, m); }

  static I LoadU32(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void StoreU32(std::uint32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static I AddU32(I a, I b) { return _mm_add_epi32(a, b); }
  static void StoreI32(std::int32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

  // With v = bits 8..23 of the phase: min(v, 65536 - v) - Offset, as integers.
  static I Triangle(I Phase, int Offset) {
    const I v = _mm_and_si128(_mm_srli_epi32(Phase, 8), _mm_set1_epi32(0xFFFF));
    return _mm_min_epi32(_mm_sub_epi32(v, _mm_set1_epi32(Offset)),
                         _mm_sub_epi32(_mm_set1_epi32(65536 - Offset), v));
  }
  static M GtI(I a, I b) { return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpgt_epi32(a, b))); }
  static V ToDouble(I t) { return _mm256_cvtepi32_pd(t); }
  static bool SameI(I a, I b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF; }
  static bool AnyNegativeZero(V v) {
    return (_mm256_movemask_pd(_mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_EQ_OQ)) & _mm256_movemask_pd(v)) != 0;
  }
  // Whether every lane of a holds the same bits as b.
  static bool SameBits(V a, V b) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b))) == -1;
  }
  static I Trunc(V v) { return _mm256_cvttpd_epi32(v); }

  // Partial sums of a frame: per lane, left in 0..3 and right in 4..7.
  using S = __m256i;
  // The low 16 bits of each lane sign-extended: vpmaddwd of each 32-bit lane with (1, 0).
  static S Low16Pair(I Left, I Right) { return _mm256_madd_epi16(_mm256_set_m128i(Right, Left), _mm256_set1_epi32(1)); }
  static S AddS(S a, S b) { return _mm256_add_epi32(a, b); }
  static void PutS(std::int32_t* p, S v, bool Add) {
    if (Add) v = _mm256_add_epi32(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(p)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
  }
  static void SumS(const std::int32_t* p, std::int32_t* Frame) {
    const S v = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    __m128i Sum = _mm_hadd_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    Sum = _mm_hadd_epi32(Sum, Sum);  // left right left right
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Frame), Sum);
  }
};

}  // namespace

const TLaneKernel LaneKernelAvx2 = MakeLaneKernel<TAvx2>();
