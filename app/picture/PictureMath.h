// The integer geometry the picture is drawn with: square roots, a base-2 logarithm, and angles by
// a table of sines. No floating point, so that every machine (x86-64, ARM64, WebAssembly) draws
// the same pixels; each result is exact or within a unit of its last place, as documented.
#pragma once

#include <array>
#include <cstdint>

namespace PictureMath {

// Angles are binary: a whole turn is 65536 units, so they wrap with the low 16 bits.
inline constexpr std::int32_t Turn = 65536;
inline constexpr std::int32_t QuarterTurn = Turn / 4;
// 2π in the same fixed point as the sines (2^16): an angle's arc length at radius R is
// Angle * R * TwoPi / 2^32.
inline constexpr std::int64_t TwoPi = 411775;

// sin(i/256 of a quarter turn) * 65536, rounded, for i = 0..256. Written out once (by rounding the
// C library's sine) so that nothing here depends on a machine's floating point.
inline constexpr int SineSteps = 256;
extern const std::array<std::int32_t, SineSteps + 1> QuarterSine;

// floor(sqrt(N)).
std::uint64_t ISqrt(std::uint64_t N);

// log2(X) in 1/4096 of an octave, within a unit below the true value; X >= 1 (0 gives 0).
inline constexpr int Log2FractionBits = 12;
constexpr std::int32_t Log2Q(std::uint32_t X) {
  int Whole = 31;
  while (Whole > 0 && (X >> Whole) == 0) --Whole;
  // The mantissa in [1, 2) with 30 fraction bits; squaring it doubles its logarithm, so each
  // square that reaches 2 gives the next bit of the fraction.
  std::uint64_t Mantissa = Whole <= 30 ? std::uint64_t{X} << (30 - Whole) : std::uint64_t{X} >> (Whole - 30);
  std::int32_t Fraction = 0;
  for (int Bit = 0; Bit < Log2FractionBits; ++Bit) {
    Mantissa = (Mantissa * Mantissa) >> 30;
    Fraction <<= 1;
    if (Mantissa >= (std::uint64_t{1} << 31)) {
      Mantissa >>= 1;
      Fraction |= 1;
    }
  }
  return (Whole << Log2FractionBits) | Fraction;
}

// sin and cos of Angle (any integer; taken modulo a turn) times 65536, interpolated in the table:
// within 1.5 units of the true value (the entries' rounding, the interpolation's and the sine's
// curve between entries).
std::int32_t Sin(std::int32_t Angle);
std::int32_t Cos(std::int32_t Angle);

// The angle of the point (Across, Along), both >= 0 and not both 0, from the Along axis towards
// the Across one: 0 .. QuarterTurn, within one unit. The picture measures from the top clockwise,
// so Across is the distance to the right and Along the distance up. Both below 2^40.
std::int32_t QuarterAngle(std::int64_t Across, std::int64_t Along);

}  // namespace PictureMath
