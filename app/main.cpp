// Program entry: the command line decides between the desktop program, windowless playback and
// rendering to a file. All of them share the one start-up and the one render path.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/Desktop.h"
#include "app/NoWindowCommand.h"
#include "app/RenderCommand.h"
#include "runtime/IntegerText.h"

namespace {

constexpr int ExitBadInput = 2;

struct TCommandLine {
  std::string SeedText;
  std::string RenderPath;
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
  CLI::App App("Вельтикан: composes a piece of music from a whole number and plays it.\n"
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
      App.add_flag("--no-window", Options.NoWindow, "Play without a window until Ctrl-C or SIGTERM");
  CLI::Option* RenderOption = App.add_option(
      "--render", Options.RenderPath,
      "Write the piece to FILE instead of playing it: .wav or .flac (16-bit), or - for raw "
      "signed 16-bit little-endian stereo at 44100 frames/s on standard output");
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
  NoWindowOption->excludes(RenderOption);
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

  if (*RenderOption) {
    if (!Seed) {
      std::fprintf(stderr, "veltikan: --render needs --seed N\n");
      return ExitBadInput;
    }
    TRenderRequest Request;
    Request.Seed = *Seed;
    Request.Path = Options.RenderPath;
    Request.Threads = Options.Threads;
    // Checked here rather than by the parser, whose own message for this prints the largest
    // double in full. The comparisons are written so that a NaN fails them.
    if (*SecondsOption && !(Options.Seconds * 44100.0 >= 0.5 && Options.Seconds <= 1e6)) {
      std::fprintf(stderr, "veltikan: --seconds must lie between 1/44100 and 1000000\n");
      return ExitBadInput;
    }
    Request.Frames = *SecondsOption ? std::llround(Options.Seconds * 44100.0) : PieceCycleFrames;
    return RunRender(Request);
  }

  if (Options.NoWindow) {
    if (!Seed) {
      std::fprintf(stderr, "veltikan: --no-window needs --seed N\n");
      return ExitBadInput;
    }
    return RunWithoutWindow(*Seed);
  }

  return RunDesktop(argc, argv, Seed ? std::optional<std::string>(Options.SeedText) : std::nullopt);
}
