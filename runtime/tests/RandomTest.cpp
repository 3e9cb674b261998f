#include <gtest/gtest.h>

#include <cmath>

#include "runtime/Random.h"

namespace {

TEST(Random, StartsAtZeroAndStepsLinearCongruentially) {
  TRandom Random;
  EXPECT_EQ(Random.State, 0u);
  EXPECT_EQ(Random.Fraction(), std::ldexp(1.0, -32));  // state 0 -> 1
  EXPECT_EQ(Random.State, 1u);
  Random.Fraction();
  EXPECT_EQ(Random.State, 134775814u);  // 1 * 134775813 + 1
  Random.SetSeed(0);
  Random.Below(7);
  EXPECT_EQ(Random.State, 1u);  // both kinds of draw step the same state
}

TEST(Random, SeedKeepsTheTwosComplementBits) {
  const struct {
    std::int32_t Seed;
    std::uint32_t State;
  } Cases[] = {{0, 0u}, {1, 1u}, {-1, 0xFFFFFFFFu}, {INT32_MIN, 0x80000000u}, {10000000, 10000000u}};
  for (const auto& c : Cases) {
    TRandom Random;
    Random.SetSeed(c.Seed);
    EXPECT_EQ(Random.State, c.State) << c.Seed;
  }
}

TEST(Random, BelowTakesTheUpperHalfOfTheProduct) {
  // From state 0xFFFFFFFF the next state is 0xFFFFFFFF * 134775813 + 1 (mod 2^32).
  const std::uint32_t Next = 0xFFFFFFFFu * 134775813u + 1u;
  for (std::uint32_t n : {1u, 2u, 3u, 6u, 1000u, 0xFFFFFFFFu}) {
    TRandom Random;
    Random.SetSeed(-1);
    EXPECT_EQ(Random.Below(n), std::uint32_t((std::uint64_t{Next} * n) >> 32)) << n;
  }
  TRandom Random;
  EXPECT_EQ(Random.Below(2), 0u);  // state 1: the smallest fraction rounds down
}

TEST(Random, FractionIsBelowOneEvenAtTheTopOfTheRange) {
  // Seed chosen so that the next state is 0xFFFFFFFF: (0xFFFFFFFF - 1) / 134775813 mod 2^32.
  std::uint32_t Inverse = 1;  // modular inverse of the multiplier (odd, so it exists)
  for (int i = 0; i < 5; ++i) Inverse *= 2u - 134775813u * Inverse;
  TRandom Random;
  Random.State = (0xFFFFFFFFu - 1u) * Inverse;
  const double r = Random.Fraction();
  EXPECT_EQ(Random.State, 0xFFFFFFFFu);
  EXPECT_LT(r, 1.0);
  EXPECT_EQ(r, 4294967295.0 / 4294967296.0);
}

// The program's generator under its own names: one state, stepped by both kinds of draw, and
// the same sequence as any other generator; a generator of one's own leaves it alone.
TEST(Random, TheProgramsGeneratorIsOneOfThem) {
  SetRandomSeed(-5);
  EXPECT_EQ(RandomState, 0xFFFFFFFBu);
  EXPECT_EQ(&RandomState, &ProgramRandom.State);
  TRandom Own;
  Own.SetSeed(-5);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(RandomFraction(), Own.Fraction()) << "draw " << i;
    ASSERT_EQ(RandomBelow(6), Own.Below(6)) << "draw " << i;
  }
  const std::uint32_t Program = RandomState;
  Own.SetSeed(9);
  Own.Fraction();
  EXPECT_EQ(RandomState, Program);
}

}  // namespace
