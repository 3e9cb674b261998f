// fade_buffer out|in: reads one buffer of 16-bit stereo frames on standard input and writes it
// faded out or in as the window's player fades a buffer (Fades.h).
// fade_buffer sleep FRAMES: reads the stream from the frame where a sleep timer of FRAMES frames
// was set, and writes what the timer lets be heard of it: up to its end, with its fade (Fades.h).
// For the shell tests, which build the stream they expect from the piece as rendered.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "testsupport/Fades.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: fade_buffer out|in <BUFFER >FADED\n       fade_buffer sleep FRAMES <STREAM >HEARD\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool Out = argc == 2 && std::strcmp(argv[1], "out") == 0;
  const bool In = argc == 2 && std::strcmp(argv[1], "in") == 0;
  const bool Sleep = argc == 3 && std::strcmp(argv[1], "sleep") == 0;
  if (!Out && !In && !Sleep) return Usage();
  std::int64_t Frames = 0;
  if (Sleep) {
    char* Rest = nullptr;
    Frames = std::strtoll(argv[2], &Rest, 10);
    if (*Rest != '\0' || Frames <= 0) return Usage();
  }
  std::vector<std::int16_t> Samples;
  std::int16_t Sample;
  while (std::fread(&Sample, sizeof Sample, 1, stdin) == 1) Samples.push_back(Sample);
  if (Sleep) {
    const std::size_t End = std::size_t((Frames + 1023) / 1024 * 1024) * 2;
    if (Samples.size() < End) {
      std::fprintf(stderr, "fade_buffer: the stream is shorter than the timer\n");
      return 1;
    }
    Samples.resize(End);
    Samples = WithSleepFade(std::move(Samples), Frames, 0);
  } else {
    Samples = WithGain(std::move(Samples), Out ? TGain::Out : TGain::In);
  }
  std::fwrite(Samples.data(), sizeof(std::int16_t), Samples.size(), stdout);
  return 0;
}
