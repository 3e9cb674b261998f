/*
 * Tests TAudioFileWriter in a fresh folder per test, for both ways of hiding an unfinished file.
 * The tests cover samples and tags read back through libsndfile, and the .flac front cover as the
 * metaflac tool lists and exports it. They also check the folder's contents before, during and
 * after writing, and after an abandon, a failed Finish or a failed Open. Names lists the folder
 * sorted so whole listings can be compared, and WhileWriting gives the listing expected while a
 * file is open.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/files/AudioFileWriter.h"

namespace {

namespace fs = std::filesystem;

struct TAudioFileWriterTest : ::testing::Test {
  // Named by the run's random seed and the test's name, so each test and each repeated run gets
  // its own folder. The destructor removes it with everything in it.
  fs::path Dir = fs::temp_directory_path() /
                 ("veltikan-writer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TAudioFileWriterTest() { fs::create_directories(Dir); }
  ~TAudioFileWriterTest() override { fs::remove_all(Dir); }

  std::vector<std::string> Names() const {
    std::vector<std::string> Found;
    // directory_iterator includes dot-files, so a hidden name left behind shows up here.
    for (const auto& Entry : fs::directory_iterator(Dir)) Found.push_back(Entry.path().filename().string());
    std::sort(Found.begin(), Found.end());
    return Found;
  }
};

std::vector<std::int16_t> Pattern(int Frames) {
  std::vector<std::int16_t> Samples(2 * Frames);
  // Stepping by 7919 and wrapping into 16 bits spreads the samples over the whole range: sample 0
  // is -32768 and sample 1 is -24849.
  for (int i = 0; i < 2 * Frames; ++i) Samples[i] = std::int16_t(i * 7919 - 32768);  // full range
  return Samples;
}

std::string ReadWhole(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Both ways of keeping a file out of sight, on the test's own folder (ext4 or tmpfs, which have
// O_TMPFILE): the hidden name is what filesystems without it get.
using THiding = TStagedFile::THiding;
constexpr THiding Hidings[] = {THiding::Unnamed, THiding::HiddenName};
const char* HidingName(THiding Hiding) { return Hiding == THiding::Unnamed ? "unnamed" : "hidden name"; }

// What the folder holds while a file is being written: nothing at all when it has no name, else
// one hidden name of this process beside the target.
std::vector<std::string> WhileWriting(THiding Hiding, std::vector<std::string> Before, const std::string& Target) {
  if (Hiding == THiding::HiddenName) {
    // The first attempt's name, for example ".a.wav.part1234-0" in process 1234.
    Before.push_back("." + Target + ".part" + std::to_string(getpid()) + "-0");
    std::sort(Before.begin(), Before.end());
  }
  return Before;
}

// The samples, and the tags as libsndfile reads them back (an empty one is left out).
TEST_F(TAudioFileWriterTest, WavAndFlacReadBackSampleForSample_WithTheirTags) {
  const auto Samples = Pattern(50000);
  // Artist is empty, so it must come back missing. The non-ASCII title checks that text survives
  // both formats.
  const TPieceTags Tags{"Пьеса -7", "", "veltikan --seed -7 --render FILE.wav --seconds 1.5", ""};
  for (const THiding Hiding : Hidings) {
    for (const char* Name : {"a.wav", "b.flac"}) {
      SCOPED_TRACE(std::string(Name) + ", " + HidingName(Hiding));
      const std::string Path = (Dir / Name).string();
      TAudioFileWriter::TKind Kind;
      ASSERT_TRUE(TAudioFileWriter::KindForPath(Path, Kind));
      TAudioFileWriter Writer(Hiding);
      ASSERT_TRUE(Writer.Open(Path, Kind, Tags)) << Writer.Error();
      ASSERT_TRUE(Writer.Write(Samples.data(), 30000));
      // The second write starts at sample 60000, which is frame 30000, so the file holds all 50000
      // frames in order.
      ASSERT_TRUE(Writer.Write(Samples.data() + 60000, 20000));
      EXPECT_EQ(Names(), WhileWriting(Hiding, {}, Name)) << "visible before it is complete";
      ASSERT_TRUE(Writer.Finish()) << Writer.Error();

      SF_INFO Info{};
      SNDFILE* File = sf_open(Path.c_str(), SFM_READ, &Info);
      ASSERT_NE(File, nullptr);
      EXPECT_EQ(Info.samplerate, 44100);
      EXPECT_EQ(Info.channels, 2);
      EXPECT_EQ(Info.frames, 50000);
      std::vector<std::int16_t> Read(2 * 50000);
      EXPECT_EQ(sf_readf_short(File, Read.data(), 50000), 50000);
      const auto Tag = [File](int Field) {
        const char* Text = sf_get_string(File, Field);
        return Text ? std::string(Text) : "(none)";
      };
      EXPECT_EQ(Tag(SF_STR_TITLE), Tags.Title);
      EXPECT_EQ(Tag(SF_STR_ARTIST), "(none)");
      EXPECT_EQ(Tag(SF_STR_COMMENT), Tags.Comment);
      sf_close(File);
      EXPECT_EQ(Read, Samples);
      EXPECT_EQ(Names(), std::vector<std::string>{Name});
      // Removed so the next hiding starts from an empty folder.
      fs::remove(Path);
    }
  }
}
// What metaflac (the reference FLAC tools) says and exports of a file's pictures.
std::string OutputOf(const std::string& Command) {
  std::string Output;
  // A failed popen gives empty output, which then fails the comparisons.
  if (FILE* Pipe = popen(Command.c_str(), "r")) {
    char Chunk[4096];
    for (std::size_t Got; (Got = fread(Chunk, 1, sizeof Chunk, Pipe)) > 0;) Output.append(Chunk, Got);
    pclose(Pipe);
  }
  return Output;
}

// The writer reads only a PNG's signature and header chunk (its size); the rest is carried as is.
std::string PngOfSize(unsigned char Width, unsigned char Height) {
  // Width and Height sit in the last byte of their four-byte fields, so PngSize reads 2 and 3 for
  // PngOfSize(2, 3).
  const unsigned char Head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                0,    0,   0,   Width, 0, 0, 0, Height, 8, 6, 0, 0, 0};
  return std::string(reinterpret_cast<const char*>(Head), sizeof Head) + std::string("\x12\x34 and the rest", 16);
}

TEST_F(TAudioFileWriterTest, AFlacFileCarriesItsFrontCoverAsGiven_TheSameBytesEachTime) {
  const auto Samples = Pattern(20000);
  const TPieceTags Tags{"Пьеса 5", "Вельтикан", "veltikan --seed 5 --render FILE.flac", PngOfSize(2, 3)};
  std::string Written[2];
  for (const THiding Hiding : Hidings) {
    SCOPED_TRACE(HidingName(Hiding));
    const std::string Path = (Dir / "piece.flac").string();
    TAudioFileWriter Writer(Hiding);
    ASSERT_TRUE(Writer.Open(Path, TAudioFileWriter::TKind::Flac, Tags)) << Writer.Error();
    ASSERT_TRUE(Writer.Write(Samples.data(), 20000));
    ASSERT_TRUE(Writer.Finish()) << Writer.Error();
    EXPECT_EQ(Names(), std::vector<std::string>{"piece.flac"}) << "nothing left beside it";
    // Kept per hiding so the two files can be compared below: without padding, both ways must give
    // the same bytes.
    Written[Hiding == THiding::Unnamed ? 0 : 1] = ReadWhole(Path);

    const std::string Listed = OutputOf("metaflac --list --block-type=PICTURE '" + Path + "'");
    for (const char* Line : {"type: 3 (Cover (front))", "MIME type: image/png", "width: 2", "height: 3", "depth: 32"})
      EXPECT_NE(Listed.find(Line), std::string::npos) << Line << " in:\n" << Listed;
    // The exported picture must equal the given bytes exactly.
    EXPECT_EQ(OutputOf("metaflac --export-picture-to=- '" + Path + "'"), Tags.FrontCoverPng);
    EXPECT_EQ(OutputOf("metaflac --show-tag=TITLE '" + Path + "'"), "title=Пьеса 5\n")
        << "the comments libsndfile wrote stay";

    SF_INFO Info{};
    SNDFILE* File = sf_open(Path.c_str(), SFM_READ, &Info);
    ASSERT_NE(File, nullptr);
    std::vector<std::int16_t> Read(2 * 20000);
    EXPECT_EQ(sf_readf_short(File, Read.data(), 20000), 20000);
    sf_close(File);
    EXPECT_EQ(Read, Samples);
  }
  EXPECT_EQ(Written[0], Written[1]);

  // A .wav file has no place for it: the same bytes as without it.
  std::string Wav[2];
  for (const bool WithCover : {false, true}) {
    TAudioFileWriter Writer;
    TPieceTags Some = Tags;
    if (!WithCover) Some.FrontCoverPng.clear();
    ASSERT_TRUE(Writer.Open((Dir / "piece.wav").string(), TAudioFileWriter::TKind::Wav, Some));
    ASSERT_TRUE(Writer.Write(Samples.data(), 100));
    ASSERT_TRUE(Writer.Finish());
    // Indexed by the bool: 0 without the cover, 1 with it.
    Wav[WithCover] = ReadWhole(Dir / "piece.wav");
  }
  EXPECT_EQ(Wav[0], Wav[1]);
}

TEST_F(TAudioFileWriterTest, ACoverThatIsNoPngFailsTheFileAndLeavesNoTrace) {
  const auto Samples = Pattern(100);
  TAudioFileWriter Writer;
  ASSERT_TRUE(Writer.Open((Dir / "piece.flac").string(), TAudioFileWriter::TKind::Flac,
                          {"", "", "", "GIF89a, say"}));
  ASSERT_TRUE(Writer.Write(Samples.data(), 100));
  EXPECT_FALSE(Writer.Finish());
  EXPECT_EQ(Writer.Reason(), "the cover is not a PNG picture");
  // Both staged files were discarded, and no file had the name before.
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(TAudioFileWriterTest, AbandonKeepsWhatWasThereAndLeavesNoTrace) {
  const std::string Path = (Dir / "piece.wav").string();
  // An existing file that the abandoned writer must leave untouched.
  std::ofstream(Path) << "earlier";
  const auto Samples = Pattern(100);
  for (const THiding Hiding : Hidings) {
    SCOPED_TRACE(HidingName(Hiding));
    {
      TAudioFileWriter Writer(Hiding);
      ASSERT_TRUE(Writer.Open(Path, TAudioFileWriter::TKind::Wav));
      ASSERT_TRUE(Writer.Write(Samples.data(), 100));
      EXPECT_EQ(Names(), WhileWriting(Hiding, {"piece.wav"}, "piece.wav"));
      // destroyed unfinished, as on an error or an interrupt
    }
    // Only the old file with its old contents remains, for both hidings.
    EXPECT_EQ(Names(), (std::vector<std::string>{"piece.wav"}));
    EXPECT_EQ(ReadWhole(Path), "earlier");
  }
}

// A finished file takes the place of an existing one in one rename: the name never goes missing
// and never shows a partial file. A hidden name left by a killed process is not in the way.
TEST_F(TAudioFileWriterTest, ReplacesAnExistingFileWhole) {
  const fs::path Path = Dir / "piece.wav";
  // The name this process's first hidden attempt would take, so staging has to move on to the next
  // counter.
  const std::string Stale = ".piece.wav.part" + std::to_string(getpid()) + "-0";
  const auto Samples = Pattern(100);
  for (const bool StaleHiddenName : {false, true}) {
    for (const THiding Hiding : Hidings) {
      SCOPED_TRACE(std::string(HidingName(Hiding)) + (StaleHiddenName ? ", stale hidden name" : ""));
      // Each round starts from a fresh folder holding the old file and, in half of the rounds, the
      // stale name.
      fs::remove_all(Dir);
      fs::create_directories(Dir);
      std::ofstream(Path) << "earlier";
      if (StaleHiddenName) std::ofstream(Dir / Stale) << "left by kill -9";
      const std::vector<std::string> Before = Names();

      TAudioFileWriter Writer(Hiding);
      ASSERT_TRUE(Writer.Open(Path.string(), TAudioFileWriter::TKind::Wav)) << Writer.Error();
      ASSERT_TRUE(Writer.Write(Samples.data(), 100));
      // The old contents stay under the name until Finish.
      EXPECT_EQ(ReadWhole(Path), "earlier");
      ASSERT_TRUE(Writer.Finish()) << Writer.Error();

      // The same names as before: nothing is added, and the stale name, when present, is still
      // there.
      EXPECT_EQ(Names(), Before);
      // No tags were given, so no LIST chunk: 44 bytes of header and 4 bytes per frame.
      EXPECT_EQ(fs::file_size(Path), 44u + 100 * 4);  // a canonical WAV header and the samples
      EXPECT_EQ(ReadWhole(Path).substr(0, 4), "RIFF");
      if (StaleHiddenName) {
        EXPECT_EQ(ReadWhole(Dir / Stale), "left by kill -9");
      }
    }
  }
}

// The file gets the mode open(O_CREAT, 0666) would give it: the umask decides, as for any file
// the user creates.
TEST_F(TAudioFileWriterTest, ModeFollowsTheUmask) {
  const fs::path Path = Dir / "piece.flac";
  const auto Samples = Pattern(100);
  for (const mode_t Mask : {mode_t(022), mode_t(027), mode_t(077), mode_t(0)}) {
    for (const THiding Hiding : Hidings) {
      SCOPED_TRACE(std::string(HidingName(Hiding)) + ", umask " + std::to_string(Mask));
      fs::remove(Path);
      // The umask is set only around Open, where the file is created, and restored before any
      // ASSERT could end the test early.
      const mode_t Previous = umask(Mask);
      TAudioFileWriter Writer(Hiding);
      const bool Opened = Writer.Open(Path.string(), TAudioFileWriter::TKind::Flac);
      umask(Previous);
      ASSERT_TRUE(Opened) << Writer.Error();
      ASSERT_TRUE(Writer.Write(Samples.data(), 100));
      ASSERT_TRUE(Writer.Finish()) << Writer.Error();
      struct stat Status {};
      ASSERT_EQ(stat(Path.c_str(), &Status), 0);
      // For example, umask 027 gives 0640 and umask 0 gives 0666.
      EXPECT_EQ(Status.st_mode & 07777, 0666 & ~Mask);
    }
  }
}

// When the final name cannot be given (here a folder took it meanwhile), the error names the
// reason and nothing of the new file stays behind.
TEST_F(TAudioFileWriterTest, FailingToNameTheFileLeavesNoTrace) {
  const fs::path Path = Dir / "piece.wav";
  const auto Samples = Pattern(100);
  for (const THiding Hiding : Hidings) {
    SCOPED_TRACE(HidingName(Hiding));
    TAudioFileWriter Writer(Hiding);
    ASSERT_TRUE(Writer.Open(Path.string(), TAudioFileWriter::TKind::Wav)) << Writer.Error();
    ASSERT_TRUE(Writer.Write(Samples.data(), 100));
    // A folder takes the final name after writing. Both hidings end in a rename onto it, which
    // fails with EISDIR.
    fs::create_directory(Path);
    EXPECT_FALSE(Writer.Finish());
    EXPECT_EQ(Writer.Error(), "cannot write '" + Path.string() + "': Is a directory");
    // Only the folder that took the name remains; the staged file is gone.
    EXPECT_EQ(Names(), (std::vector<std::string>{"piece.wav"}));
    fs::remove_all(Path);
  }
}

TEST_F(TAudioFileWriterTest, ReportsWhatCannotBeWritten) {
  const struct {
    std::string Path;
    const char* Reason;
  } Cases[] = {{(Dir / "no" / "such" / "x.wav").string(), "No such file or directory"},
               {(Dir / "file" / "x.wav").string(), "Not a directory"},
               {Dir.string() + "/sub.wav", "it is a folder"}};
  // The folder the third case names, and the plain file the second case treats as a folder.
  fs::create_directories(Dir / "sub.wav");
  std::ofstream(Dir / "file") << "not a folder";
  for (const THiding Hiding : Hidings) {
    for (const auto& c : Cases) {
      TAudioFileWriter Writer(Hiding);
      // Open fails at creation: a missing folder and a file in place of a folder give the system's
      // message, and the folder gives the writer's own.
      EXPECT_FALSE(Writer.Open(c.Path, TAudioFileWriter::TKind::Wav));
      EXPECT_EQ(Writer.Error(), "cannot write '" + c.Path + "': " + c.Reason) << HidingName(Hiding);
    }
  }
  // No failed Open left anything beside what the test itself made.
  EXPECT_EQ(Names(), (std::vector<std::string>{"file", "sub.wav"}));
}

TEST(AudioFileKind, ByExtension) {
  const struct {
    const char* Path;
    bool Known;
    TAudioFileWriter::TKind Kind;
  } Cases[] = {{"x.wav", true, TAudioFileWriter::TKind::Wav},    {"x.WAV", true, TAudioFileWriter::TKind::Wav},
               {"x.flac", true, TAudioFileWriter::TKind::Flac},  {"dir.wav/x.Flac", true, TAudioFileWriter::TKind::Flac},
               {"x.mp3", false, {}}, {"wav", false, {}}, {"x.wav.txt", false, {}}};
  // Only the end of the whole path counts, in any case: "dir.wav/x.Flac" is .flac, "wav" has no
  // dot, and "x.wav.txt" ends otherwise.
  for (const auto& c : Cases) {
    // Value-initialized, so Kind is defined even when an unknown name leaves it untouched.
    TAudioFileWriter::TKind Kind{};
    EXPECT_EQ(TAudioFileWriter::KindForPath(c.Path, Kind), c.Known) << c.Path;
    if (c.Known) {
      EXPECT_EQ(Kind, c.Kind) << c.Path;
    }
  }
}

}  // namespace
