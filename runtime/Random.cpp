/*
 * Defines the program's one generator; RandomState aliases its state and the three routines
 * forward to it.
 */
#include "runtime/Random.h"

TRandom ProgramRandom;
std::uint32_t& RandomState = ProgramRandom.State;

void SetRandomSeed(std::int32_t Seed) { ProgramRandom.SetSeed(Seed); }
std::uint32_t RandomBelow(std::uint32_t N) { return ProgramRandom.Below(N); }
double RandomFraction() { return ProgramRandom.Fraction(); }
