/*
 * Pins the composer's output for started-up pieces: exact first notes for seeds 0 and 1,
 * NoteStep's truncation at both ends of the pitch range, and, for seeds that include both int32
 * extremes, the generator's draw count and each layer's note counts, lengths and row-0 pattern. It
 * also checks that the seed alone decides the grid and that Compose at level 4 changes nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/piece/Composer.h"
#include "app/piece/StartUp.h"

namespace {

// Builds a fresh piece on the heap and composes it through the windowless start-up, so each test
// works on a piece of its own.
std::unique_ptr<TPiece> ComposedPiece(std::int32_t Seed) {
  auto Piece = std::make_unique<TPiece>();
  StartUpWithoutWindow(*Piece, Seed);
  return Piece;
}

std::int32_t Cell(const TPiece& Piece, int Track, int Row) { return Piece.Sequencer->Cells[Track][Row]; }

TEST(Composer, FirstNotesOfSeedsZeroAndOne) {
  const struct {
    std::int32_t Seed;
    std::int32_t Track0, Track1, Track2;
  } Cases[] = {{0, 11825, 11073, 11153}, {1, 11073, 11153, 11608}};
  for (const auto& c : Cases) {
    const auto Piece = ComposedPiece(c.Seed);
    EXPECT_EQ(Cell(*Piece, 0, 0), c.Track0) << "seed " << c.Seed;
    EXPECT_EQ(Cell(*Piece, 1, 0), c.Track1) << "seed " << c.Seed;
    EXPECT_EQ(Cell(*Piece, 2, 0), c.Track2) << "seed " << c.Seed;
  }
  // Tracks 32 and 64 are the first tracks of the second and third layers, whose notes are shorter.
  const auto Piece = ComposedPiece(0);
  EXPECT_EQ(Cell(*Piece, 32, 0), 45643);
  EXPECT_EQ(Cell(*Piece, 64, 0), 182843);
}

TEST(Composer, NoteStepTruncatesTheDetunedFrequency) {
  EXPECT_EQ(NoteStep(0.0, 30), 10842);                  // 28.5 Hz, the lowest note
  EXPECT_EQ(NoteStep(0.99999999976716936, 1260), 479919);  // just under 1261.5 Hz, the highest
  EXPECT_EQ(NoteStep(0.5, 30), 11413);                  // 30 Hz exactly: 30 / 44100 * 2^24
}

// The shape every seed must give: counts per layer, one note-on then its note-off on each track,
// row 0, the empty upper tracks and the range of pitches.
class ComposerShape : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(ComposerShape, LayersNotesAndDraws) {
  const std::int32_t Seed = GetParam();
  const auto Piece = ComposedPiece(Seed);

  // The generator's step is x * 134775813 + 1 on uint32, wrapping mod 2^32, so a negative seed
  // such as INT32_MIN starts as a large unsigned state.
  std::uint32_t Expected = static_cast<std::uint32_t>(Seed);
  for (int Draw = 0; Draw < 11424; ++Draw) Expected = Expected * 134775813u + 1u;
  EXPECT_EQ(Piece->Random.State, Expected) << "the piece takes exactly 11424 draws";

  int NoteOns = 0, NoteOffs = 0, Row0NoteOns = 0;
  for (int t = 0; t < TEasySequencer::TrackCount; ++t) {
    // Notes last 512, 128 and 32 rows in the three layers and come 16, 64 and 256 to a track, so
    // each layer's notes cover 8192 rows; tracks 96 and up stay empty.
    const int Span = t < 32 ? 512 : t < 64 ? 128 : 32;
    const int ExpectedNotes = t < 32 ? 16 : t < 64 ? 64 : t < 96 ? 256 : 0;
    int Notes = 0;
    int OpenAt = -1;  // row of the note-on still waiting for its note-off
    for (int r = 0; r < TEasySequencer::RowCount; ++r) {
      const std::int32_t v = Cell(*Piece, t, r);
      if (v == 0) continue;
      if (v == TEasySequencer::CellNoteOff) {
        // A note-off sits on the last row of its note: a note-on at row 0 with Span 512 gives its
        // note-off at row 511.
        ASSERT_EQ(r, OpenAt + Span - 1) << "track " << t << " row " << r;
        OpenAt = -1;
        ++NoteOffs;
      } else {
        ASSERT_EQ(OpenAt, -1) << "track " << t << " row " << r;
        ASSERT_GE(v, 10842) << "track " << t << " row " << r;
        ASSERT_LE(v, 479919) << "track " << t << " row " << r;
        OpenAt = r;
        ++Notes;
        ++NoteOns;
        Row0NoteOns += r == 0;
      }
    }
    EXPECT_EQ(OpenAt, -1) << "track " << t << " ends with a sounding note";
    EXPECT_EQ(Notes, ExpectedNotes) << "track " << t;
  }
  // There are 32 tracks in each layer: 32*16 + 32*64 + 32*256 = 10752.
  EXPECT_EQ(NoteOns, 10752);
  EXPECT_EQ(NoteOffs, 10752);
  // The checks below sample the ends of each layer's two halves of 16 tracks: the first half
  // sounds at row 0 and the second does not, which gives 3 * 16 = 48.
  EXPECT_EQ(Row0NoteOns, 48);
  for (int t : {0, 15, 32, 47, 64, 79}) EXPECT_GT(Cell(*Piece, t, 0), 1) << "track " << t;
  for (int t : {16, 31, 48, 63, 80, 95}) EXPECT_EQ(Cell(*Piece, t, 0), 0) << "track " << t;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ComposerShape,
                         ::testing::Values(0, 1, -1, 12345, 10000000, INT32_MIN, INT32_MAX));

// Flattens all tracks, in track order, into one vector so that whole grids compare with ==.
std::vector<std::int32_t> ComposedGrid(std::int32_t Seed) {
  const auto Piece = ComposedPiece(Seed);
  std::vector<std::int32_t> Grid;
  for (int t = 0; t < TEasySequencer::TrackCount; ++t)
    Grid.insert(Grid.end(), Piece->Sequencer->Cells[t].begin(), Piece->Sequencer->Cells[t].end());
  return Grid;
}

TEST(Composer, TheSeedAloneDecidesTheGrid) {
  const auto First = ComposedGrid(777);
  EXPECT_EQ(ComposedGrid(777), First);
  EXPECT_NE(ComposedGrid(778), First);
}

// With level 4 as the last argument, Compose must return at once: TrackBase, the generator state
// and every cell keep what was set before.
TEST(Composer, LevelFourWritesNothing) {
  TPiece Piece;
  CreateSynthAndSequencer(Piece);
  Piece.TrackBase = 40;
  Piece.Random.SetSeed(3);
  Compose(Piece, 0, 512, 32, 15, 4);
  EXPECT_EQ(Piece.TrackBase, 40);
  EXPECT_EQ(Piece.Random.State, 3u);
  for (int t = 0; t < TEasySequencer::TrackCount; ++t)
    for (int r = 0; r < TEasySequencer::RowCount; ++r) ASSERT_EQ(Cell(Piece, t, r), 0);
}

}  // namespace
