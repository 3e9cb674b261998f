#include "testsupport/StreamRuns.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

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

// Where each pair of frames occurs in the reference, so that finding a window costs a look-up
// and a few comparisons instead of a pass over the reference: a capture that is mostly something
// else (another piece) then takes seconds, not hours.
class TReferenceIndex {
 public:
  explicit TReferenceIndex(const std::string& Reference) : Reference_(Reference) {
    for (std::size_t r = 0; r + KeyBytes <= Reference.size(); r += FrameBytes)
      Positions_[Key(Reference.data() + r)].push_back(r);  // ascending
  }

  // Where the window of Captured at At occurs in the reference (frame-aligned), looking from Hint
  // on first, then from the start; npos when nowhere.
  std::size_t Locate(const std::string& Captured, std::size_t At, std::size_t Hint) const {
    const std::size_t Window = std::min(WindowBytes, Captured.size() - At);
    if (Window < ShortestWindow || Reference_.size() < Window) return std::string::npos;
    const char* Needle = Captured.data() + At;
    const auto Found = Positions_.find(Key(Needle));
    if (Found == Positions_.end()) return std::string::npos;
    const std::vector<std::size_t>& Candidates = Found->second;
    for (const std::size_t Start : {Hint / FrameBytes * FrameBytes, std::size_t{0}}) {
      for (auto r = std::lower_bound(Candidates.begin(), Candidates.end(), Start); r != Candidates.end(); ++r) {
        if (*r + Window <= Reference_.size() && std::memcmp(Reference_.data() + *r, Needle, Window) == 0) return *r;
      }
    }
    return std::string::npos;
  }

 private:
  static constexpr std::size_t KeyBytes = 2 * FrameBytes;
  static std::uint64_t Key(const char* Bytes) {
    std::uint64_t Value;
    std::memcpy(&Value, Bytes, KeyBytes);
    return Value;
  }

  const std::string& Reference_;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> Positions_;
};

void Append(std::vector<TStreamRun>& Runs, TStreamRun Run) {
  if (!Runs.empty() && Run.Kind != TStreamRun::Piece && Runs.back().Kind == Run.Kind) {
    Runs.back().Bytes += Run.Bytes;
  } else {
    Runs.push_back(Run);
  }
}

}  // namespace

std::vector<TStreamRun> DescribeStream(const std::string& Captured, const std::string& Reference) {
  const TReferenceIndex Index(Reference);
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
    if (const std::size_t Found = Index.Locate(Captured, At, Next); Found != std::string::npos) {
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
