#include "runtime/Random.h"

std::uint32_t RandomState = 0;

namespace {
void NextRandomState() { RandomState = RandomState * 134775813u + 1u; }
}  // namespace

void SetRandomSeed(std::int32_t Seed) { RandomState = static_cast<std::uint32_t>(Seed); }

std::uint32_t RandomBelow(std::uint32_t N) {
  NextRandomState();
  return static_cast<std::uint32_t>((std::uint64_t{RandomState} * N) >> 32);
}

double RandomFraction() {
  NextRandomState();
  return static_cast<double>(RandomState) * 0x1p-32;  // exact in double
}
