// Internal to the lane renderer: a group of voices laid out lane by lane (one array element per
// voice) for the SIMD kernels, and the table through which each instruction-set build of the
// kernel is called. Included by the kernels' translation units, so it holds nothing but plain data
// and declarations: each of them is compiled for a different instruction set.
#pragma once

#include <cstdint>

// Up to MaxLanes voices for one kernel call. Floats and their block coefficients are widened to
// double (exactly); stages and flags are doubles too, so that the kernel forms its lane masks by
// comparison. The kernel reads everything and writes back the state fields marked "state".
struct TLaneBlock {
  static constexpr int MaxLanes = 32;

  // --- parameters and block coefficients ---
  alignas(64) double PwmEnvDepth[MaxLanes];
  alignas(64) double PwmOsc2Depth[MaxLanes];
  alignas(64) double PwmOsc3Depth[MaxLanes];
  alignas(64) double CutoffEnvDepth[MaxLanes];
  alignas(64) double CutoffOsc2Depth[MaxLanes];
  alignas(64) double CutoffOsc3Depth[MaxLanes];
  alignas(64) double Damping[MaxLanes];
  alignas(64) double ClipLevel[MaxLanes];
  alignas(64) double Tone[MaxLanes];
  alignas(64) double Volume[MaxLanes];
  alignas(64) double Pan[MaxLanes];
  alignas(64) double OneMinusPan[MaxLanes];  // 1 - Pan, the right channel's share
  alignas(64) double Sustain[3][MaxLanes];   // per envelope (amp, pulse width, cutoff)
  alignas(64) double Rate[3][3][MaxLanes];   // per envelope: attack, decay, release
  alignas(64) std::uint32_t Step[3][MaxLanes];

  // --- state ---
  alignas(64) std::uint32_t Phase[3][MaxLanes];
  alignas(64) double Level[3][MaxLanes];
  alignas(64) double Stage[3][MaxLanes];  // the stage byte's value, 0..255
  alignas(64) double FilterPos[MaxLanes];
  alignas(64) double FilterVel[MaxLanes];
  alignas(64) double ToneLevel[MaxLanes];
  alignas(64) double Finished[MaxLanes];  // 0 or 1
};

// One instruction-set build of the kernel: a vector holds PackLanes voices, and a call renders
// one to MaxPacks vectors whose filter chains interleave. Lanes of a block beyond the voices in
// use must hold a harmless voice (all zero will do).
struct TLaneKernel {
  static constexpr int MaxPacks = 4;
  int PackLanes;
  // Mix[k - 1] renders Frames frames of the first k * PackLanes lanes into Partials: for each
  // frame, 2 * PackLanes int32, the left then the right samples of each lane as the low 16 bits
  // of the truncated value sign-extended. With Add they are added to the partials already there
  // (any call's, for any k), else they replace them. Partials is aligned to 64 bytes.
  void (*Mix[MaxPacks])(TLaneBlock& Block, std::int32_t Frames, std::int32_t* Partials, bool Add);
  // Stores the sums of Frames frames of partials across the lanes into Mix (Frames stereo frames
  // of int32, left then right).
  void (*SumPartials)(const std::int32_t* Partials, std::int32_t Frames, std::int32_t* Mix);
  // Renders Frames frames of all MaxPacks * PackLanes lanes into Outs[lane] (stereo int16); a
  // null Outs[lane] drops that lane's samples.
  void (*Render)(TLaneBlock& Block, std::int32_t Frames, std::int16_t* const* Outs);
};

#if defined(__x86_64__)
#define VELTIKAN_LANES_X86 1
extern const TLaneKernel LaneKernelSse2;
extern const TLaneKernel LaneKernelAvx2;
extern const TLaneKernel LaneKernelAvx512;
#endif
// Set by synth/CMakeLists.txt in a WebAssembly build with the SIMD128 kernel (only its own file
// is compiled with -msimd128, so __wasm_simd128__ cannot tell the others).
#if VELTIKAN_LANES_WASM_SIMD128
extern const TLaneKernel LaneKernelWasmSimd128;
#endif
