/*
 * Reads a 32-bit integer in one left-to-right pass: spaces, a sign, an optional hex prefix, then
 * digits gathered in 64 bits while significant digits are counted; StrToInt throws with the
 * message built below when that pass fails.
 */
#include "runtime/IntegerText.h"

namespace {

int DigitValue(char c, int Base) {
  int Value = 99;
  if (c >= '0' && c <= '9') Value = c - '0';
  else if (c >= 'a' && c <= 'f') Value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') Value = c - 'A' + 10;
  // Non-digits keep 99, which no base reaches, so they give -1; in base 10 'a' gives 10, not below
  // 10, and is refused too.
  return Value < Base ? Value : -1;
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view Text) {
  std::size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;

  bool Negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) Negative = Text[i++] == '-';

  int Base = 10;
  if (i < Text.size() && (Text[i] == '$' || Text[i] == 'x' || Text[i] == 'X')) {
    Base = 16;
    i += 1;
  } else if (i + 1 < Text.size() && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
    Base = 16;
    i += 2;
  }
  if (i == Text.size()) return std::nullopt;  // empty, a lone sign, or a prefix without digits

  // Accumulate in 64 bits; both limits below are far inside that range for 11 digits.
  std::uint64_t Magnitude = 0;
  int Significant = 0;
  for (; i < Text.size(); ++i) {
    const int Digit = DigitValue(Text[i], Base);
    if (Digit < 0) return std::nullopt;
    // Leading zeros are not counted, so any number of them passes.
    if (Magnitude != 0 || Digit != 0) ++Significant;
    // Ten significant digits keep Magnitude below 16^10 = 2^40, far from 64-bit overflow.
    if (Significant > 10) return std::nullopt;
    Magnitude = Magnitude * Base + Digit;
  }

  if (Base == 16) {
    if (Significant > 8) return std::nullopt;
    const std::uint32_t Bits = static_cast<std::uint32_t>(Magnitude);
    // The 32 bits are negated modulo 2^32: -$FFFFFFFF gives 0 - 0xFFFFFFFF = 1.
    return static_cast<std::int32_t>(Negative ? 0u - Bits : Bits);
  }
  // The limits differ by one, so -2147483648 is accepted while 2147483648 is refused.
  const std::uint64_t Limit = Negative ? 2147483648u : 2147483647u;
  if (Magnitude > Limit) return std::nullopt;
  return static_cast<std::int32_t>(Negative ? -static_cast<std::int64_t>(Magnitude)
                                            : static_cast<std::int64_t>(Magnitude));
}

std::int32_t StrToInt(std::string_view Text) {
  if (const auto Value = TryStrToInt(Text)) return *Value;
  throw EConvertError(IntegerErrorMessage(Text));
}

std::string IntegerErrorMessage(std::string_view Text) {
  std::string Message = "'";
  Message.append(Text).append("' is not a valid integer value.");
  return Message;
}
