// Tests run once per instruction set of the voice renderer, named after the set. A set this CPU
// (or this build) cannot run is reported as skipped, so a test log says which sets were tested.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "synth/LaneSet.h"

class TLaneSetTest : public testing::TestWithParam<TLaneSet> {
 protected:
  void SetUp() override {
    if (!LaneSetSupported(GetParam())) GTEST_SKIP() << LaneSetName(GetParam()) << " is not on this CPU";
  }
};

// The set by name where a test prints its parameter (ctest lists it with the test's name).
inline void PrintTo(TLaneSet Set, std::ostream* Out) { *Out << LaneSetName(Set); }

// For INSTANTIATE_TEST_SUITE_P: the set's name ends the test's name.
inline std::string LaneSetTestName(const testing::TestParamInfo<TLaneSet>& Info) {
  return LaneSetName(Info.param);
}

// Every set, the reference first; and the vector sets alone, which the lane tests hold against it.
inline constexpr TLaneSet EveryLaneSet[] = {TLaneSet::Scalar, TLaneSet::Sse2, TLaneSet::Avx2, TLaneSet::Avx512,
                                            TLaneSet::WasmSimd128};
inline constexpr TLaneSet VectorLaneSets[] = {TLaneSet::Sse2, TLaneSet::Avx2, TLaneSet::Avx512, TLaneSet::WasmSimd128};
