#pragma once

// std::bit_cast for a standard library that predates it (libc++ 13, Debian's emscripten's):
// the compiler's builtin, which the library's own is made of.
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {

template <typename To, typename From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
