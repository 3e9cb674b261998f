// Describes a captured stream of 16-bit stereo frames in terms of a reference stream (the piece as
// rendered): stretches that are the reference's bytes from some offset on, stretches of silence,
// and anything else. A capture across a lost and reopened sound device reads "piece from 0,
// piece from a little further on, silence"; a repeat shows as a piece stretch that starts before
// the end of the previous one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TStreamRun {
  enum TKind { Piece, Silence, Other } Kind;
  std::size_t At;         // offset in the captured stream, in bytes
  std::size_t Bytes;
  std::size_t Reference;  // for Piece: where these bytes are in the reference
};

// Frames are 4 bytes. A piece stretch goes on while the bytes equal the reference; a new one is
// looked for first where the previous one ended, then from the reference's start (the first 4096
// bytes, or what is left if shorter, must be found there).
std::vector<TStreamRun> DescribeStream(const std::string& Captured, const std::string& Reference);

// "piece AT REFERENCE BYTES", "silence AT BYTES" or "other AT BYTES".
std::string FormatRun(const TStreamRun& Run);
