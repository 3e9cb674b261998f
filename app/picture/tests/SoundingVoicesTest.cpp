// The notes read from the grid as the sequencer plays them: made-up grids with each kind of cell,
// and the composer's own grid, whose shape the composer's description gives.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/picture/SoundingVoices.h"
#include "app/piece/StartUp.h"

// How gtest shows a voice in a failure.
void PrintTo(const TSoundingVoice& v, std::ostream* Out) {
  *Out << "{track " << v.Track << ", row " << v.FirstRow << ", " << v.Rows << " rows, step " << v.Step << "}";
}

namespace {

constexpr std::int32_t Rows = TEasySequencer::RowCount;
constexpr std::int32_t Off = TEasySequencer::CellNoteOff;

struct TCell {
  int Track;
  std::int32_t Row, Value;
};

struct TCase {
  std::string Name;
  std::vector<TCell> Cells;
  int FirstTrack, EndTrack;
  std::vector<TSoundingVoice> Expected;
};

TEST(SoundingVoices, ReadsTheGridAsTheSequencerPlaysIt) {
  const TCase Cases[] = {
      {"a note-off ends the note", {{0, 10, 500}, {0, 20, Off}}, 0, 1, {{0, 10, 10, 500}}},
      {"a note-on ends the one before", {{0, 10, 500}, {0, 20, 600}, {0, 30, Off}}, 0, 1,
       {{0, 10, 10, 500}, {0, 20, 10, 600}}},
      {"a note still sounding at the end is ended in the next cycle", {{0, 5, Off}, {0, Rows - 4, 700}}, 0, 1,
       {{0, Rows - 4, 9, 700}}},
      {"a lone note-on sounds all the cycle round", {{3, 100, 800}}, 0, 4, {{3, 100, Rows, 800}}},
      {"from the first row to the last", {{1, 0, 900}, {1, Rows - 1, Off}}, 0, 2, {{1, 0, Rows - 1, 900}}},
      {"note-offs alone, negative and empty cells sound nothing",
       {{0, 5, Off}, {0, 7, -3}, {0, 9, 400}, {0, 12, -1}, {0, 15, Off}, {0, 16, Off}}, 0, 1, {{0, 9, 6, 400}}},
      {"a negative cell does not end a note", {{0, 9, 400}, {0, 12, -7}, {0, 15, Off}}, 0, 1, {{0, 9, 6, 400}}},
      {"only the tracks asked for, in track order",
       {{5, 50, 300}, {5, 60, Off}, {2, 70, 200}, {2, 80, Off}, {1, 10, 100}, {1, 20, Off}}, 2, 5,
       {{2, 70, 10, 200}}},
      {"tracks in order, each by its rows",
       {{4, 50, 300}, {4, 60, Off}, {2, 90, 210}, {2, 70, 200}, {2, 95, Off}}, 0, 128,
       {{2, 70, 20, 200}, {2, 90, 5, 210}, {4, 50, 10, 300}}},
  };
  for (const TCase& Case : Cases) {
    TEasySequencer Sequencer;
    for (const TCell& Cell : Case.Cells) Sequencer.Cells[Cell.Track][Cell.Row] = Cell.Value;
    EXPECT_EQ(SoundingVoices(Sequencer, Case.FirstTrack, Case.EndTrack), Case.Expected) << Case.Name;
  }
}

// Three levels of 16-voice notes, each level's notes four to a note of the level above, one
// after another through the cycle: 32 notes of 512 rows, 128 of 128 and 512 of 32, each voice
// released on its note's last row.
TEST(SoundingVoices, TheComposersGridIsThreeLevelsOfSixteenVoiceNotes) {
  TPiece Piece;
  StartUpWithoutWindow(Piece, 42);
  EXPECT_TRUE(SoundingVoices(*Piece.Sequencer, 96, 128).empty()) << "tracks 96-127 sound";
  const std::vector<TSoundingVoice> Voices = SoundingVoices(*Piece.Sequencer, 0, 96);
  const std::int32_t Span[] = {512, 128, 32};
  std::map<std::pair<int, std::int32_t>, int> VoicesOfNote;  // (level, first row) -> voices
  for (const TSoundingVoice& Voice : Voices) {
    const int Level = Voice.Track / 32;
    ASSERT_EQ(Voice.Rows, Span[Level] - 1) << "track " << Voice.Track << " row " << Voice.FirstRow;
    ASSERT_EQ(Voice.FirstRow % Span[Level], 0) << "track " << Voice.Track << " row " << Voice.FirstRow;
    // Block A (the first 16 tracks of a level) on even spans, block B on odd ones.
    ASSERT_EQ(Voice.FirstRow / Span[Level] % 2, Voice.Track % 32 / 16) << "track " << Voice.Track;
    ++VoicesOfNote[{Level, Voice.FirstRow}];
  }
  EXPECT_EQ(Voices.size(), std::size_t{16} * (32 + 128 + 512));
  EXPECT_EQ(VoicesOfNote.size(), std::size_t{32 + 128 + 512});
  for (const auto& [Note, Count] : VoicesOfNote) {
    EXPECT_EQ(Count, 16) << "level " << Note.first << " row " << Note.second;
  }
}

}  // namespace
