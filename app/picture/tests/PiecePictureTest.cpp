// The picture of a piece: its pixels pinned for a few numbers (the same file is checked on ARM64
// and in WebAssembly), where a note lands for its time, level and pitch, and that different
// numbers look different.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/picture/PiecePicture.h"
#include "app/picture/SoundingVoices.h"
#include "app/piece/StartUp.h"
#include "testsupport/Sha256.h"

namespace {

constexpr std::int32_t Rows = TEasySequencer::RowCount;

// The pinned SHA-256 of each picture's pixels, by (seed, size), from tests/data/PICTURES.md.
std::map<std::pair<std::int32_t, int>, std::string> PinnedPictures() {
  std::ifstream File(std::string(VELTIKAN_PICTURE_DATA_DIR) + "/PICTURES.md");
  const std::regex Row(R"(^\| (-?[0-9]+) \| ([0-9]+) \| `([0-9a-f]{64})` \|$)");
  std::map<std::pair<std::int32_t, int>, std::string> Pinned;
  std::smatch Match;
  for (std::string Line; std::getline(File, Line);) {
    if (std::regex_match(Line, Match, Row)) {
      Pinned[{static_cast<std::int32_t>(std::stol(Match[1])), std::stoi(Match[2])}] = Match[3];
    }
  }
  return Pinned;
}

TEST(PiecePicture, PixelsArePinnedForEachNumberAndSize) {
  const auto Pinned = PinnedPictures();
  for (const std::int32_t Seed : {0, 1, 42, -1, 2147483647}) {
    for (const int Size : {PictureSize, ListPictureSize}) {
      const auto Entry = Pinned.find({Seed, Size});
      ASSERT_NE(Entry, Pinned.end()) << "PICTURES.md has no picture of " << Seed << " at " << Size;
      const TPicture Picture = DrawPictureOfSeed(Seed, Size);
      EXPECT_EQ(Sha256Hex(Picture.Rgba.data(), Picture.Rgba.size()), Entry->second) << Seed << " at " << Size;
    }
  }
}

TEST(PiecePicture, OpaqueSquareOfTheSizeAsked) {
  TPiece Piece;
  StartUpWithoutWindow(Piece, 3);
  for (const int Size : {MinPictureSize, 17, ListPictureSize, 101, PictureSize}) {
    const TPicture Picture = DrawPiecePicture(Piece, Size);
    ASSERT_EQ(Picture.Size, Size);
    ASSERT_EQ(Picture.Rgba.size(), std::size_t(4) * Size * Size);
    for (std::size_t i = 3; i < Picture.Rgba.size(); i += 4) ASSERT_EQ(Picture.Rgba[i], 255) << "size " << Size;
  }
}

TEST(PiecePicture, NoPictureOfAnUnsupportedSizeOrWithoutAGrid) {
  TPiece Piece;
  StartUpWithoutWindow(Piece, 3);
  for (const int Size : {MinPictureSize - 1, MaxPictureSize + 1, 0, -64}) {
    const TPicture Picture = DrawPiecePicture(Piece, Size);
    EXPECT_EQ(Picture.Size, 0) << Size;
    EXPECT_TRUE(Picture.Rgba.empty()) << Size;
  }
  TPiece Uncomposed;
  EXPECT_EQ(DrawPiecePicture(Uncomposed, PictureSize).Size, 0);
}

// A piece whose grid holds only the given notes: {track, first row, last row (its note-off), step}.
struct TNote {
  int Track;
  std::int32_t FirstRow, OffRow, Step;
};
TPicture PictureOfNotes(const std::vector<TNote>& Notes, int Size = PictureSize) {
  TPiece Piece;
  CreateSynthAndSequencer(Piece);
  for (const TNote& Note : Notes) {
    Piece.Sequencer->Cells[Note.Track][Note.FirstRow] = Note.Step;
    Piece.Sequencer->Cells[Note.Track][Note.OffRow] = TEasySequencer::CellNoteOff;
  }
  return DrawPiecePicture(Piece, Size);
}

// What a note added to the picture of an empty grid: each changed pixel's position from the
// centre (y up) and how much it changed.
struct TChange {
  double x, y, Amount;
};
std::vector<TChange> ChangesBy(const std::vector<TNote>& Notes, int Size = PictureSize) {
  const TPicture Empty = PictureOfNotes({}, Size), With = PictureOfNotes(Notes, Size);
  std::vector<TChange> Changes;
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      const std::size_t At = 4 * (std::size_t(y) * Size + x);
      int Amount = 0;
      for (int c = 0; c < 3; ++c) Amount += std::abs(With.Rgba[At + c] - Empty.Rgba[At + c]);
      if (Amount > 0) Changes.push_back({x + 0.5 - Size / 2.0, Size / 2.0 - (y + 0.5), double(Amount)});
    }
  }
  return Changes;
}

// 400 Hz, in the outer band.
constexpr std::int32_t OuterStep = 152175;

