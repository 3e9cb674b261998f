// What a file of a piece says about itself, in the tags of its format: its title, who made it,
// and how to make the very same file again. Nothing that changes from run to run (no date), so
// the same command still writes the same bytes.
#pragma once

#include <cstdint>
#include <string>

struct TPieceTags {
  std::string Title;    // "Пьеса 42"
  std::string Artist;   // the program's name
  std::string Comment;  // the command that writes the same file, and the program's version
  std::string FrontCoverPng;  // the piece's picture as a PNG file's bytes; only .flac carries one
};

// The piece's name for Seed: PieceTitleFormat with the number put in ("Пьеса -7").
std::string PieceTitle(std::int32_t Seed);

// The tags of a file of the first Frames frames of the piece for Seed, in the format that
// Extension names ("wav" or "flac"), e.g. the comment "veltikan --seed 42 --render FILE.flac
// --seconds 300 (veltikan 0.1.0)"; a whole cycle is written without --seconds, as it is made.
TPieceTags PieceTags(std::int32_t Seed, std::int64_t Frames, const std::string& Extension);

// Frames as --seconds takes them back: the shortest decimal S whose S * rate rounds to Frames
// ("300", "2.5", "0.33333").
std::string SecondsText(std::int64_t Frames);
