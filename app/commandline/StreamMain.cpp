// veltikan_stream SEED FRAMES: writes the first FRAMES frames of the piece for SEED to standard
// output as raw signed 16-bit little-endian stereo at 44100 frames/s, the same bytes as
// `veltikan --seed SEED --render -`. It needs only the core (no sound device, window, file
// library or option parser), so it is what runs on the machines the core is cross-built for.
#include <cstdio>
#include <cstdlib>

#include "app/piece/PieceStream.h"
#include "app/piece/StartUp.h"
#include "runtime/IntegerText.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: veltikan_stream SEED FRAMES > stream.raw\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const auto Seed = TryStrToInt(argv[1]);
  if (!Seed) {
    std::fprintf(stderr, "veltikan_stream: %s\n", IntegerErrorMessage(argv[1]).c_str());
    return 2;
  }
  char* End = nullptr;
  const long long Frames = std::strtoll(argv[2], &End, 10);
  if (*argv[2] == '\0' || *End != '\0' || Frames < 0) return Usage();

  TPiece Piece;
  StartUpWithoutWindow(Piece, *Seed);
  const TStreamEnd Ended = RenderPieceStream(
      Piece, Frames, [] { return false; },
      [](const std::int16_t* Samples, std::int64_t Part, std::int64_t) {
        return std::fwrite(Samples, TStreamFormat::FrameBytes, std::size_t(Part), stdout) == std::size_t(Part);
      });
  if (Ended != TStreamEnd::Complete) {
    std::fprintf(stderr, "veltikan_stream: cannot write to standard output\n");
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
