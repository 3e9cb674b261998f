// --picture's files: the PNG the program writes reads back (with Qt) as exactly the pixels the
// picture library draws, and a file appears whole or not at all.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/commandline/PictureCommand.h"

namespace {

namespace fs = std::filesystem;

// Each instance gets a fresh folder under the system's temporary directory, removed with
// everything in it when the instance goes. Errors while removing are ignored, so cleanup never
// fails a test.
class TFolder {
 public:
  TFolder() {
    // mkdtemp replaces the trailing XXXXXX inside the buffer itself, so the template has to be a
    // writable string.
    std::string Template = (fs::temp_directory_path() / "veltikan-picture-XXXXXX").string();
    Path = mkdtemp(Template.data());
  }
  ~TFolder() {
    std::error_code Ignored;
    fs::remove_all(Path, Ignored);
  }
  // Every entry's name and contents, hidden ones too.
  std::vector<std::pair<std::string, std::string>> Listing() const {
    std::vector<std::pair<std::string, std::string>> Entries;
    for (const auto& Entry : fs::directory_iterator(Path)) {
      // A folder shows as its name with a trailing slash and no contents, so a leftover directory
      // still makes two listings differ.
      if (Entry.is_directory()) {
        Entries.emplace_back(Entry.path().filename().string() + "/", "");
        continue;
      }
      std::ifstream In(Entry.path(), std::ios::binary);
      Entries.emplace_back(Entry.path().filename().string(),
                           std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()));
    }
    // directory_iterator gives no fixed order; sorting lets two listings be compared with ==.
    std::sort(Entries.begin(), Entries.end());
    return Entries;
  }

  fs::path Path;
};

// The file's pixels, decoded by Qt, as red, green, blue, alpha bytes row by row.
std::vector<std::uint8_t> DecodedPixels(const fs::path& File, int& Size) {
  // Converting to RGBA8888 gives every pixel four bytes including alpha, so the decoded bytes line
  // up one for one with the drawn RGBA buffer.
  const QImage Image = QImage(QString::fromStdString(File.string())).convertToFormat(QImage::Format_RGBA8888);
  // -1 marks a picture that is not square. An image Qt could not load has width and height 0 and
  // so gives 0. Either value fails the size check.
  Size = Image.width() == Image.height() ? Image.width() : -1;
  std::vector<std::uint8_t> Pixels;
  for (int y = 0; y < Image.height(); ++y) {
    const std::uint8_t* Row = Image.constScanLine(y);
    // Only 4 × width bytes are taken from each scan line, so the result is exactly the pixels row
    // after row.
    Pixels.insert(Pixels.end(), Row, Row + 4 * Image.width());
  }
  return Pixels;
}

TEST(PictureCommand, TheProgramsPngHoldsExactlyTheDrawnPixels) {
  TFolder Folder;
  // Seed -1 checks a negative number end to end. Its file name "piece -1.png" contains a space,
  // hence the single quotes around the path in the shell command.
  for (const std::int32_t Seed : {42, -1}) {
    const fs::path File = Folder.Path / ("piece " + std::to_string(Seed) + ".png");
    const std::string Command =
        std::string(VELTIKAN_PROGRAM) + " --seed " + std::to_string(Seed) + " --picture '" + File.string() + "'";
    // std::system returns 0 here only when the program exits with status 0.
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    int Size = 0;
    const std::vector<std::uint8_t> Pixels = DecodedPixels(File, Size);
    ASSERT_EQ(Size, PictureSize) << "seed " << Seed;
    EXPECT_TRUE(Pixels == DrawPictureOfSeed(Seed, PictureSize).Rgba) << "seed " << Seed;
  }
}

// A stop before the file is made or before it takes its name leaves the folder as it was; else
// the new picture replaces the file that had the name, and nothing else is left.
TEST(PictureCommand, TheFileAppearsWholeOrNotAtAll) {
  const TPicture Picture = DrawPictureOfSeed(5, ListPictureSize);
  // The callback counts each ask, and returning true on ask 1 or 2 stops the write there. 0 never
  // equals a count, so that round runs to the end and must have asked exactly twice.
  for (const int StopAtAsk : {1, 2, 0}) {
    TFolder Folder;
    // An existing file with other bytes: a stop must leave it as it was, and a finished write must
    // replace it.
    std::ofstream(Folder.Path / "piece.png") << "keep me";
    const auto Before = Folder.Listing();
    int Asked = 0;
    const TPictureOutcome Outcome =
        WritePicturePng(Picture, (Folder.Path / "piece.png").string(), [&] { return ++Asked == StopAtAsk; });
    if (StopAtAsk != 0) {
      EXPECT_EQ(Outcome.Ending, TPictureEnding::Stopped) << "stopped at ask " << StopAtAsk;
      EXPECT_EQ(Folder.Listing(), Before) << "stopped at ask " << StopAtAsk;
      continue;
    }
    ASSERT_EQ(Outcome.Ending, TPictureEnding::Written) << Outcome.Error;
    EXPECT_EQ(Asked, 2);
    // Exactly one entry must remain: the new picture under the old name, with no temporary file
    // left beside it.
    ASSERT_EQ(Folder.Listing().size(), 1u);
    int Size = 0;
    EXPECT_TRUE(DecodedPixels(Folder.Path / "piece.png", Size) == Picture.Rgba);
  }
}

// A missing parent folder gives the system's error text, while a folder in the file's place and an
// empty TPicture give the program's own. Each message reads "cannot write '<path>': <reason>", and
// the folder listing must not change.
TEST(PictureCommand, FailuresNameTheFileAndTheReasonAndLeaveNothing) {
  TFolder Folder;
  // The folder is made before Before is taken, so "folder.png/" is part of the listing being
  // compared.
  fs::create_directory(Folder.Path / "folder.png");
  const TPicture Picture = DrawPictureOfSeed(5, ListPictureSize);
  struct TCase {
    std::string Path;
    TPicture Picture;
    std::string Reason;
  };
  const TCase Cases[] = {
      {(Folder.Path / "missing" / "piece.png").string(), Picture, "No such file or directory"},
      {(Folder.Path / "folder.png").string(), Picture, "it is a folder"},
      {(Folder.Path / "piece.png").string(), TPicture{}, "there is no picture"},
  };
  const auto Before = Folder.Listing();
  for (const TCase& Case : Cases) {
    const TPictureOutcome Outcome = WritePicturePng(Case.Picture, Case.Path);
    EXPECT_EQ(Outcome.Ending, TPictureEnding::Failed) << Case.Path;
    EXPECT_EQ(Outcome.Error, "cannot write '" + Case.Path + "': " + Case.Reason);
    EXPECT_EQ(Folder.Listing(), Before) << Case.Path;
  }
}

TEST(PictureCommand, OnlyNamesEndingInPngArePictures) {
  // The .png ending is matched without regard to case, whatever comes before it in the path. A
  // bare "png", a trailing slash, "-" and the empty name are not pictures.
  for (const char* Name : {"a.png", "a.PNG", "dir.d/b.Png", "/tmp/a b.png"}) EXPECT_TRUE(IsPngPath(Name)) << Name;
  for (const char* Name : {"a.jpg", "a.png.txt", "png", "a.pn", "a.png/", "-", ""}) {
    EXPECT_FALSE(IsPngPath(Name)) << Name;
  }
}

}  // namespace
