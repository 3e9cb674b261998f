// Text to a 32-bit integer, with the rules and the error message users of the program see
// when they type the seed.
//
// Accepted: leading spaces (not tabs); at most one sign, + or -; then either a hexadecimal number
// after $, x, X, 0x or 0X (at most 8 significant digits, the 32 bits taken as they are, so
// $FFFFFFFF is -1 and a minus sign negates that), or a decimal number within the int32 range
// (leading zeros allowed). Anything else, a trailing space included, is an error.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value, or nothing when the text is not an integer.
std::optional<std::int32_t> TryStrToInt(std::string_view Text);

// The value; throws EConvertError with IntegerErrorMessage(Text) otherwise.
std::int32_t StrToInt(std::string_view Text);

// What users are told about a text that is not an integer: "'<Text>' is not a valid integer
// value." (also where exceptions are not available, as in the WebAssembly build).
std::string IntegerErrorMessage(std::string_view Text);
