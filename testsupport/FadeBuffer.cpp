// fade_buffer out|in: reads one buffer of 16-bit stereo frames on standard input and writes it
// faded out or in as the window's player fades a buffer (Fades.h). For the shell tests, which
// build the stream they expect from the piece as rendered.
#include <cstdio>
#include <cstring>
#include <vector>

#include "testsupport/Fades.h"

int main(int argc, char** argv) {
  const bool Out = argc == 2 && std::strcmp(argv[1], "out") == 0;
  if (argc != 2 || (!Out && std::strcmp(argv[1], "in") != 0)) {
    std::fprintf(stderr, "usage: fade_buffer out|in <BUFFER >FADED\n");
    return 2;
  }
  std::vector<std::int16_t> Samples;
  std::int16_t Sample;
  while (std::fread(&Sample, sizeof Sample, 1, stdin) == 1) Samples.push_back(Sample);
  Samples = WithGain(std::move(Samples), Out ? TGain::Out : TGain::In);
  std::fwrite(Samples.data(), sizeof(std::int16_t), Samples.size(), stdout);
  return 0;
}
