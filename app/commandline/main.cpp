// Program entry: the command line decides between the desktop program, windowless playback,
// rendering to a file and drawing the piece's picture. All of them share the one start-up, and
// the sound the one render path.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/commandline/Duration.h"
#include "app/commandline/NoWindowCommand.h"
#include "app/commandline/PictureCommand.h"
#include "app/commandline/RenderCommand.h"
#include "app/desktop/Desktop.h"
#include "app/desktop/PiecePictureImage.h"
#include "app/piece/PieceNames.h"
#include "app/piece/PieceStream.h"
#include "runtime/IntegerText.h"
#include "runtime/StreamFormat.h"

namespace {

constexpr int ExitBadInput = 2;

// --seconds's default, as the help says it: one whole cycle, to the nearest second.
static_assert((PieceCycleFrames + TStreamFormat::SampleRate / 2) / TStreamFormat::SampleRate == 22 * 60 + 45);
const std::string Rate = std::to_string(TStreamFormat::SampleRate);

struct TCommandLine {
  std::string SeedText;
  std::string RenderPath;
  std::string StopAfterText;
  std::string PicturePath;
  double Seconds = 0;
  int Threads = 1;
  bool NoWindow = false;
};

// Shows each option with just its value's name: the parser's own listing adds the option's
// relations ("Needs: --render") and the default of --threads, which is this machine's processor
// count and would be wrong in the manual page that is made from this text.
class TPlainOptionFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* Option) const override {
    return Option->get_type_size() == 0 ? std::string() : " " + Option->get_type_name();
  }
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App App(std::string(ProgramName) +
                   ": composes a piece of music from a whole number and plays it.\n"
                   "Without options it asks for the number in a dialog.",
               "veltikan");
  App.formatter(std::make_shared<TPlainOptionFormatter>());
  App.set_version_flag("--version", "veltikan " VELTIKAN_VERSION);
  TCommandLine Options;
  CLI::Option* SeedOption = App.add_option(
      "--seed", Options.SeedText,
      "The number that decides the piece, instead of the dialog: a 32-bit integer, "
      "decimal or hexadecimal ($1F, 0x1F)")
      ->type_name("N");
  CLI::Option* NoWindowOption =
      App.add_flag("--no-window", Options.NoWindow, "Play without a window until Ctrl-C, SIGTERM or --stop-after");
  CLI::Option* StopAfterOption = App.add_option(
      "--stop-after", Options.StopAfterText,
      "Stop after DURATION of sound: 90s, 30m, 1h30m (a bare number is seconds; at most 24h). "
      "The last 30 s fade out, and a pause holds the count; then the window pauses, or "
      "--no-window ends as after Ctrl-C");
  StopAfterOption->type_name("DURATION");
  CLI::Option* RenderOption = App.add_option(
      "--render", Options.RenderPath,
      "Write the piece to FILE instead of playing it: .wav or .flac (16-bit), or - for raw "
      "signed 16-bit little-endian stereo at " + Rate + " frames/s on standard output");
  RenderOption->type_name("FILE");
  CLI::Option* SecondsOption =
      App.add_option("--seconds", Options.Seconds, "How much to render (default: one whole cycle, 22 min 45 s)")
          ->type_name("S")
          ->needs(RenderOption);
  Options.Threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  App.add_option("--threads", Options.Threads,
                 "Threads that share the synthesis of a render (default: the machine's processors); "
                 "the output does not depend on it")
      ->type_name("N")
      ->needs(RenderOption)
      ->check(CLI::Range(1, 128).description(""));
  const std::string PictureSide = std::to_string(PictureSize);
  CLI::Option* PictureOption = App.add_option(
      "--picture", Options.PicturePath,
      "Draw the piece's picture into FILE (.png) instead of playing it: " + PictureSide + "x" + PictureSide +
          " pixels, the cycle as a ring clockwise from the top, its three levels as bands from the inside out");
  PictureOption->type_name("FILE");
  NoWindowOption->excludes(RenderOption);
  StopAfterOption->excludes(RenderOption);
  PictureOption->excludes(RenderOption);
  PictureOption->excludes(NoWindowOption);
  PictureOption->excludes(StopAfterOption);
  App.footer("Exit status: 0 done, 1 failure (sound device, file, display), 2 bad input.");

  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int Status = App.exit(e);
    return Status == 0 ? 0 : ExitBadInput;
  }

  std::optional<std::int32_t> Seed;
  if (*SeedOption) {
    try {
      Seed = StrToInt(Options.SeedText);
    } catch (const EConvertError& e) {
      std::fprintf(stderr, "veltikan: %s\n", e.what());
      return ExitBadInput;
    }
  }

  if (*PictureOption) {
    if (!Seed) {
      std::fprintf(stderr, "veltikan: --picture needs --seed N\n");
      return ExitBadInput;
    }
    return RunPicture(*Seed, Options.PicturePath);
  }

  std::optional<std::int64_t> StopAfterFrames;
  if (*StopAfterOption) {
    const TDuration StopAfter = ParseDuration(Options.StopAfterText);
    if (!StopAfter.Error.empty()) {
      std::fprintf(stderr, "veltikan: --stop-after %s\n", StopAfter.Error.c_str());
      return ExitBadInput;
    }
    StopAfterFrames = StopAfter.Seconds * TStreamFormat::SampleRate;
  }

  if (*RenderOption) {
    if (!Seed) {
      std::fprintf(stderr, "veltikan: --render needs --seed N\n");
      return ExitBadInput;
    }
    TRenderRequest Request;
    Request.Seed = *Seed;
    Request.Path = Options.RenderPath;
    Request.Threads = Options.Threads;
    Request.DrawFrontCover = FrontCoverOf(*Seed);
    // Checked here rather than by the parser, whose own message for this prints the largest
    // double in full. The comparisons are written so that a NaN fails them.
    const double FramesAsked = Options.Seconds * TStreamFormat::SampleRate;
    if (*SecondsOption && !(FramesAsked >= 0.5 && Options.Seconds <= 1e6)) {
      std::fprintf(stderr, "veltikan: --seconds must lie between 1/%s and 1000000\n", Rate.c_str());
      return ExitBadInput;
    }
    Request.Frames = *SecondsOption ? std::llround(FramesAsked) : PieceCycleFrames;
    return RunRender(Request);
  }

  if (Options.NoWindow) {
    if (!Seed) {
      std::fprintf(stderr, "veltikan: --no-window needs --seed N\n");
      return ExitBadInput;
    }
    return RunWithoutWindow(*Seed, StopAfterFrames);
  }

  return RunDesktop(argc, argv, Seed ? std::optional<std::string>(Options.SeedText) : std::nullopt, StopAfterFrames);
}