// A quarter of the cycle's rows lights a quarter of the ring, clockwise from the top, and its
// light (with its glow) stays there.
TEST(PiecePicture, TimeRunsClockwiseFromTheTop) {
  struct TQuarter {
    const char* Name;
    int Right, Up;  // the quarter's signs
  };
  const TQuarter Quarters[] = {{"first: top right", 1, 1}, {"second: bottom right", 1, -1},
                               {"third: bottom left", -1, -1}, {"fourth: top left", -1, 1}};
  constexpr double Spill = 14;  // pixels of glow across the quarter's edges
  for (int q = 0; q < 4; ++q) {
    const TQuarter& Quarter = Quarters[q];
    const auto Changes = ChangesBy({{64, q * Rows / 4, (q + 1) * Rows / 4 - 1, OuterStep}});
    ASSERT_GT(Changes.size(), 1000u) << Quarter.Name;
    double Total = 0, x = 0, y = 0;
    for (const TChange& Change : Changes) {
      ASSERT_GT(Change.x * Quarter.Right, -Spill) << Quarter.Name << ": changed at " << Change.x << ", " << Change.y;
      ASSERT_GT(Change.y * Quarter.Up, -Spill) << Quarter.Name << ": changed at " << Change.x << ", " << Change.y;
      Total += Change.Amount, x += Change.x * Change.Amount, y += Change.y * Change.Amount;
    }
    // Centred on the quarter's middle: the diagonal.
    EXPECT_GT(x / Total * Quarter.Right, 100) << Quarter.Name;
    EXPECT_NEAR(x / Total * Quarter.Right, y / Total * Quarter.Up, 5) << Quarter.Name;
  }
}

// A short note shows where it sounds: a 32-row note halfway round lights the bottom.
TEST(PiecePicture, AShortNoteShowsWhereItSounds) {
  for (const int Size : {PictureSize, ListPictureSize}) {
    const auto Changes = ChangesBy({{70, Rows / 2, Rows / 2 + 31, OuterStep}}, Size);
    ASSERT_FALSE(Changes.empty()) << Size;
    for (const TChange& Change : Changes) {
      ASSERT_LT(Change.y, 0) << Size << ": changed at " << Change.x << ", " << Change.y;
      ASSERT_LT(std::abs(Change.x), std::max(Size / 20.0, 4.0))
          << Size << ": changed at " << Change.x << ", " << Change.y;
    }
  }
}

// The levels are bands from the inside out, and in each band a higher pitch lies further out:
// the lowest and highest pitch of each band, in that order, lie at growing distances.
TEST(PiecePicture, LevelsFromTheInsideOutAndPitchesOutwards) {
  double Previous = 0;
  for (const int Track : {0, 32, 64}) {
    for (const bool High : {false, true}) {
      const TBandPitches Band = BandPitches(Track);
      const std::int32_t Step = static_cast<std::int32_t>(High ? Band.HighStep : Band.LowStep);
      const auto Changes = ChangesBy({{Track, 0, Rows - 1, Step}});
      double Total = 0, Radius = 0;
      for (const TChange& Change : Changes) {
        Total += Change.Amount;
        Radius += std::hypot(Change.x, Change.y) * Change.Amount;
      }
      Radius /= Total;
      EXPECT_GT(Radius, Previous + 5) << "track " << Track << (High ? " high" : " low");
      EXPECT_LT(Radius, PictureSize / 2) << "track " << Track;
      Previous = Radius;
    }
  }
}

// Each level's 32 tracks share its band: any of them draws a note just as the first does.
TEST(PiecePicture, EachLevelsTracksShareItsBand) {
  for (const int First : {0, 32, 64}) {
    const std::int32_t Step = static_cast<std::int32_t>((BandPitches(First).LowStep + BandPitches(First).HighStep) / 2);
    const TPicture Expected = PictureOfNotes({{First, 100, 3000, Step}});
    for (const int Track : {First + 1, First + 16, First + 31}) {
      EXPECT_EQ(BandPitches(Track).LowStep, BandPitches(First).LowStep) << Track;
      EXPECT_TRUE(PictureOfNotes({{Track, 100, 3000, Step}}).Rgba == Expected.Rgba) << "track " << Track;
    }
  }
  // Past the three levels the composer leaves the tracks empty, and nothing is drawn for them.
  EXPECT_EQ(BandPitches(96).HighStep, 0u);
  EXPECT_TRUE(PictureOfNotes({{96, 100, 3000, OuterStep}}).Rgba == PictureOfNotes({}).Rgba);
}

// The bands span every pitch the composer writes, so no note is pressed against a band's edge.
TEST(PiecePicture, EveryComposedPitchLiesInItsBand) {
  for (std::int32_t Seed = -20; Seed < 20; ++Seed) {
    TPiece Piece;
    StartUpWithoutWindow(Piece, Seed * 104729);
    for (const TSoundingVoice& Voice : SoundingVoices(*Piece.Sequencer, 0, 96)) {
      const TBandPitches Band = BandPitches(Voice.Track);
      ASSERT_GE(std::uint32_t(Voice.Step), Band.LowStep) << "seed " << Seed * 104729 << " track " << Voice.Track;
      ASSERT_LE(std::uint32_t(Voice.Step), Band.HighStep) << "seed " << Seed * 104729 << " track " << Voice.Track;
    }
  }
}

// Two numbers' pieces differ in every level's pitches, and their pictures show it over a good
// share of the picture, not in a few pixels; at the list's size too.
TEST(PiecePicture, DifferentNumbersLookDifferent) {
  const std::pair<std::int32_t, std::int32_t> Pairs[] = {{0, 1}, {41, 42}, {-1, 2147483647}, {1000, 1001}};
  for (const int Size : {PictureSize, ListPictureSize}) {
    for (const auto& [First, Second] : Pairs) {
      const TPicture a = DrawPictureOfSeed(First, Size), b = DrawPictureOfSeed(Second, Size);
      int Differing = 0;
      for (std::size_t i = 0; i < a.Rgba.size(); i += 4) {
        int Amount = 0;
        for (int c = 0; c < 3; ++c) Amount += std::abs(a.Rgba[i + c] - b.Rgba[i + c]);
        Differing += Amount >= 24;
      }
      EXPECT_GT(Differing, Size * Size / 50) << First << " and " << Second << " at " << Size;
    }
  }
}

}  // namespace
