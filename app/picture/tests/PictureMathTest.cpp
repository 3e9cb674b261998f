// The picture's integer geometry against the C library's floating point, which it replaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "app/picture/PictureMath.h"

namespace {

using namespace PictureMath;

const double Pi = std::acos(-1.0);

TEST(PictureMath, SineTableIsTheRoundedSineWithinOneUnit) {
  for (int i = 0; i <= SineSteps; ++i) {
    const double Exact = std::sin(i * Pi / 2 / SineSteps) * 65536;
    EXPECT_NEAR(QuarterSine[static_cast<std::size_t>(i)], Exact, 1.0) << "entry " << i;
  }
}

// Every angle of the turn, and the same angles a turn or two away (the arcs' angles pass a turn).
TEST(PictureMath, SinAndCosOfEveryAngleWithinOneAndAHalfUnits) {
  for (std::int32_t Angle = 0; Angle < Turn; ++Angle) {
    const double Radians = Angle * 2 * Pi / Turn;
    ASSERT_NEAR(Sin(Angle), std::sin(Radians) * 65536, 1.5) << "angle " << Angle;
    ASSERT_NEAR(Cos(Angle), std::cos(Radians) * 65536, 1.5) << "angle " << Angle;
    ASSERT_EQ(Sin(Angle + Turn), Sin(Angle));
    ASSERT_EQ(Sin(Angle - 2 * Turn), Sin(Angle));
  }
}

TEST(PictureMath, SquareRootIsTheFloorOfTheRoot) {
  // Each side of perfect squares, up to the largest a 64-bit number holds.
  const std::uint64_t Roots[] = {1, 2, 3, 4, 5, 255, 256, 65535, 65536, 1u << 20, 3037000499u, 4294967295u};
  EXPECT_EQ(ISqrt(0), 0u);
  for (const std::uint64_t Root : Roots) {
    EXPECT_EQ(ISqrt(Root * Root - 1), Root - 1) << Root;
    EXPECT_EQ(ISqrt(Root * Root), Root) << Root;
    EXPECT_EQ(ISqrt(Root * Root + 1), Root) << Root;
  }
  EXPECT_EQ(ISqrt(std::numeric_limits<std::uint64_t>::max()), 4294967295u);
  // Spread over the squared radii the picture takes: (half pixels)^2 << 14 up to the corner of
  // the largest picture.
  for (std::uint64_t N = 2; N < (std::uint64_t{2 * 2048 * 2048} << 14); N += N / 1000 + 1) {
    const std::uint64_t Root = ISqrt(N);
    ASSERT_LE(Root * Root, N);
    ASSERT_GT((Root + 1) * (Root + 1), N);
  }
}

TEST(PictureMath, Log2IsWithinAUnitBelowTheTrueValue) {
  const std::uint32_t Values[] = {1, 2, 3, 5, 7, 1000, 10842, 65535, 65536, 65537, 479914, 0x7FFFFFFF, 0x80000000u,
                                  0xFFFFFFFFu};
  for (const std::uint32_t X : Values) {
    const double Exact = std::log2(static_cast<double>(X)) * (1 << Log2FractionBits);
    EXPECT_LE(Log2Q(X), Exact + 1e-9) << X;
    EXPECT_GT(Log2Q(X), Exact - 1.0) << X;
  }
  // Over the phase steps of every pitch a piece has, a higher pitch is never placed lower.
  std::int32_t Previous = Log2Q(10000);
  for (std::uint32_t X = 10001; X <= 500000; ++X) {
    const std::int32_t Now = Log2Q(X);
    ASSERT_GE(Now, Previous) << X;
    Previous = Now;
  }
}

TEST(PictureMath, QuarterAngleWithinOneUnitOfTheTrueAngle) {
  // The axes and the diagonal exactly; then a grid of points near and far.
  EXPECT_EQ(QuarterAngle(0, 5), 0);
  EXPECT_EQ(QuarterAngle(5, 0), QuarterTurn);
  EXPECT_EQ(QuarterAngle(7, 7), QuarterTurn / 2);
  for (std::int64_t Scale : {std::int64_t{1}, std::int64_t{97}, std::int64_t{1} << 20}) {
    for (std::int64_t Across = 0; Across <= 120; ++Across) {
      for (std::int64_t Along = 0; Along <= 120; ++Along) {
        if (Across == 0 && Along == 0) continue;
        const double Exact = std::atan2(static_cast<double>(Across), static_cast<double>(Along)) * Turn / (2 * Pi);
        ASSERT_NEAR(QuarterAngle(Across * Scale, Along * Scale), Exact, 1.0)
            << Across << ", " << Along << " x" << Scale;
      }
    }
  }
}

}  // namespace
