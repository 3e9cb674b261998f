/*
 * Tests the integer reader with fixed texts it must accept or refuse, including the exact
 * exception message, and then against Oracle, a separate regex-based reading, on random texts.
 */
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "runtime/IntegerText.h"

namespace {

TEST(IntegerText, AcceptsTheDocumentedForms) {
  // -$80000000 stays INT32_MIN because negating 0x80000000 modulo 2^32 gives it back.
  const struct {
    const char* Text;
    std::int32_t Value;
  } Cases[] = {
      {"0", 0},
      {"12345", 12345},
      {"10000001", 10000001},
      {"-7", -7},
      {"+7", 7},
      {"   42", 42},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-0", 0},
      {"$10", 16},
      {"x10", 16},
      {"X1f", 31},
      {"0x10", 16},
      {"0XaBc", 0xABC},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"$000000010", 16},  // leading zeros are not significant digits
      {" -$7fffffff", -2147483647},
      {"00000000000000000000001", 1},
  };
  for (const auto& c : Cases) {
    EXPECT_EQ(TryStrToInt(c.Text), std::optional<std::int32_t>(c.Value)) << '"' << c.Text << '"';
    EXPECT_EQ(StrToInt(c.Text), c.Value) << '"' << c.Text << '"';
  }
}

TEST(IntegerText, RejectsEverythingElseWithTheUsersText) {
  // Trailing space or newline, a tab, 2147483648, nine significant hex digits and non-ASCII digits
  // must all be refused.
  const char* Cases[] = {"",       " ",      "abc",       "12 ",     "2147483648", "-2147483649",
                         "\t5",    "+",      "-",         "+-5",     "--5",        "- 5",
                         "$",      "0x",     "-x",        "$-10",    "$100000000", "1.0",
                         "1,000",  "1e3",    "0x1g",      "x 1",     "99999999999", "٣",
                         "５",     "1\n",    "00x10",     "$$1",     "0b101"};
  for (const char* Text : Cases) {
    EXPECT_EQ(TryStrToInt(Text), std::nullopt) << '"' << Text << '"';
    try {
      StrToInt(Text);
      ADD_FAILURE() << '"' << Text << "\" was accepted";
    } catch (const EConvertError& e) {
      // The message quotes the user's text exactly as given.
      EXPECT_EQ(e.what(), "'" + std::string(Text) + "' is not a valid integer value.");
    }
  }
  // The length 2 keeps the NUL inside the view, so a character after the digits is refused even
  // when it is NUL.
  EXPECT_EQ(TryStrToInt(std::string_view("5\0", 2)), std::nullopt);
}

// An independent reading of the same rules, by regular expressions and wide arithmetic.
std::optional<std::int32_t> Oracle(const std::string& Text) {
  // Hex alone matches a prefix with no digits, such as $, so Hexdigits is checked first to demand
  // at least one; Hex then captures the sign and the digits after leading zeros.
  static const std::regex Hex(R"(^ *([+-]?)(?:\$|0[xX]|[xX])0*([0-9a-fA-F]*)$)");
  static const std::regex Hexdigits(R"(^ *[+-]?(?:\$|0[xX]|[xX])[0-9a-fA-F]+$)");
  static const std::regex Dec(R"(^ *([+-]?)0*([0-9]*)$)");
  static const std::regex Decdigits(R"(^ *[+-]?[0-9]+$)");
  std::smatch m;
  if (std::regex_match(Text, Hexdigits) && std::regex_match(Text, m, Hex)) {
    const std::string Digits = m[2];
    if (Digits.size() > 8) return std::nullopt;
    // All-zero digits leave the capture empty, as in $000, which reads as 0.
    std::uint32_t Bits = Digits.empty() ? 0u : std::uint32_t(std::stoul(Digits, nullptr, 16));
    // ~Bits + 1 is the same two's-complement negation as 0 - Bits modulo 2^32.
    if (m[1] == "-") Bits = ~Bits + 1u;
    return std::int32_t(Bits);
  }
  if (std::regex_match(Text, Decdigits) && std::regex_match(Text, m, Dec)) {
    const std::string Digits = m[2];
    // More than ten significant decimal digits can't be in range; fewer fit stoll, and the range
    // check does the rest.
    if (Digits.size() > 10) return std::nullopt;
    long long Value = Digits.empty() ? 0 : std::stoll(Digits);
    if (m[1] == "-") Value = -Value;
    if (Value < INT32_MIN || Value > INT32_MAX) return std::nullopt;
    return std::int32_t(Value);
  }
  return std::nullopt;
}

TEST(IntegerText, AgreesWithAnIndependentReadingOnRandomTexts) {
  // Whole numbers such as 2147483648 and FFFFFFFF let short texts reach the limits, and 0 appears
  // three times so leading zeros are common.
  const std::string Alphabet[] = {" ", "+", "-", "$", "x", "X", "0", "0", "0", "1", "7", "9",
                                  "a", "F", "f", "g", ".", "\t", ",", "0x", "2147483648",
                                  "FFFFFFFF", "80000000", "4294967296", "2147483647"};
  std::mt19937 Rng(20261215);
  // Length 0 is allowed, so the empty text is drawn too.
  std::uniform_int_distribution<int> Length(0, 6), Pick(0, std::size(Alphabet) - 1);
  int Accepted = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string Text;
    for (int k = Length(Rng); k > 0; --k) Text += Alphabet[Pick(Rng)];
    const auto Got = TryStrToInt(Text);
    ASSERT_EQ(Got, Oracle(Text)) << '"' << Text << '"';
    Accepted += Got.has_value();
  }
  EXPECT_GT(Accepted, 10000);  // the generator reaches valid numbers, not only errors
}

}  // namespace
