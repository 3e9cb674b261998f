// Checking a stream captured from the sound device: the piece for a seed from its first frame,
// up to a buffer boundary, then only silence (what the window and the windowless player play
// from start to close).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/piece/tests/PieceRendering.h"
#include "testsupport/AlsaTestSupport.h"

// MinPieceBytes: how much of the stream must be the piece at least (what had been played when
// the thing the test checks was over).
inline void ExpectThePieceThenSilence(const std::vector<std::int16_t>& Played, std::int32_t Seed,
                                      std::uintmax_t MinPieceBytes) {
  const std::vector<std::int16_t> Piece = RenderPiece(Seed, int(Played.size() / 2));
  std::size_t Same = 0;
  while (Same < Played.size() && Played[Same] == Piece[Same]) ++Same;
  EXPECT_EQ(Same % BufferSamples, 0u) << "the piece must end at a buffer boundary";
  EXPECT_GE(Same * 2, MinPieceBytes) << "what played meanwhile is not the piece";
  std::size_t NonZero = 0;
  for (std::size_t i = Same; i < Played.size(); ++i) NonZero += Played[i] != 0;
  EXPECT_EQ(NonZero, 0u) << "after " << Same << " samples of the piece";
  EXPECT_GT(Played.size() - Same, 0u) << "the hook was cleared before the sound stopped: silence must follow";
}
