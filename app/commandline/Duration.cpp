#include "app/commandline/Duration.h"

namespace {

// Past this a number is only "too long": reading stops growing it, so that no digits overflow.
constexpr std::int64_t Saturated = LongestDurationSeconds * 1000;

// Appended piece by piece: "'" + std::string(Text) + "'" draws a false -Wrestrict from GCC 12.
std::string Quoted(std::string_view Text) {
  std::string Result(1, '\'');
  Result.append(Text).push_back('\'');
  return Result;
}

}  // namespace

TDuration ParseDuration(std::string_view Text) {
  TDuration Result;
  const std::string_view Whole = Text;
  const bool Negative = !Text.empty() && Text.front() == '-';
  if (Negative) Text.remove_prefix(1);
  // Each unit once, from the largest down; a bare number is a group of seconds without its unit.
  constexpr struct {
    char Unit;
    std::int64_t Seconds;
  } Units[] = {{'h', 3600}, {'m', 60}, {'s', 1}};
  std::size_t NextUnit = 0;
  bool Valid = !Text.empty();
  std::int64_t Total = 0;
  while (Valid && !Text.empty()) {
    std::int64_t Number = 0;
    std::size_t Digits = 0;
    for (; Digits < Text.size() && Text[Digits] >= '0' && Text[Digits] <= '9'; ++Digits) {
      if (Number < Saturated) Number = Number * 10 + (Text[Digits] - '0');
    }
    if (Digits == 0) {
      Valid = false;
      break;
    }
    Text.remove_prefix(Digits);
    std::int64_t Scale = 0;
    if (Text.empty()) {
      Valid = NextUnit == 0;  // "1h30" is not read as 1h30m, nor as 1h30s
      Scale = 1;
    } else {
      while (NextUnit < std::size(Units) && Units[NextUnit].Unit != Text.front()) ++NextUnit;
      if (NextUnit == std::size(Units)) {
        Valid = false;
        break;
      }
      Scale = Units[NextUnit++].Seconds;
      Text.remove_prefix(1);
    }
    Total += Number * Scale;
    if (Total > Saturated) Total = Saturated;
  }
  if (!Valid) {
    Result.Error = Quoted(Whole) + " is not a duration such as 90s, 30m or 1h30m";
  } else if (Negative || Total == 0) {
    Result.Error = Quoted(Whole) + " must be more than zero";
  } else if (Total > LongestDurationSeconds) {
    Result.Error = Quoted(Whole) + " is more than a day (24h)";
  } else {
    Result.Seconds = Total;
  }
  return Result;
}

std::string DurationText(std::int64_t Seconds) {
  const std::int64_t Hours = Seconds / 3600, Minutes = Seconds / 60 % 60, Rest = Seconds % 60;
  std::string Text;
  if (Hours) Text += std::to_string(Hours) + "h";
  if (Minutes || (Hours && Rest)) Text += std::to_string(Minutes) + "m";
  if (Rest || Text.empty()) Text += std::to_string(Rest) + "s";
  return Text;
}
