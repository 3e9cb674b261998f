/*
 * Streams 16-bit stereo frames through libsndfile into a file staged by TStagedFile, and names
 * that file only in Finish. Open starts the encoder on the staged descriptor, Write passes frames
 * on, and Finish closes the encoder, adds a .flac cover through a second staged file, and
 * publishes one of them. Every failure goes through Fail, which records both messages and abandons
 * everything.
 */
#include "app/files/AudioFileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/files/FlacFrontCover.h"
#include "runtime/StreamFormat.h"

namespace {
bool EndsWith(std::string Text, const std::string& Suffix) {
  // Lowers a copy, so Suffix must be given in lower case: "x.WAV" matches ".wav". The cast to
  // unsigned char keeps tolower defined for bytes above 127.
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
  Reason_ = What;
  Error_ = std::string("cannot write '").append(Path_).append("': ").append(What);
  Abandon();
  return false;
}

bool TAudioFileWriter::Open(const std::string& Path, TKind Kind, const TPieceTags& Tags) {
  Path_ = Path;
  // Checked first because an unnamed file is created in Path's parent folder, which would succeed
  // here and fail only at Finish.
  if (std::filesystem::is_directory(Path)) return Fail("it is a folder");
  if (const int Error = Staged_.Create(Path); Error != 0) return Fail(std::strerror(Error));

  SF_INFO Info{};
  Info.samplerate = TStreamFormat::SampleRate;
  Info.channels = TStreamFormat::Channels;
  static_assert(TStreamFormat::BitsPerSample == 16);
  Info.format = (Kind == TKind::Wav ? SF_FORMAT_WAV : SF_FORMAT_FLAC) | SF_FORMAT_PCM_16;
  // The descriptor stays open after sf_close: the staged file still has to be named through it.
  File_ = sf_open_fd(Staged_.Descriptor(), SFM_WRITE, &Info, SF_FALSE);
  // With a null handle, sf_strerror reports why the last open failed.
  if (File_ == nullptr) return Fail(sf_strerror(nullptr));
  // Before the first frame: a .flac file's comments are written with its header.
  for (const auto& [Field, Text] : {std::pair{SF_STR_TITLE, &Tags.Title}, std::pair{SF_STR_ARTIST, &Tags.Artist},
                                   std::pair{SF_STR_COMMENT, &Tags.Comment}}) {
    if (!Text->empty() && sf_set_string(File_, Field, Text->c_str()) != 0) return Fail(sf_strerror(File_));
  }
  // A .wav file ignores the cover, so its bytes are the same with or without one.
  FrontCoverPng_ = Kind == TKind::Flac ? Tags.FrontCoverPng : std::string();
  return true;
}

bool TAudioFileWriter::Write(const std::int16_t* Frames, std::int64_t FrameCount) {
  if (sf_writef_short(File_, Frames, FrameCount) != FrameCount) return Fail(sf_strerror(File_));
  return true;
}

bool TAudioFileWriter::Finish() {
  const int Closed = sf_close(File_);
  // Cleared before any Fail, so Abandon does not close the encoder a second time.
  File_ = nullptr;
  if (Closed != 0) return Fail(sf_error_number(Closed));
  if (!FrontCoverPng_.empty()) {
    // The file as libsndfile wrote it, copied with the cover into a second file out of sight,
    // which then takes the name instead.
    TStagedFile WithCover(Hiding_);
    if (const int Error = WithCover.Create(Path_); Error != 0) return Fail(std::strerror(Error));
    const std::string Why = CopyFlacWithFrontCover(Staged_.Descriptor(), WithCover.Descriptor(), FrontCoverPng_);
    if (!Why.empty()) return Fail(Why);
    // The first staged file is not needed any more. If Publish then fails, Fail's Abandon finds
    // nothing left there, and WithCover discards itself when it goes out of scope.
    Staged_.Discard();
    if (const int Error = WithCover.Publish(); Error != 0) return Fail(std::strerror(Error));
    return true;
  }
  if (const int Error = Staged_.Publish(); Error != 0) return Fail(std::strerror(Error));
  return true;
}

void TAudioFileWriter::Abandon() {
  if (File_ != nullptr) {
    sf_close(File_);
    File_ = nullptr;
  }
  Staged_.Discard();
}
