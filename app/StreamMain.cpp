// veltikan_stream SEED FRAMES: writes the first FRAMES frames of the piece for SEED to standard
// output as raw signed 16-bit little-endian stereo at 44100 frames/s, the same bytes as
// `veltikan --seed SEED --render -`. It needs only the core (no sound device, window, file
// library or option parser), so it is what runs on the machines the core is cross-built for.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/StartUp.h"
#include "runtime/IntegerText.h"

namespace {

constexpr int BufferFrames = 1024;  // what the sound service asks for each time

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
  std::vector<std::int16_t> Buffer(2 * BufferFrames);
  for (long long Done = 0; Done < Frames; Done += BufferFrames) {
    Piece.Synth->Render(Buffer.data(), BufferFrames);
    const long long Take = std::min<long long>(BufferFrames, Frames - Done);
    if (std::fwrite(Buffer.data(), 4, std::size_t(Take), stdout) != std::size_t(Take)) {
      std::fprintf(stderr, "veltikan_stream: cannot write to standard output\n");
      return 1;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
