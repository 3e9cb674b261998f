#include <gtest/gtest.h>

#include <cmath>

#include "runtime/Random.h"

namespace {

TEST(Random, StartsAtZeroAndStepsLinearCongruentially) {
  SetRandomSeed(0);
  EXPECT_EQ(RandomFraction(), std::ldexp(1.0, -32));  // state 0 -> 1
  EXPECT_EQ(RandomState, 1u);
  RandomFraction();
  EXPECT_EQ(RandomState, 134775814u);  // 1 * 134775813 + 1
  SetRandomSeed(0);
  RandomBelow(7);
  EXPECT_EQ(RandomState, 1u);  // both kinds of draw step the same state
}

TEST(Random, SeedKeepsTheTwosComplementBits) {
  const struct {
    std::int32_t Seed;
    std::uint32_t State;
  } Cases[] = {{0, 0u}, {1, 1u}, {-1, 0xFFFFFFFFu}, {INT32_MIN, 0x80000000u}, {10000000, 10000000u}};
  for (const auto& c : Cases) {
    SetRandomSeed(c.Seed);
    EXPECT_EQ(RandomState, c.State) << c.Seed;
  }
}

TEST(Random, BelowTakesTheUpperHalfOfTheProduct) {
  // From state 0xFFFFFFFF the next state is 0xFFFFFFFF * 134775813 + 1 (mod 2^32).
  const std::uint32_t Next = 0xFFFFFFFFu * 134775813u + 1u;
  for (std::uint32_t n : {1u, 2u, 3u, 6u, 1000u, 0xFFFFFFFFu}) {
    SetRandomSeed(-1);
    EXPECT_EQ(RandomBelow(n), std::uint32_t((std::uint64_t{Next} * n) >> 32)) << n;
  }
  SetRandomSeed(0);
  EXPECT_EQ(RandomBelow(2), 0u);  // state 1: the smallest fraction rounds down
}

TEST(Random, FractionIsBelowOneEvenAtTheTopOfTheRange) {
  // Seed chosen so that the next state is 0xFFFFFFFF: (0xFFFFFFFF - 1) / 134775813 mod 2^32.
  RandomState = 0;
  std::uint32_t Inverse = 1;  // modular inverse of the multiplier (odd, so it exists)
  for (int i = 0; i < 5; ++i) Inverse *= 2u - 134775813u * Inverse;
  RandomState = (0xFFFFFFFFu - 1u) * Inverse;
  const double r = RandomFraction();
  EXPECT_EQ(RandomState, 0xFFFFFFFFu);
  EXPECT_LT(r, 1.0);
  EXPECT_EQ(r, 4294967295.0 / 4294967296.0);
}

}  // namespace
