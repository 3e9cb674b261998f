// Writes the program's stream (runtime/StreamFormat.h) to a .wav or .flac file that appears under its name only
// when everything is written, and leaves nothing behind otherwise (see TStagedFile).
#pragma once

#include <cstdint>
#include <string>

#include "app/files/StagedFile.h"
#include "app/piece/PieceTags.h"

typedef struct sf_private_tag SNDFILE;

class TAudioFileWriter {
 public:
  enum class TKind { Wav, Flac };

  // The kind for a file name by its extension (case-insensitive); false when it is neither.
  static bool KindForPath(const std::string& Path, TKind& Kind);

  explicit TAudioFileWriter(TStagedFile::THiding Hiding = TStagedFile::THiding::Unnamed)
      : Hiding_(Hiding), Staged_(Hiding) {}
  TAudioFileWriter(const TAudioFileWriter&) = delete;
  TAudioFileWriter& operator=(const TAudioFileWriter&) = delete;
  ~TAudioFileWriter();  // abandons an unfinished file

  // Creates the file out of sight, with Tags in the format's own tags (a LIST/INFO chunk before
  // the samples in .wav, Vorbis comments and the front cover in .flac; an empty one is left out);
  // false with Error() set when that is impossible.
  bool Open(const std::string& Path, TKind Kind, const TPieceTags& Tags = {});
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
  TStagedFile::THiding Hiding_;
  TStagedFile Staged_;
  std::string FrontCoverPng_;  // added when the stream is complete
  SNDFILE* File_ = nullptr;
  std::string Error_, Reason_;
};
