// The lengths of time the command line takes: what is read and as how many seconds, what is
// refused and why, and the way the program says a length back.
#include <gtest/gtest.h>

#include "app/commandline/Duration.h"

namespace {

// Each text must parse with no error to the seconds shown. Units go hours, minutes, seconds, and a
// bare number counts as seconds: "1h0m30s" is 3600 + 0 + 30 = 3630, and "007m" is 7 × 60 = 420.
// "23h59m60s" adds up to 82800 + 3540 + 60 = 86400, exactly one day, which is still accepted.
TEST(Duration, ReadsWholeNumbersWithUnitsFromTheLargestDown) {
  const struct {
    const char* Text;
    std::int64_t Seconds;
  } Read[] = {
      {"90s", 90},     {"30m", 1800},   {"1h", 3600},      {"1h30m", 5400},  {"1h0m30s", 3630},
      {"2m5s", 125},   {"1h5s", 3605},  {"90", 90},        {"1", 1},         {"007m", 420},
      {"90m", 5400},   {"24h", 86400},  {"86400", 86400},  {"23h59m60s", 86400},
  };
  for (const auto& Case : Read) {
    const TDuration Duration = ParseDuration(Case.Text);
    EXPECT_EQ(Duration.Error, "") << Case.Text;
    EXPECT_EQ(Duration.Seconds, Case.Seconds) << Case.Text;
  }
}

// There are three kinds of reason: the text is not in the form, the total is not above zero, or
// the total is above 86400 seconds. A single leading minus is read as a sign, so "-5" and "-0" get
// the zero reason, while "+5" and "--5" fail the form. Huge numbers must still be reported as too
// long, so the reading may not wrap around.
TEST(Duration, RefusesWhatIsNotALengthOfTimeWithTheReason) {
  const std::string NotOne = " is not a duration such as 90s, 30m or 1h30m";
  const struct {
    const char* Text;
    std::string Error;
  } Refused[] = {
      {"5x", "'5x'" + NotOne},
      {"", "''" + NotOne},
      {"m", "'m'" + NotOne},
      {"h30m", "'h30m'" + NotOne},
      {"1h30", "'1h30'" + NotOne},  // 30 what: minutes or seconds?
      {"30m1h", "'30m1h'" + NotOne},
      {"5m5m", "'5m5m'" + NotOne},
      {"1.5h", "'1.5h'" + NotOne},
      {"5M", "'5M'" + NotOne},
      {" 5", "' 5'" + NotOne},
      {"5 ", "'5 '" + NotOne},
      {"+5", "'+5'" + NotOne},
      {"-", "'-'" + NotOne},
      {"--5", "'--5'" + NotOne},
      {"0", "'0' must be more than zero"},
      {"0h0m0s", "'0h0m0s' must be more than zero"},
      {"-5", "'-5' must be more than zero"},
      {"-5m", "'-5m' must be more than zero"},
      {"-0", "'-0' must be more than zero"},
      {"25h", "'25h' is more than a day (24h)"},
      {"24h0m1s", "'24h0m1s' is more than a day (24h)"},
      {"86401", "'86401' is more than a day (24h)"},
      {"1441m", "'1441m' is more than a day (24h)"},
      // Far past what 64 bits hold: still only too long.
      {"99999999999999999999999h", "'99999999999999999999999h' is more than a day (24h)"},
      {"9999999999999999999h9999999999999999999m", "'9999999999999999999h9999999999999999999m' is more than a day (24h)"},
  };
  for (const auto& Case : Refused) {
    const TDuration Duration = ParseDuration(Case.Text);
    // The text is quoted in the failure message so that leading and trailing spaces show.
    EXPECT_EQ(Duration.Error, Case.Error) << "'" << Case.Text << "'";
  }
}

// Zero units at the end are left out, but a zero minute stays between hours and seconds (3605
// gives "1h0m5s"), and 86400 stays "24h". Each text must also parse back to the same seconds.
TEST(Duration, SaysALengthInUnitsThatReadBackTheSame) {
  const struct {
    std::int64_t Seconds;
    const char* Text;
  } Said[] = {{3, "3s"}, {59, "59s"}, {60, "1m"}, {90, "1m30s"}, {1800, "30m"}, {3600, "1h"},
              {3605, "1h0m5s"}, {5400, "1h30m"}, {86400, "24h"}};
  for (const auto& Case : Said) {
    EXPECT_EQ(DurationText(Case.Seconds), Case.Text);
    EXPECT_EQ(ParseDuration(DurationText(Case.Seconds)).Seconds, Case.Seconds) << Case.Text;
  }
}

}  // namespace
