#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/piece/PieceStream.h"
#include "app/piece/PieceTags.h"

namespace {

// The comment names the command that writes the same file: --seconds must give back the very
// frames (as --seconds S renders llround(S * 44100)), in as few digits as do.
TEST(PieceTags, SecondsGiveBackTheFramesInTheFewestDigits) {
  const struct {
    std::int64_t Frames;
    const char* Text;
  } Cases[] = {{300 * 44100, "300"}, {110250, "2.5"}, {4410, "0.1"}, {14700, "0.33333"},
               {1, "0.00002"},       {44099, "0.99998"}, {PieceCycleFrames + 1, "1364.96184"}};
  for (const auto& c : Cases) {
    EXPECT_EQ(SecondsText(c.Frames), c.Text) << c.Frames;
    EXPECT_EQ(std::llround(std::strtod(SecondsText(c.Frames).c_str(), nullptr) * 44100.0), c.Frames);
  }
  for (std::int64_t Frames = 1; Frames < 5 * 44100; Frames += 997) {
    EXPECT_EQ(std::llround(std::strtod(SecondsText(Frames).c_str(), nullptr) * 44100.0), Frames) << Frames;
  }
}

TEST(PieceTags, TitleArtistAndTheCommandThatMakesTheSameFile) {
  const TPieceTags Some = PieceTags(-7, 110250, "wav");
  EXPECT_EQ(Some.Title, "Пьеса -7");
  EXPECT_EQ(Some.Artist, "Вельтикан");
  EXPECT_EQ(Some.Comment, "veltikan --seed -7 --render FILE.wav --seconds 2.5 (veltikan " VELTIKAN_VERSION ")");
  // A whole cycle is what --render writes without --seconds.
  EXPECT_EQ(PieceTags(2147483647, PieceCycleFrames, "flac").Comment,
            "veltikan --seed 2147483647 --render FILE.flac (veltikan " VELTIKAN_VERSION ")");
  EXPECT_EQ(PieceTitle(-2147483647 - 1), "Пьеса -2147483648");
}

}  // namespace
