// Number conversions of the C++ library that not every library has: a bit
// copy between types of one size, a double in fixed notation with a given
// number of decimals, and a float read from its decimal text. Where the
// library has them (the feature-test macros of <version> say so), these are
// the library's own; where it lacks them (the C++ library of the web build),
// the C library's snprintf("%.*f") and strtof stand in, which round the
// exact value correctly, to nearest with ties to even, as the C++ library's
// conversions do. The stand-ins are inline and compiled only where used; the
// unit test compares them with the library's conversions wherever both
// exist (number_conversions_test.cc).
#ifndef KESTRAVOLN_BASE_NUMBER_CONVERSIONS_H_
#define KESTRAVOLN_BASE_NUMBER_CONVERSIONS_H_

#include <version>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>
#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace kestravoln {

// The C library's conversions, in the form of the C++ library's.
namespace c_library {

// std::to_chars(first, last, value, std::chars_format::fixed, decimals).
inline std::to_chars_result FixedToChars(char* first, char* last, double value, int decimals) {
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  std::memcpy(first, text.data(), static_cast<std::size_t>(length));
  return {first + length, std::errc()};
}

// std::from_chars(first, last, value) for the decimal texts the program
// reads: an optional "-", digits with an optional point, an optional
// exponent. The value is left alone when the text is not a number, or when
// the exact value rounds to an infinity or, not being zero, to zero.
inline std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
  // Only what from_chars takes reaches strtof, which would take more (a
  // leading blank or "+", hexadecimal, names of infinity and NaN).
  const char* end = first;
  bool nonzero = false, digits = false;
  if (end != last && *end == '-') ++end;
  bool point = false;
  for (; end != last; ++end) {
    if (*end >= '0' && *end <= '9') {
      digits = true;
      nonzero = nonzero || *end != '0';
    } else if (*end == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return {first, std::errc::invalid_argument};
  if (end != last && (*end == 'e' || *end == 'E')) {
    const char* exponent = end + 1;
    if (exponent != last && (*exponent == '-' || *exponent == '+')) ++exponent;
    if (exponent != last && *exponent >= '0' && *exponent <= '9') {
      while (exponent != last && *exponent >= '0' && *exponent <= '9') ++exponent;
      end = exponent;
    }
  }
  const std::string text(first, end);
  const float read = std::strtof(text.c_str(), nullptr);
  if (std::isinf(read) || (read == 0.0f && nonzero)) return {end, std::errc::result_out_of_range};
  value = read;
  return {end, std::errc()};
}

}  // namespace c_library

template <class To, class From>
inline To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> &&
                std::is_trivially_copyable_v<To>);
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
#endif
}

inline std::to_chars_result FixedToChars(char* first, char* last, double value, int decimals) {
#if defined(__cpp_lib_to_chars)
  return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
#else
  return c_library::FixedToChars(first, last, value, decimals);
#endif
}

inline std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  return c_library::FloatFromChars(first, last, value);
#endif
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_BASE_NUMBER_CONVERSIONS_H_
