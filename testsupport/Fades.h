// The window player's fades as its header documents them, computed here on their own for tests:
// per frame i = 0..1023 of a buffer, out at (1024 - i) / 1024 and in at (i + 1) / 1024 of each
// 16-bit sample, truncated toward zero.
#pragma once

#include <cstdint>
#include <vector>

enum class TGain { Full, Out, In };

inline std::vector<std::int16_t> WithGain(std::vector<std::int16_t> Buffer, TGain Gain) {
  const int Frames = static_cast<int>(Buffer.size() / 2);
  for (int i = 0; i < Frames; ++i) {
    const int Level = Gain == TGain::Out ? Frames - i : Gain == TGain::In ? i + 1 : Frames;
    for (int c = 0; c < 2; ++c) Buffer[2 * i + c] = static_cast<std::int16_t>(Buffer[2 * i + c] * Level / Frames);
  }
  return Buffer;
}
