// Emscripten 3.1.6 comes with libc++ 13, which has no std::bit_cast; the core uses it to compare
// floats by their bits. The compiler's builtin is the same operation. Forced into every source of
// the WebAssembly build (-include), and nowhere else.
#pragma once

#include <bit>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& Value) noexcept {
  return __builtin_bit_cast(To, Value);
}
}  // namespace std
#endif
