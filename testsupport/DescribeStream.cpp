// describe_stream CAPTURED REFERENCE: prints how the captured bytes relate to the reference, one
// stretch a line (see StreamRuns.h). For the shell tests of the program.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "testsupport/StreamRuns.h"

namespace {

bool ReadFile(const char* Path, std::string& Bytes) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string Captured, Reference;
  if (argc != 3 || !ReadFile(argv[1], Captured) || !ReadFile(argv[2], Reference)) {
    std::fprintf(stderr, "usage: describe_stream CAPTURED REFERENCE (both readable files)\n");
    return 2;
  }
  for (const TStreamRun& Run : DescribeStream(Captured, Reference)) std::printf("%s\n", FormatRun(Run).c_str());
  return 0;
}
