// find_fade out STREAM PIECE STREAM_FRAME PIECE_FRAME: from frame STREAM_FRAME on, the captured
// STREAM is the PIECE (as rendered) from its frame PIECE_FRAME on, until the piece's next 1024
// frames come faded out as the window's player fades them (Fades.h); prints the stream frame where
// that fade starts.
// find_fade in STREAM PIECE STREAM_FRAME PIECE_FRAME: from frame STREAM_FRAME on, the stream is
// silent until the piece's frames PIECE_FRAME..PIECE_FRAME+1023 come faded in; prints the stream
// frame where that fade starts.
// Exits 1, saying why, when no frame fits, or more than one does.
//
// For the shell tests of the players: a command is heard from the first frame the device had not
// played, so a fade may start at any frame of the stream, and the tests must find it before they
// compare the stream byte for byte with what they build from the piece.
//
// Where to look: a fade-out's first frame is the piece at full level and its later frames are
// lower (a sample keeps its value only when it is 0), so the first frame where the stream leaves
// the piece lies within the fade: the fade starts at most 1023 frames before it. A fade-in's first
// frames are at 1/1024 and often silent, but its last is at full level: the first sound after the
// silence lies within the fade, which starts at most 1023 frames before it. Each of those up to
// 1024 starts is tried against the whole fade, and exactly one must fit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "testsupport/Fades.h"

namespace {

constexpr std::int64_t FadeFrames = 1024;

bool ReadFrames(const char* Path, std::vector<std::int16_t>& Samples) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  const std::vector<char> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  Samples.resize(Bytes.size() / 4 * 2);  // whole frames
  std::memcpy(Samples.data(), Bytes.data(), Samples.size() * sizeof(std::int16_t));
  return true;
}

bool ReadFrame(const char* Text, std::int64_t& Frame) {
  char* Rest = nullptr;
  Frame = std::strtoll(Text, &Rest, 10);
  return *Text != '\0' && *Rest == '\0' && Frame >= 0;
}

int Usage() {
  std::fprintf(stderr, "usage: find_fade out|in STREAM PIECE STREAM_FRAME PIECE_FRAME\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return Usage();
  const bool Out = std::strcmp(argv[1], "out") == 0;
  if (!Out && std::strcmp(argv[1], "in") != 0) return Usage();
  std::vector<std::int16_t> Stream, Piece;
  std::int64_t From = 0, PieceFrom = 0;
  if (!ReadFrames(argv[2], Stream) || !ReadFrames(argv[3], Piece) || !ReadFrame(argv[4], From) ||
      !ReadFrame(argv[5], PieceFrom))
    return Usage();
  const std::int64_t StreamFrames = std::int64_t(Stream.size() / 2), PieceFrames = std::int64_t(Piece.size() / 2);
  const auto Frame = [](const std::vector<std::int16_t>& Samples, std::int64_t f) { return Samples.data() + 2 * f; };

  // The first stream frame that is no longer what comes before the fade: the piece going on, or
  // silence.
  std::int64_t Leaves = From;
  for (; Leaves < StreamFrames; ++Leaves) {
    const std::int16_t* s = Frame(Stream, Leaves);
    const std::int64_t p = PieceFrom + (Leaves - From);
    const bool Same = Out ? p < PieceFrames && std::memcmp(s, Frame(Piece, p), 4) == 0 : s[0] == 0 && s[1] == 0;
    if (!Same) break;
  }
  if (Leaves == StreamFrames) {
    std::fprintf(stderr, "find_fade: the stream is %s from frame %lld to its end (frame %lld)\n",
                 Out ? "the piece" : "silent", static_cast<long long>(From), static_cast<long long>(StreamFrames));
    return 1;
  }

  const std::int64_t Earliest = Leaves - (FadeFrames - 1) < From ? From : Leaves - (FadeFrames - 1);
  std::vector<std::int64_t> Fits;
  for (std::int64_t At = Earliest; At <= Leaves; ++At) {
    // The piece's frames the fade holds: for a fade-out those at the place it starts, for a
    // fade-in the ones given.
    const std::int64_t First = Out ? PieceFrom + (At - From) : PieceFrom;
    if (At + FadeFrames > StreamFrames || First + FadeFrames > PieceFrames) continue;
    const std::vector<std::int16_t> Faded =
        WithGain({Frame(Piece, First), Frame(Piece, First + FadeFrames)}, Out ? TGain::Out : TGain::In);
    if (std::memcmp(Faded.data(), Frame(Stream, At), Faded.size() * sizeof(std::int16_t)) == 0) Fits.push_back(At);
  }
  if (Fits.size() != 1) {
    std::fprintf(stderr, "find_fade: the stream leaves the %s at frame %lld; of the starts %lld..%lld, ",
                 Out ? "piece" : "silence", static_cast<long long>(Leaves), static_cast<long long>(Earliest),
                 static_cast<long long>(Leaves));
    if (Fits.empty()) std::fprintf(stderr, "none fits the fade-%s", Out ? "out" : "in");
    else std::fprintf(stderr, "several fit the fade-%s:", Out ? "out" : "in");
    for (const std::int64_t At : Fits) std::fprintf(stderr, " %lld", static_cast<long long>(At));
    std::fprintf(stderr, "\n");
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(Fits.front()));
  return 0;
}
