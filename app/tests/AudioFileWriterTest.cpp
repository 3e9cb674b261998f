/*
 * Tests the audio file writer against real files in a folder of its own for each test. WAV and
 * FLAC output is read back through libsndfile and compared sample for sample. A writer destroyed
 * unfinished must leave an existing file as it was. A path that cannot be written is reported with
 * the path and a reason, and the kind of file follows from the path's extension. The fixture makes
 * and removes the folder and lists what is left in it, so each test can check that no other file
 * remains.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/AudioFileWriter.h"

namespace {

namespace fs = std::filesystem;

struct TAudioFileWriterTest : ::testing::Test {
  // The gtest random seed and the test's name go into the folder name, so different tests, or runs
  // with different seeds, get different folders.
  fs::path Dir = fs::temp_directory_path() /
                 ("veltikan-writer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TAudioFileWriterTest() { fs::create_directories(Dir); }
  // remove_all also removes whatever a failed test left behind.
  ~TAudioFileWriterTest() override { fs::remove_all(Dir); }

  std::vector<std::string> Names() const {
    std::vector<std::string> Found;
    for (const auto& Entry : fs::directory_iterator(Dir)) Found.push_back(Entry.path().filename().string());
    // Sorted because directory_iterator gives no fixed order, so the list can be compared with a
    // sorted literal.
    std::sort(Found.begin(), Found.end());
    return Found;
  }
};

std::vector<std::int16_t> Pattern(int Frames) {
  std::vector<std::int16_t> Samples(2 * Frames);
  // Up to 99999 × 7919 in the 50000-frame test, the int product fits in int, and the conversion to
  // 16 bits wraps it over the whole range: i = 0 gives -32768, i = 1 gives -24849.
  for (int i = 0; i < 2 * Frames; ++i) Samples[i] = std::int16_t(i * 7919 - 32768);  // full range
  return Samples;
}

TEST_F(TAudioFileWriterTest, WavAndFlacReadBackSampleForSample) {
  const auto Samples = Pattern(50000);
  for (const char* Name : {"a.wav", "b.flac"}) {
    const std::string Path = (Dir / Name).string();
    TAudioFileWriter::TKind Kind;
    ASSERT_TRUE(TAudioFileWriter::KindForPath(Path, Kind));
    TAudioFileWriter Writer;
    ASSERT_TRUE(Writer.Open(Path, Kind)) << Writer.Error();
    ASSERT_TRUE(Writer.Write(Samples.data(), 30000));
    // The counts are frames: 30000 frames from sample 0, then 20000 frames from sample 60000, so
    // the two writes join into all 50000 frames of Samples.
    ASSERT_TRUE(Writer.Write(Samples.data() + 60000, 20000));
    EXPECT_FALSE(fs::exists(Path)) << "visible before it is complete";
    ASSERT_TRUE(Writer.Finish()) << Writer.Error();

    // Zeroed, because libsndfile expects the format field to be 0 when a non-raw file is opened
    // for reading.
    SF_INFO Info{};
    SNDFILE* File = sf_open(Path.c_str(), SFM_READ, &Info);
    ASSERT_NE(File, nullptr) << Name;
    EXPECT_EQ(Info.samplerate, 44100);
    EXPECT_EQ(Info.channels, 2);
    EXPECT_EQ(Info.frames, 50000);
    std::vector<std::int16_t> Read(2 * 50000);
    EXPECT_EQ(sf_readf_short(File, Read.data(), 50000), 50000);
    sf_close(File);
    EXPECT_EQ(Read, Samples) << Name;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.wav", "b.flac"}));
}

TEST_F(TAudioFileWriterTest, AbandonKeepsWhatWasThereAndLeavesNoTrace) {
  const std::string Path = (Dir / "piece.wav").string();
  std::ofstream(Path) << "earlier";
  {
    TAudioFileWriter Writer;
    ASSERT_TRUE(Writer.Open(Path, TAudioFileWriter::TKind::Wav));
    const auto Samples = Pattern(100);
    ASSERT_TRUE(Writer.Write(Samples.data(), 100));
    // destroyed unfinished, as on an error or an interrupt
  }
  // Only piece.wav remains, still holding the earlier text, so the unfinished writer neither
  // replaced it nor left another file.
  EXPECT_EQ(Names(), (std::vector<std::string>{"piece.wav"}));
  std::ifstream In(Path);
  std::string Text;
  In >> Text;
  EXPECT_EQ(Text, "earlier");
}

TEST_F(TAudioFileWriterTest, ReportsWhatCannotBeWritten) {
  const struct {
    std::string Path;
    const char* Reason;
  } Cases[] = {{(Dir / "no" / "such" / "x.wav").string(), "No such file or directory"},
               {Dir.string() + "/sub.wav", "it is a folder"}};
  // The folder is made before any Open, so the second path names a directory.
  fs::create_directories(Dir / "sub.wav");
  for (const auto& c : Cases) {
    TAudioFileWriter Writer;
    EXPECT_FALSE(Writer.Open(c.Path, TAudioFileWriter::TKind::Wav));
    EXPECT_EQ(Writer.Error(), "cannot write '" + c.Path + "': " + c.Reason);
  }
  // Neither failed Open left a file.
  EXPECT_EQ(Names(), (std::vector<std::string>{"sub.wav"}));
}

TEST(AudioFileKind, ByExtension) {
  const struct {
    const char* Path;
    bool Known;
    TAudioFileWriter::TKind Kind;
  } Cases[] = {{"x.wav", true, TAudioFileWriter::TKind::Wav},    {"x.WAV", true, TAudioFileWriter::TKind::Wav},
               {"x.flac", true, TAudioFileWriter::TKind::Flac},  {"dir.wav/x.Flac", true, TAudioFileWriter::TKind::Flac},
               {"x.mp3", false, {}}, {"wav", false, {}}, {"x.wav.txt", false, {}}};
  for (const auto& c : Cases) {
    TAudioFileWriter::TKind Kind{};
    EXPECT_EQ(TAudioFileWriter::KindForPath(c.Path, Kind), c.Known) << c.Path;
    if (c.Known) {
      EXPECT_EQ(Kind, c.Kind) << c.Path;
    }
  }
}

}  // namespace
