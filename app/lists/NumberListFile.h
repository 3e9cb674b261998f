// The file a list of piece numbers is kept in, in the user's configuration folder: a first line
// naming the format and its version, then one decimal number a line, in the list's order.
//
//   veltikan-numbers 1
//   42
//   -7
//
// A file is written whole, into a new file that takes the old one's name only once complete
// (TStagedFile), so whatever ends the program at any moment, kill -9 included, leaves either the
// old list or the new one.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

inline constexpr const char* NumberListHeader = "veltikan-numbers";
inline constexpr int NumberListVersion = 1;

struct TNumberListRead {
  std::vector<std::int32_t> Numbers;  // each once, in the file's order
  // Why the file cannot be used, for a person; empty when it was read (or is not there, which is
  // an empty list). A file that cannot be used is never written over.
  QString Problem;
};

TNumberListRead ReadNumberList(const QString& Path);

// Writes Numbers as the whole list at Path, creating its folder where needed. Returns why it could
// not, or an empty text.
QString WriteNumberList(const QString& Path, const std::vector<std::int32_t>& Numbers);
