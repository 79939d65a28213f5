// The digits of an integer field, written straight into the field from its
// right end, two at a time: FormatIntegerFits (layout/numeric_field.h),
// which the writer of a fixed record takes inline, and the short way of a
// fixed-point field (layout/numeric_field.cc).
#ifndef KESTRAVOLN_LAYOUT_NUMERIC_DIGITS_H_
#define KESTRAVOLN_LAYOUT_NUMERIC_DIGITS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestravoln {
namespace numeric_digits {

// "00" to "99": two digits from one division by 100.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10^n for n from 0 to 9: the unit of n decimals, the least magnitude of
// n + 1 digits.
inline constexpr std::uint32_t kPowersOf10Below2To32[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Blanks from `out` up to `p`: most often none, one or two, which cost
// less one by one than by a call of memset.
[[gnu::always_inline]] inline void BlanksBefore(char* p, char* out) {
  const std::ptrdiff_t blanks = p - out;
  if (blanks > 2) {
    std::memset(out, ' ', static_cast<std::size_t>(blanks));
  } else if (blanks > 0) {
    out[0] = ' ';
    out[blanks - 1] = ' ';
  }
}

// Writes the decimal digits of `magnitude` to the bytes before `end`, the
// last digit at end[-1], two at a time, and returns where they start.
[[gnu::always_inline]] inline char* DigitsBefore(char* end, std::uint32_t magnitude) {
  char* p = end;
  while (magnitude >= 100) {
    const std::uint32_t rest = magnitude / 100;
    const std::uint32_t pair = magnitude - rest * 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * pair, 2);
    magnitude = rest;
  }
  if (magnitude >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * magnitude, 2);
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  return p;
}

// FormatInteger and FormatIntegerFits: false, and nothing written, when
// the digits and the sign do not fit (a magnitude of 10 digits, the most,
// fits 10 places); else the digits straight into the field from its right
// end, then the sign and the blanks.
[[gnu::always_inline]] inline bool IntegerThatFits(std::int32_t value, int width, char* out) {
  // Unsigned arithmetic gives the magnitude of INT32_MIN without overflow.
  const bool negative = value < 0;
  const std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value)
                                           : static_cast<std::uint32_t>(value);
  const int room = width - (negative ? 1 : 0);
  if (room <= 0 || (room < 10 && magnitude >= kPowersOf10Below2To32[room])) return false;
  char* p = DigitsBefore(out + width, magnitude);
  if (negative) *--p = '-';
  BlanksBefore(p, out);
  return true;
}

}  // namespace numeric_digits
}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_NUMERIC_DIGITS_H_
