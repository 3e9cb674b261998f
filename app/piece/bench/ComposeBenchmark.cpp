// Start-up cost before the first buffer: creating engine and sequencer (8 MiB grid) and composing.
#include <benchmark/benchmark.h>

#include "app/piece/StartUp.h"

namespace {

void BM_ComposeFromSeed(benchmark::State& State) {
  TPiece Piece;
  CreateSynthAndSequencer(Piece);
  std::int32_t Seed = 0;
  for (auto _ : State) {
    ComposeFromSeed(Piece, Seed++);
    benchmark::DoNotOptimize(Piece.Sequencer->Cells[0][0]);
  }
}
BENCHMARK(BM_ComposeFromSeed)->Unit(benchmark::kMillisecond);

void BM_WholeStartUp(benchmark::State& State) {
  TPiece Piece;
  for (auto _ : State) {
    StartUpWithoutWindow(Piece, 12345);
    benchmark::DoNotOptimize(Piece.Sequencer->Cells[0][0]);
  }
}
BENCHMARK(BM_WholeStartUp)->Unit(benchmark::kMillisecond);

}  // namespace
