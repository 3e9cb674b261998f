// Pieces are independent objects: two of them composed and rendered at the same time on two
// threads give the bytes each gives alone. Under ThreadSanitizer this also finds any state they
// share (the generator, the composer's counter, the engine's scratch and tick workers).
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "app/piece/tests/PieceRendering.h"

namespace {

constexpr int TenSeconds = 441000;

TEST(IndependentPieces, TwoPiecesAtOnceOnTwoThreadsGiveTheBytesEachGivesAlone) {
  const std::int32_t Seeds[2] = {3, -77};
  for (int Threads : {1, 2}) {  // with 2, each piece also runs a tick worker of its own
    std::vector<std::int16_t> Alone[2];
    for (int p = 0; p < 2; ++p) Alone[p] = RenderPiece(Seeds[p], TenSeconds, BestLaneSet(), Threads);
    ASSERT_FALSE(Alone[0] == Alone[1]) << "the two seeds must give different pieces";

    std::vector<std::int16_t> Together[2];
    // Both threads start up together and then render together, so that both steps overlap.
    std::latch BothReady(2), BothComposed(2);
    auto Play = [&](int p) {
      TPiece Piece;
      BothReady.arrive_and_wait();
      StartUpWithoutWindow(Piece, Seeds[p]);
      Piece.Synth->SetThreads(Threads);
      BothComposed.arrive_and_wait();
      Together[p] = RenderFrames(Piece, TenSeconds);
    };
    std::thread First(Play, 0), Second(Play, 1);
    First.join();
    Second.join();
    for (int p = 0; p < 2; ++p)
      EXPECT_TRUE(Together[p] == Alone[p]) << "seed " << Seeds[p] << ", " << Threads << " thread(s) each";
  }
}

}  // namespace
