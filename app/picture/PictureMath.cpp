#include "app/picture/PictureMath.h"

namespace PictureMath {

const std::array<std::int32_t, SineSteps + 1> QuarterSine = {
    0, 402, 804, 1206, 1608, 2010, 2412, 2814, 3216, 3617, 4019, 4420,
    4821, 5222, 5623, 6023, 6424, 6824, 7224, 7623, 8022, 8421, 8820, 9218,
    9616, 10014, 10411, 10808, 11204, 11600, 11996, 12391, 12785, 13180, 13573, 13966,
    14359, 14751, 15143, 15534, 15924, 16314, 16703, 17091, 17479, 17867, 18253, 18639,
    19024, 19409, 19792, 20175, 20557, 20939, 21320, 21699, 22078, 22457, 22834, 23210,
    23586, 23961, 24335, 24708, 25080, 25451, 25821, 26190, 26558, 26925, 27291, 27656,
    28020, 28383, 28745, 29106, 29466, 29824, 30182, 30538, 30893, 31248, 31600, 31952,
    32303, 32652, 33000, 33347, 33692, 34037, 34380, 34721, 35062, 35401, 35738, 36075,
    36410, 36744, 37076, 37407, 37736, 38064, 38391, 38716, 39040, 39362, 39683, 40002,
    40320, 40636, 40951, 41264, 41576, 41886, 42194, 42501, 42806, 43110, 43412, 43713,
    44011, 44308, 44604, 44898, 45190, 45480, 45769, 46056, 46341, 46624, 46906, 47186,
    47464, 47741, 48015, 48288, 48559, 48828, 49095, 49361, 49624, 49886, 50146, 50404,
    50660, 50914, 51166, 51417, 51665, 51911, 52156, 52398, 52639, 52878, 53114, 53349,
    53581, 53812, 54040, 54267, 54491, 54714, 54934, 55152, 55368, 55582, 55794, 56004,
    56212, 56418, 56621, 56823, 57022, 57219, 57414, 57607, 57798, 57986, 58172, 58356,
    58538, 58718, 58896, 59071, 59244, 59415, 59583, 59750, 59914, 60075, 60235, 60392,
    60547, 60700, 60851, 60999, 61145, 61288, 61429, 61568, 61705, 61839, 61971, 62101,
    62228, 62353, 62476, 62596, 62714, 62830, 62943, 63054, 63162, 63268, 63372, 63473,
    63572, 63668, 63763, 63854, 63944, 64031, 64115, 64197, 64277, 64354, 64429, 64501,
    64571, 64639, 64704, 64766, 64827, 64884, 64940, 64993, 65043, 65091, 65137, 65180,
    65220, 65259, 65294, 65328, 65358, 65387, 65413, 65436, 65457, 65476, 65492, 65505,
    65516, 65525, 65531, 65535, 65536,
};

namespace {

constexpr int TableShift = 6;  // a table step is 64 angle units: a quarter turn in 256 steps
static_assert(QuarterTurn == SineSteps << TableShift);

// sin of 0 .. QuarterTurn, interpolated between the table's entries.
std::int32_t QuarterSin(std::int32_t Angle) {
  const std::int32_t Index = Angle >> TableShift;
  if (Index == SineSteps) return QuarterSine[SineSteps];
  const std::int32_t Part = Angle & ((1 << TableShift) - 1);
  const std::int32_t Rise = QuarterSine[Index + 1] - QuarterSine[Index];
  return QuarterSine[Index] + ((Rise * Part + (1 << (TableShift - 1))) >> TableShift);
}

// s cos(Phi) - l sin(Phi) at the table's angle Index: r sin(Theta - Phi) for the point's angle
// Theta, so its sign says on which side of Phi the point lies.
std::int64_t SideOf(std::int64_t Short, std::int64_t Long, int Index) {
  return Short * QuarterSine[SineSteps - Index] - Long * QuarterSine[Index];
}

// The angle whose tangent is Short / Long (0 <= Short <= Long, Long > 0): 0 .. QuarterTurn / 2.
// Comparing against sin and cos rather than dividing by a radius keeps the test exact.
std::int32_t OctantAngle(std::int64_t Short, std::int64_t Long) {
  constexpr int Half = SineSteps / 2;
  if (SideOf(Short, Long, Half) >= 0) return QuarterTurn / 2;
  int Below = 0, Above = Half;  // SideOf >= 0 at Below, < 0 at Above
  while (Above - Below > 1) {
    const int Middle = (Below + Above) / 2;
    (SideOf(Short, Long, Middle) >= 0 ? Below : Above) = Middle;
  }
  // Within one step the side is nearly linear in the angle: where it crosses zero.
  const std::int64_t AtBelow = SideOf(Short, Long, Below);
  const std::int64_t Span = AtBelow - SideOf(Short, Long, Above);
  const std::int64_t Part = ((AtBelow << TableShift) + Span / 2) / Span;
  return static_cast<std::int32_t>((Below << TableShift) + Part);
}

}  // namespace

std::uint64_t ISqrt(std::uint64_t N) {
  if (N < 2) return N;
  // Newton's iteration from above decreases until it reaches the floor of the root.
  int Bits = 0;
  while (Bits < 64 && (N >> Bits) != 0) ++Bits;
  std::uint64_t Root = std::uint64_t{1} << ((Bits + 1) / 2);
  for (;;) {
    const std::uint64_t Next = (Root + N / Root) / 2;
    if (Next >= Root) return Root;
    Root = Next;
  }
}

std::int32_t Sin(std::int32_t Angle) {
  const std::int32_t Wrapped = Angle & (Turn - 1);
  const std::int32_t InQuarter = Wrapped & (QuarterTurn - 1);
  switch (Wrapped / QuarterTurn) {
    case 0: return QuarterSin(InQuarter);
    case 1: return QuarterSin(QuarterTurn - InQuarter);
    case 2: return -QuarterSin(InQuarter);
    default: return -QuarterSin(QuarterTurn - InQuarter);
  }
}

std::int32_t Cos(std::int32_t Angle) { return Sin(Angle + QuarterTurn); }

std::int32_t QuarterAngle(std::int64_t Across, std::int64_t Along) {
  if (Across <= Along) return OctantAngle(Across, Along);
  return QuarterTurn - OctantAngle(Along, Across);
}

}  // namespace PictureMath
