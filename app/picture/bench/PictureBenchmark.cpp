// What a picture costs: drawing one from a composed grid, at both sizes, and composing the
// piece for a number and drawing it, as --picture and the web core do.
#include <benchmark/benchmark.h>

#include "app/picture/PiecePicture.h"
#include "app/piece/StartUp.h"

namespace {

void BM_DrawPicture(benchmark::State& State) {
  TPiece Piece;
  StartUpWithoutWindow(Piece, 42);
  const int Size = static_cast<int>(State.range(0));
  for (auto _ : State) {
    TPicture Picture = DrawPiecePicture(Piece, Size);
    benchmark::DoNotOptimize(Picture.Rgba.data());
  }
}
BENCHMARK(BM_DrawPicture)->Arg(PictureSize)->Arg(ListPictureSize)->Unit(benchmark::kMillisecond);

void BM_ComposeAndDrawPicture(benchmark::State& State) {
  std::int32_t Seed = 0;
  for (auto _ : State) {
    TPicture Picture = DrawPictureOfSeed(Seed++, PictureSize);
    benchmark::DoNotOptimize(Picture.Rgba.data());
  }
}
BENCHMARK(BM_ComposeAndDrawPicture)->Unit(benchmark::kMillisecond);

}  // namespace
