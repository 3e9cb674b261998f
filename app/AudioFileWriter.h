// Writes 16-bit stereo at 44100 frames/s to a .wav or .flac file that appears under its name only
// when everything is written, and leaves nothing behind otherwise (see TStagedFile).
#pragma once

#include <cstdint>
#include <string>

#include "app/StagedFile.h"

typedef struct sf_private_tag SNDFILE;

class TAudioFileWriter {
 public:
  enum class TKind { Wav, Flac };

  // The kind for a file name by its extension (case-insensitive); false when it is neither.
  static bool KindForPath(const std::string& Path, TKind& Kind);

  explicit TAudioFileWriter(TStagedFile::THiding Hiding = TStagedFile::THiding::Unnamed) : Staged_(Hiding) {}
  TAudioFileWriter(const TAudioFileWriter&) = delete;
  TAudioFileWriter& operator=(const TAudioFileWriter&) = delete;
  ~TAudioFileWriter();  // abandons an unfinished file

  // Creates the file out of sight; false with Error() set when that is impossible.
  bool Open(const std::string& Path, TKind Kind);
  bool Write(const std::int16_t* Frames, std::int64_t FrameCount);
  // Completes the file and gives it its final name, replacing what had it.
  bool Finish();
  // Forgets the unfinished file; the final name is left as it was.
  void Abandon();

  const std::string& Error() const { return Error_; }
  // The same without the file's name: the system's or the encoder's words ("Permission denied").
  const std::string& Reason() const { return Reason_; }

 private:
  bool Fail(const std::string& What);

  std::string Path_;
  TStagedFile Staged_;
  SNDFILE* File_ = nullptr;
  std::string Error_, Reason_;
};
