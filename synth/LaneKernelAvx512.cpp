// The lane kernel for AVX-512F with AVX-512BW: eight voices per vector. This file is compiled with
// -mavx512f -mavx512bw; it runs only after the dispatcher has seen both on the CPU. They also
// enable FMA, but the build never contracts (-ffp-contract=off) and the code asks for none.
// GCC 12's avx512fintrin.h fills "undefined" operands with self-initialised variables, which its
// own -W(maybe-)uninitialized then reports wherever such an intrinsic is inlined (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "synth/LaneIsa.h"
#include "synth/LaneKernel.h"

namespace {

// The lane kernel's instruction-set traits (Isa) for AVX-512F with AVX-512BW: the operations
// synth/LaneIsa.h lists.
struct TAvx512 {
  static constexpr int Lanes = 8;
  using V = __m512d;
  using M = __mmask8;
  using I = __m256i;

  static V Set(double x) { return _mm512_set1_pd(x); }
  static V Load(const double* p) { return _mm512_loadu_pd(p); }
  static void Store(double* p, V v) { _mm512_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm512_div_pd(a, b); }
  static V RoundToFloat(V v) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(v)); }
  static V Min(V a, V b) { return _mm512_min_pd(a, b); }  // a < b ? a : b, lane by lane
  static V Max(V a, V b) { return _mm512_max_pd(a, b); }  // a > b ? a : b
  static M Gt(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static M Ge(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static M Lt(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static M Eq(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static M And(M a, M b) { return static_cast<M>(a & b); }
  static M Or(M a, M b) { return static_cast<M>(a | b); }
  static M AndNot(M a, M b) { return static_cast<M>(~a & b); }
  static bool Any(M m) { return m != 0; }
  static V Keep(M m, V v) { return _mm512_maskz_mov_pd(m, v); }
  static V Select(M m, V a, V b) { return _mm512_mask_blend_pd(m, b, a); }

  static I LoadU32(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void StoreU32(std::uint32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static I AddU32(I a, I b) { return _mm256_add_epi32(a, b); }
  static void StoreI32(std::int32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

  // With v = bits 8..23 of the phase: min(v, 65536 - v) - Offset, as integers.
  static I Triangle(I Phase, int Offset) {
    const I v = _mm256_and_si256(_mm256_srli_epi32(Phase, 8), _mm256_set1_epi32(0xFFFF));
    return _mm256_min_epi32(_mm256_sub_epi32(v, _mm256_set1_epi32(Offset)),
                            _mm256_sub_epi32(_mm256_set1_epi32(65536 - Offset), v));
  }
  static M GtI(I a, I b) {
    return static_cast<M>(_mm512_cmpgt_epi32_mask(_mm512_zextsi256_si512(a), _mm512_zextsi256_si512(b)));
  }
  static V ToDouble(I t) { return _mm512_cvtepi32_pd(t); }
  static bool SameI(I a, I b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }
  static bool AnyNegativeZero(V v) {
    const __mmask8 Zero = _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_EQ_OQ);
    return (Zero & _mm512_cmplt_epi64_mask(_mm512_castpd_si512(v), _mm512_setzero_si512())) != 0;
  }
  // Whether every lane of a holds the same bits as b.
  static bool SameBits(V a, V b) {
    return _mm512_cmpeq_epi64_mask(_mm512_castpd_si512(a), _mm512_castpd_si512(b)) == 0xFF;
  }
  static I Trunc(V v) { return _mm512_cvttpd_epi32(v); }

  // Partial sums of a frame: per lane, left in 0..7 and right in 8..15.
  using S = __m512i;
  // The low 16 bits of each lane sign-extended: vpmaddwd of each 32-bit lane with (1, 0).
  static S Low16Pair(I Left, I Right) {
    return _mm512_madd_epi16(_mm512_inserti64x4(_mm512_castsi256_si512(Left), Right, 1), _mm512_set1_epi32(1));
  }
  static S AddS(S a, S b) { return _mm512_add_epi32(a, b); }
  static void PutS(std::int32_t* p, S v, bool Add) {
    if (Add) v = _mm512_add_epi32(v, _mm512_load_si512(p));
    _mm512_store_si512(p, v);
  }
  static void SumS(const std::int32_t* p, std::int32_t* Frame) {
    const S v = _mm512_load_si512(p);
    __m256i Sum = _mm256_hadd_epi32(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
    Sum = _mm256_hadd_epi32(Sum, Sum);  // per half: left right left right
    const __m128i Both = _mm_add_epi32(_mm256_castsi256_si128(Sum), _mm256_extracti128_si256(Sum, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Frame), Both);
  }
};

}  // namespace

const TLaneKernel LaneKernelAvx512 = MakeLaneKernel<TAvx512>();
