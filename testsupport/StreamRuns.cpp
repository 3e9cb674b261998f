#include "testsupport/StreamRuns.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t FrameBytes = 4;
constexpr std::size_t WindowBytes = 4096;  // about 23 ms: long enough to occur once in a piece
constexpr std::size_t ShortestWindow = 64;

// Bytes from Captured[At] on that equal Reference[From] on, in whole frames.
std::size_t MatchingBytes(const std::string& Captured, std::size_t At, const std::string& Reference,
                          std::size_t From) {
  std::size_t n = 0;
  while (At + n < Captured.size() && From + n < Reference.size() && Captured[At + n] == Reference[From + n]) ++n;
  return n / FrameBytes * FrameBytes;
}

bool SilentFrame(const std::string& Captured, std::size_t At) {
  for (std::size_t i = At; i < At + FrameBytes && i < Captured.size(); ++i) {
    if (Captured[i] != 0) return false;
  }
  return true;
}

// Where the window of Captured at At occurs in Reference (frame-aligned), looking from Hint on
// first, then from the start; npos when nowhere.
std::size_t Locate(const std::string& Captured, std::size_t At, const std::string& Reference, std::size_t Hint) {
  const std::size_t Window = std::min(WindowBytes, Captured.size() - At);
  if (Window < ShortestWindow || Reference.size() < Window) return std::string::npos;
  const char* Needle = Captured.data() + At;
  for (const std::size_t Start : {Hint, std::size_t{0}}) {
    for (std::size_t r = Start / FrameBytes * FrameBytes; r + Window <= Reference.size(); r += FrameBytes) {
      if (std::memcmp(Reference.data() + r, Needle, Window) == 0) return r;
    }
  }
  return std::string::npos;
}

void Append(std::vector<TStreamRun>& Runs, TStreamRun Run) {
  if (!Runs.empty() && Run.Kind != TStreamRun::Piece && Runs.back().Kind == Run.Kind) {
    Runs.back().Bytes += Run.Bytes;
  } else {
    Runs.push_back(Run);
  }
}

}  // namespace

std::vector<TStreamRun> DescribeStream(const std::string& Captured, const std::string& Reference) {
  std::vector<TStreamRun> Runs;
  std::size_t At = 0, Next = 0;  // Next: where the reference goes on after the last piece stretch
  while (At < Captured.size()) {
    // The piece going on where it was (at the start: the piece's own first frames, silent or not).
    if (const std::size_t Same = MatchingBytes(Captured, At, Reference, Next);
        Same >= WindowBytes || (Same > 0 && At + Same == Captured.size())) {
      if (!Runs.empty() && Runs.back().Kind == TStreamRun::Piece && Runs.back().Reference + Runs.back().Bytes == Next &&
          Runs.back().At + Runs.back().Bytes == At) {
        Runs.back().Bytes += Same;
      } else {
        Append(Runs, {TStreamRun::Piece, At, Same, Next});
      }
      At += Same;
      Next += Same;
      continue;
    }
    if (SilentFrame(Captured, At)) {
      Append(Runs, {TStreamRun::Silence, At, std::min(FrameBytes, Captured.size() - At), 0});
      At += FrameBytes;
      continue;
    }
    if (const std::size_t Found = Locate(Captured, At, Reference, Next); Found != std::string::npos) {
      const std::size_t Same = MatchingBytes(Captured, At, Reference, Found);
      Append(Runs, {TStreamRun::Piece, At, Same, Found});
      At += Same;
      Next = Found + Same;
      continue;
    }
    Append(Runs, {TStreamRun::Other, At, std::min(FrameBytes, Captured.size() - At), 0});
    At += FrameBytes;
  }
  return Runs;
}

std::string FormatRun(const TStreamRun& Run) {
  switch (Run.Kind) {
    case TStreamRun::Piece:
      return "piece " + std::to_string(Run.At) + " " + std::to_string(Run.Reference) + " " + std::to_string(Run.Bytes);
    case TStreamRun::Silence:
      return "silence " + std::to_string(Run.At) + " " + std::to_string(Run.Bytes);
    case TStreamRun::Other:
      break;
  }
  return "other " + std::to_string(Run.At) + " " + std::to_string(Run.Bytes);
}
