/*
 * Writes 16-bit stereo PCM at 44100 frames/s through libsndfile into a hidden temporary file
 * beside the target, and gives it the target's name only once Finish has closed it cleanly. Open
 * must come first, then any number of Write calls, then Finish. Every failure goes through Fail,
 * which records the message and calls Abandon, and the destructor abandons too. Abandon closes the
 * handle and deletes the temporary file. File_ and TempPath_ are the shared state: a non-empty
 * TempPath_ means a temporary file exists that is still ours to remove.
 */
#include "app/AudioFileWriter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {
// Text is taken by value so that its copy can be lowercased, while Suffix is compared as given, so
// suffixes must be passed in lowercase: "Song.WAV" becomes "song.wav" and matches ".wav".
bool EndsWith(std::string Text, const std::string& Suffix) {
  std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return std::tolower(c); });
  return Text.size() >= Suffix.size() && Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}
}  // namespace

bool TAudioFileWriter::KindForPath(const std::string& Path, TKind& Kind) {
  if (EndsWith(Path, ".wav")) Kind = TKind::Wav;
  else if (EndsWith(Path, ".flac")) Kind = TKind::Flac;
  else return false;
  return true;
}

TAudioFileWriter::~TAudioFileWriter() { Abandon(); }

bool TAudioFileWriter::Fail(const std::string& What) {
  Error_ = std::string("cannot write '").append(Path_).append("': ").append(What);
  Abandon();
  return false;
}

bool TAudioFileWriter::Open(const std::string& Path, TKind Kind) {
  Path_ = Path;
  const std::filesystem::path Final(Path);
  // A folder at the final name could never be replaced by the rename, so it is refused before
  // anything is created.
  if (std::filesystem::is_directory(Final)) return Fail("it is a folder");
  // O_EXCL on a name of our own: never clobbers anything, and the mode follows the umask.
  int Fd = -1;
  // Names look like ".a.wav.part1234-0" and sit in the target's own folder, so the later rename
  // stays on one file system. Up to 100 names are tried; only EEXIST moves on to the next, and any
  // other error stops at once.
  for (int Attempt = 0; Fd < 0 && Attempt < 100; ++Attempt) {
    std::string Name = ".";
    Name.append(Final.filename().string()).append(".part").append(std::to_string(getpid()));
    Name.append("-").append(std::to_string(Attempt));
    TempPath_ = (Final.parent_path() / Name).string();
    Fd = ::open(TempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd < 0 && errno != EEXIST) break;
  }
  // The reason is copied before Fail runs, because Abandon's remove may change errno. TempPath_ is
  // cleared so that Abandon never deletes a file this call did not create, such as the last name
  // that was found taken.
  if (Fd < 0) {
    const std::string Reason = std::strerror(errno);
    TempPath_.clear();
    return Fail(Reason);
  }

  SF_INFO Info{};
  Info.samplerate = 44100;
  Info.channels = 2;
  Info.format = (Kind == TKind::Wav ? SF_FORMAT_WAV : SF_FORMAT_FLAC) | SF_FORMAT_PCM_16;
  // With SF_TRUE, libsndfile closes Fd itself in sf_close.
  File_ = sf_open_fd(Fd, SFM_WRITE, &Info, SF_TRUE);
  if (File_ == nullptr) {
    ::close(Fd);
    return Fail(sf_strerror(nullptr));
  }
  return true;
}

bool TAudioFileWriter::Write(const std::int16_t* Frames, std::int64_t FrameCount) {
  if (sf_writef_short(File_, Frames, FrameCount) != FrameCount) return Fail(sf_strerror(File_));
  return true;
}

bool TAudioFileWriter::Finish() {
  // File_ is cleared at once, so Abandon, when reached through Fail, does not close it a second
  // time.
  const int Closed = sf_close(File_);
  File_ = nullptr;
  if (Closed != 0) return Fail(sf_error_number(Closed));
  // On success the rename replaces any file already at Path_ in one step. On failure, Fail deletes
  // the finished temporary file.
  if (std::rename(TempPath_.c_str(), Path_.c_str()) != 0) return Fail(std::strerror(errno));
  TempPath_.clear();
  return true;
}

void TAudioFileWriter::Abandon() {
  if (File_ != nullptr) {
    sf_close(File_);
    File_ = nullptr;
  }
  if (!TempPath_.empty()) {
    std::remove(TempPath_.c_str());
    TempPath_.clear();
  }
}
