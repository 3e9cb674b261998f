#include "synth/LaneSet.h"

#include <initializer_list>

#include "synth/LaneBlock.h"  // VELTIKAN_LANES_X86: the kernels are built

bool LaneSetSupported(TLaneSet Set) {
#if VELTIKAN_LANES_X86
  switch (Set) {
    case TLaneSet::Scalar:
    case TLaneSet::Sse2: return true;
    case TLaneSet::Avx2: return __builtin_cpu_supports("avx2");
    case TLaneSet::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }
  return false;
#else
  return Set == TLaneSet::Scalar;
#endif
}

TLaneSet BestLaneSet() {
  for (TLaneSet Set : {TLaneSet::Avx512, TLaneSet::Avx2, TLaneSet::Sse2})
    if (LaneSetSupported(Set)) return Set;
  return TLaneSet::Scalar;
}

const char* LaneSetName(TLaneSet Set) {
  switch (Set) {
    case TLaneSet::Scalar: return "scalar";
    case TLaneSet::Sse2: return "sse2";
    case TLaneSet::Avx2: return "avx2";
    case TLaneSet::Avx512: return "avx512";
  }
  return "?";
}
