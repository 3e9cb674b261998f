// The seeded pseudo-random generator the composer and the start-up draw from.
//
// A 32-bit linear congruential generator: every draw first steps the state, then reads it.
// The piece depends on every bit of this sequence, so it must never change.
#pragma once

#include <cstdint>

// Process-wide state; 0 when the program starts. Written only on the main thread.
extern std::uint32_t RandomState;

// Stores the seed's two's-complement bits as the state (so -1 gives 0xFFFFFFFF).
void SetRandomSeed(std::int32_t Seed);

// Steps the state and returns an integer in 0 .. N-1 (the upper half of State x N).
std::uint32_t RandomBelow(std::uint32_t N);

// Steps the state and returns State x 2^-32, exactly, in [0, 1).
double RandomFraction();
