// Writes 16-bit stereo at 44100 frames/s to a .wav or .flac file without ever leaving a partial
// file under the final name: samples go to a hidden temporary file in the same folder, which is
// renamed over the final name only when everything is written.
#pragma once

#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE;

class TAudioFileWriter {
 public:
  enum class TKind { Wav, Flac };

  // The kind for a file name by its extension (case-insensitive); false when it is neither.
  static bool KindForPath(const std::string& Path, TKind& Kind);

  TAudioFileWriter() = default;
  TAudioFileWriter(const TAudioFileWriter&) = delete;
  TAudioFileWriter& operator=(const TAudioFileWriter&) = delete;
  ~TAudioFileWriter();  // abandons an unfinished file

  // Creates the temporary file; false with Error() set when that is impossible.
  bool Open(const std::string& Path, TKind Kind);
  bool Write(const std::int16_t* Frames, std::int64_t FrameCount);
  // Closes the file and moves it to its final name.
  bool Finish();
  // Closes and deletes the temporary file; the final name is left as it was.
  void Abandon();

  const std::string& Error() const { return Error_; }

 private:
  bool Fail(const std::string& What);

  std::string Path_;
  std::string TempPath_;
  SNDFILE* File_ = nullptr;
  std::string Error_;
};
