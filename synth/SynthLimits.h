// The synthesizer's fixed sizes, shared by the engine, the lane renderer and its scratch buffers.
// Plain constants only, so that every layer can read them without depending on the engine.
#pragma once

#include <cstdint>

#include "runtime/StreamFormat.h"

struct TSynthLimits {
  static constexpr int VoiceCount = 128;
  // The ring of stereo sums: a power of two, so that frame n lives in slot n & (RingFrames - 1).
  static constexpr int RingFrames = 4096;
  // The longest tick, in frames: the size of every per-tick scratch block (8 KB of int16 stereo
  // for a voice, 16 KB of int32 stereo for a mix). It must fit the ring with room to spare.
  static constexpr int MaxTickFrames = 2048;
  // Frames per second; it sets only the length of a tick.
  static constexpr std::int32_t SampleRate = TStreamFormat::SampleRate;
};

static_assert((TSynthLimits::RingFrames & (TSynthLimits::RingFrames - 1)) == 0);
static_assert(TSynthLimits::MaxTickFrames < TSynthLimits::RingFrames);
