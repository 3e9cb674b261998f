// The instruction sets the voice renderer can run on. Every one renders the same bytes.
#pragma once

#include <cstdint>

enum class TLaneSet : std::uint8_t {
  Scalar,  // RenderVoice, one voice at a time: the reference
  Sse2,    // x86-64 baseline: 2 voices per vector
  Avx2,    // 4 voices per vector
  Avx512,  // AVX-512F and AVX-512BW: 8 voices per vector
  WasmSimd128,  // WebAssembly SIMD128: 2 voices per vector
};

// Whether this build and this CPU can run Set.
bool LaneSetSupported(TLaneSet Set);
// The widest supported set.
TLaneSet BestLaneSet();
const char* LaneSetName(TLaneSet Set);
