/*
 * Writes a piece's picture as a PNG file through a staged file that takes its name only when
 * complete. RunPicture refuses names without the .png extension, then installs stop-signal
 * handlers that only record the signal. WritePicturePng asks the ShouldStop it is given at two
 * points, so a signal stops it without leaving a file. The outcome is turned into the exit status.
 */
#include "app/commandline/PictureCommand.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/commandline/StopSignals.h"
#include "app/desktop/PiecePictureImage.h"
#include "app/files/StagedFile.h"

namespace {

// Zero until a stop signal arrives; read by ShouldStop and added to 128 for the exit status.
volatile std::sig_atomic_t InterruptSignal = 0;

void OnInterrupt(int Signal) { InterruptSignal = Signal; }

TPictureOutcome Failure(const std::string& Path, const std::string& Reason) {
  return {TPictureEnding::Failed, "cannot write '" + Path + "': " + Reason};
}

}  // namespace

// The extension is compared in lower case, so "a.PNG" passes; a name that is only ".png" has an
// empty extension and fails.
bool IsPngPath(const std::string& Path) {
  std::string Extension = std::filesystem::path(Path).extension().string();
  std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return Extension == ".png";
}

TPictureOutcome WritePicturePng(const TPicture& Picture, const std::string& Path,
                                const std::function<bool()>& ShouldStop) {
  auto Stopped = [&] { return ShouldStop && ShouldStop(); };
  if (Picture.Size == 0) return Failure(Path, "there is no picture");
  // Checked before encoding, so a folder's name fails without encoding the picture first.
  if (std::filesystem::is_directory(Path)) return Failure(Path, "it is a folder");
  const QByteArray Bytes = PicturePng(Picture);
  if (Bytes.isEmpty()) return Failure(Path, "the picture cannot be encoded as PNG");
  if (Stopped()) return {TPictureEnding::Stopped, {}};

  TStagedFile File;  // discarded, leaving nothing, unless published
  if (const int Error = File.Create(Path); Error != 0) return Failure(Path, std::strerror(Error));
  if (const int Error = File.WriteAll(Bytes.constData(), std::size_t(Bytes.size())); Error != 0) return Failure(Path, std::strerror(Error));
  // Returning here destroys File unpublished, so the bytes written go and the name keeps what it
  // had.
  if (Stopped()) return {TPictureEnding::Stopped, {}};
  if (const int Error = File.Publish(); Error != 0) return Failure(Path, std::strerror(Error));
  return {TPictureEnding::Written, {}};
}

int RunPicture(std::int32_t Seed, const std::string& Path) {
  if (!IsPngPath(Path)) {
    std::fprintf(stderr, "veltikan: '%s' does not end in .png: the picture is written as PNG\n", Path.c_str());
    return 2;
  }
  CatchStopSignals(OnInterrupt);
  const TPictureOutcome Outcome =
      WritePicturePng(DrawPictureOfSeed(Seed, PictureSize), Path, [] { return InterruptSignal != 0; });
  switch (Outcome.Ending) {
    case TPictureEnding::Written:
      return 0;
    case TPictureEnding::Failed:
      std::fprintf(stderr, "veltikan: %s\n", Outcome.Error.c_str());
      return 1;
    case TPictureEnding::Stopped:
      break;
  }
  // As after an interrupted render: the message may have nowhere to go after SIGHUP.
  std::signal(SIGPIPE, SIG_IGN);
  std::fprintf(stderr, "veltikan: interrupted; '%s' was not written\n", Path.c_str());
  // For example, SIGINT (2) gives 130.
  return 128 + InterruptSignal;
}
