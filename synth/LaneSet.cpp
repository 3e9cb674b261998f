/*
 * Reports which lane sets this build and CPU can run, picks the widest supported one, and names
 * each set; sets whose kernels were not built fall to the default case and report unsupported.
 */
#include "synth/LaneSet.h"

#include <initializer_list>

#include "synth/LaneBlock.h"  // VELTIKAN_LANES_X86, VELTIKAN_LANES_WASM_SIMD128: the kernels built

bool LaneSetSupported(TLaneSet Set) {
  switch (Set) {
    case TLaneSet::Scalar: return true;
#if VELTIKAN_LANES_X86
    case TLaneSet::Sse2: return true;
    case TLaneSet::Avx2: return __builtin_cpu_supports("avx2");
    // The AVX-512 kernel needs both features.
    case TLaneSet::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
#if VELTIKAN_LANES_WASM_SIMD128
    // A module holding SIMD instructions does not load without them: if it runs, they are there.
    case TLaneSet::WasmSimd128: return true;
#endif
    default: return false;
  }
}

TLaneSet BestLaneSet() {
  // On an x86 build Sse2 always passes, so WasmSimd128 is reached only when the x86 kernels are
  // not built.
  for (TLaneSet Set : {TLaneSet::Avx512, TLaneSet::Avx2, TLaneSet::Sse2, TLaneSet::WasmSimd128})
    if (LaneSetSupported(Set)) return Set;
  return TLaneSet::Scalar;
}

const char* LaneSetName(TLaneSet Set) {
  switch (Set) {
    case TLaneSet::Scalar: return "scalar";
    case TLaneSet::Sse2: return "sse2";
    case TLaneSet::Avx2: return "avx2";
    case TLaneSet::Avx512: return "avx512";
    case TLaneSet::WasmSimd128: return "wasm_simd128";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}
