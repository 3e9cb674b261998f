// The lengths of time the command line takes (--stop-after): whole numbers with the units h, m
// and s, which may be combined from the largest down ("90s", "30m", "1h30m", "1h0m30s"); a bare
// number is seconds, as sleep(1) reads it. From a second up to a day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::int64_t LongestDurationSeconds = 24 * 60 * 60;

struct TDuration {
  std::int64_t Seconds = 0;
  std::string Error;  // why the text was refused, for "veltikan: --stop-after " + Error; empty if it was not
};

TDuration ParseDuration(std::string_view Text);

// Seconds as ParseDuration reads them back, in the units a person would write: "45s", "30m",
// "1h30m", "2h0m5s".
std::string DurationText(std::int64_t Seconds);
