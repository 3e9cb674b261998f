// Pins the whole chain, seed to sound: the first ten seconds of the stream for a few seeds, as
// the sound device and --render both receive it, checked against our own pinned hashes and, for
// seeds 0 and 1, against the checksums of an independent implementation.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/piece/tests/PieceRendering.h"
#include "synth/tests/LaneSetTest.h"
#include "testsupport/Sha256.h"

namespace {

constexpr int TenSeconds = 441000;

std::string ReferenceChecksum(std::int32_t Seed) {
  std::ifstream File(std::string(VELTIKAN_REFERENCE_DIR) + "/CHECKSUMS.md");
  const std::regex Row("^\\| " + std::to_string(Seed) + " \\| 441000 .*`([0-9a-f]{64})`.*");
  std::smatch Match;
  for (std::string Line; std::getline(File, Line);)
    if (std::regex_match(Line, Match, Row)) return Match[1];
  return "";
}

TEST(PieceGolden, FirstTenSecondsOfSeveralSeeds) {
  const struct {
    std::int32_t Seed;
    const char* Sha256;
  } Cases[] = {
      {0, "353747190dc88d94c5ce14cba290fccd10baebee90377d0413ea54e87c3ccfd0"},
      {1, "5311b75d0793729c1c1651ff6bb72297af42c42ecf4c24271ce31f1c102ba788"},
      {-1, "aa1564ba06e3a16babcd45fb6419f278ffb2f6d489fd131263af5331b2ec4ae9"},
  };
  for (const auto& c : Cases) {
    const auto Out = RenderPiece(c.Seed, TenSeconds);
    const std::string Hash = Sha256Hex(Out.data(), Out.size() * 2);
    EXPECT_EQ(Hash, c.Sha256) << "seed " << c.Seed;
    if (c.Seed == 0 || c.Seed == 1) {
      const std::string Reference = ReferenceChecksum(c.Seed);
      ASSERT_EQ(Reference.size(), 64u) << "no reference checksum for seed " << c.Seed;
      EXPECT_EQ(Hash, Reference) << "seed " << c.Seed << " differs from the independent implementation";
    }
  }
}

// The piece, not only the engine's own tests, renders the same bytes with the reference renderer
// and with every instruction set and thread count.
using PieceGoldenEachSet = TLaneSetTest;

TEST_P(PieceGoldenEachSet, SameBytesAtEveryThreadCount) {
  const auto Reference = RenderPiece(0, 3 * 44100, TLaneSet::Scalar, 1);
  for (int Threads : {1, 2, 3}) {
    if (GetParam() == TLaneSet::Scalar && Threads == 1) continue;  // the reference itself
    EXPECT_TRUE(RenderPiece(0, 3 * 44100, GetParam(), Threads) == Reference) << Threads << " thread(s)";
  }
}

INSTANTIATE_TEST_SUITE_P(EachSet, PieceGoldenEachSet,
                         testing::ValuesIn(EveryLaneSet),
                         LaneSetTestName);

TEST(PieceGolden, SameSeedSameBytesAndTheOutputIsMostlyBelowZero) {
  const auto First = RenderPiece(42, 3 * 44100);
  EXPECT_EQ(RenderPiece(42, 3 * 44100), First);
  // Every sounding voice carries a negative offset, so the mix sits well below zero.
  long long Sum = 0;
  for (std::int16_t s : First) Sum += s;
  EXPECT_LT(Sum / static_cast<long long>(First.size()), -1000);
}

}  // namespace
