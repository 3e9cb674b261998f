// The seeded pseudo-random generator the composer and the start-up draw from.
//
// A 32-bit linear congruential generator: every draw first steps the state, then reads it.
// The piece depends on every bit of this sequence, so it must never change.
#pragma once

#include <cstdint>

// One generator: a plain value, so every piece can hold its own.
struct TRandom {
  std::uint32_t State = 0;

  // Stores the seed's two's-complement bits as the state (so -1 gives 0xFFFFFFFF).
  void SetSeed(std::int32_t Seed) { State = static_cast<std::uint32_t>(Seed); }

  // Steps the state and returns an integer in 0 .. N-1 (the upper half of State x N).
  std::uint32_t Below(std::uint32_t N) {
    Next();
    return static_cast<std::uint32_t>((std::uint64_t{State} * N) >> 32);
  }

  // Steps the state and returns State x 2^-32, exactly, in [0, 1).
  double Fraction() {
    Next();
    return static_cast<double>(State) * 0x1p-32;  // exact in double
  }

 private:
  void Next() { State = State * 134775813u + 1u; }
};

// The program's one generator, which its piece draws from; 0 when the program starts. Used only
// on the main thread.
extern TRandom ProgramRandom;

// The program's generator under the names the rest of the program knows it by.
extern std::uint32_t& RandomState;  // ProgramRandom.State
void SetRandomSeed(std::int32_t Seed);
std::uint32_t RandomBelow(std::uint32_t N);
double RandomFraction();
