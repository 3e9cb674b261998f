// The window player's fades and the sleep timer's as their headers document them, computed here
// on their own for tests. The player's: per frame i = 0..1023 of a buffer, out at (1024 - i) / 1024
// and in at (i + 1) / 1024 of each 16-bit sample, truncated toward zero.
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

// The sleep timer's fade as its header documents it, on a stretch of the frames heard that starts
// at frame First of a timer set to Frames frames: its end E is Frames rounded up to a buffer of
// 1024 frames, its fade lasts L = the shorter of Frames and 30 s (1323000 frames), and frame f of
// the timer, E - L <= f < E, is scaled by (E - f) / L, truncated toward zero. Frames from E on are
// left as they are.
inline std::vector<std::int16_t> WithSleepFade(std::vector<std::int16_t> Stretch, std::int64_t Frames,
                                               std::int64_t First) {
  const std::int64_t End = (Frames + 1023) / 1024 * 1024;
  const std::int64_t Length = Frames < 1323000 ? Frames : 1323000;
  for (std::size_t i = 0; i < Stretch.size(); ++i) {
    const std::int64_t Frame = First + std::int64_t(i / 2);
    if (Frame >= End - Length && Frame < End) Stretch[i] = static_cast<std::int16_t>(Stretch[i] * (End - Frame) / Length);
  }
  return Stretch;
}
