#include "layout/numeric_field.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace kestravoln {
namespace {

constexpr int kMaxWidth = 255;

// Integer digits of the largest finite float (3.4e38 has 39 of them).
constexpr int kMaxFloatIntegerDigits =
    std::numeric_limits<float>::max_exponent10 + 1;

// Room for the fixed text of any finite float magnitude: integer digits,
// the point and up to kMaxWidth decimals.
constexpr int kFixedTextSize = kMaxFloatIntegerDigits + 1 + kMaxWidth;

void FillAsterisks(int width, char* out) { std::memset(out, '*', width); }

// A field that does not fit: asterisks, and the field is written.
bool Overflow(int width, char* out) {
  FillAsterisks(width, out);
  return true;
}

// Powers of ten up to the largest number of decimals that the exact path
// below handles: 5^12 takes 28 bits, so a float (24 significant bits) times
// any of them is exact in a double (53 bits).
constexpr int kMaxExactDigits = 12;
constexpr double kPowersOfTen[kMaxExactDigits + 1] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

// The fixed-point field of `magnitude` (a widened float, not negative),
// written from its last byte backwards. Returns false, having written
// nothing, when the value times 10^digits is not an exact double below 2^53;
// the caller then takes the text from to_chars. Rounding is to nearest with
// ties to even, on the exact scaled value, which is what to_chars does; the
// field is then laid out as for to_chars' text (see FormatFixed).
bool WriteExactFixed(double magnitude, bool negative, int width, int digits,
                     char* out) {
  if (digits > kMaxExactDigits) return false;
  const double scaled = magnitude * kPowersOfTen[digits];  // exact
  if (!(scaled < 0x1p53)) return false;
  auto units = static_cast<std::uint64_t>(scaled);  // the integer part
  const double rest = scaled - static_cast<double>(units);  // exact
  if (rest > 0.5 || (rest == 0.5 && (units & 1) != 0)) ++units;

  // Decimals, point, integer digits (none for zero) and sign must all fit.
  char* p = out + width;
  for (int i = 0; i < digits; ++i) {
    if (p == out) return Overflow(width, out);
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (p == out) return Overflow(width, out);
  *--p = '.';
  if (units == 0) {
    // A zero integer part shows only when a position is left for it.
    if (p - out > (negative ? 1 : 0)) *--p = '0';
  }
  for (; units != 0; units /= 10) {
    if (p == out) return Overflow(width, out);
    *--p = static_cast<char>('0' + units % 10);
  }
  if (negative) {
    if (p == out) return Overflow(width, out);
    *--p = '-';
  }
  std::memset(out, ' ', static_cast<std::size_t>(p - out));
  return true;
}

// Writes `text` right-aligned in `width` bytes, or asterisks when it is
// longer than the field.
void WriteRightAligned(const char* text, int length, int width, char* out) {
  if (length > width) {
    FillAsterisks(width, out);
    return;
  }
  const int blanks = width - length;
  std::memset(out, ' ', blanks);
  std::memcpy(out + blanks, text, length);
}

// NaN never carries a sign; an infinity takes its long name only when the
// whole of it fits the field.
void FormatNonFinite(float value, int width, char* out) {
  if (std::isnan(value)) {
    WriteRightAligned("NaN", 3, width, out);
    return;
  }
  const char* text = std::signbit(value) ? "-Infinity" : "Infinity";
  int length = static_cast<int>(std::strlen(text));
  if (length > width) length -= 5;  // Drop "inity".
  WriteRightAligned(text, length, width, out);
}

}  // namespace

void FormatInteger(std::int32_t value, int width, char* out) {
  // Unsigned arithmetic gives the magnitude of INT32_MIN without overflow.
  const bool negative = value < 0;
  const std::uint32_t magnitude = negative
                                      ? 0u - static_cast<std::uint32_t>(value)
                                      : static_cast<std::uint32_t>(value);
  // The digits from the last byte backwards, then the sign; asterisks as
  // soon as one does not fit.
  std::uint32_t rest = magnitude;
  char* p = out + width;
  do {
    if (p == out) return FillAsterisks(width, out);
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) {
    if (p == out) return FillAsterisks(width, out);
    *--p = '-';
  }
  std::memset(out, ' ', static_cast<std::size_t>(p - out));
}

void FormatFixed(float value, int width, int digits, char* out) {
  if (!std::isfinite(value)) {
    FormatNonFinite(value, width, out);
    return;
  }
  const bool negative = std::signbit(value);

  // Widening to double is exact, and both ways of getting the digits round
  // the exact value correctly with ties to even, so the stored float decides
  // them. Most values take the exact path; the others ask to_chars.
  const double magnitude = std::fabs(static_cast<double>(value));
  if (WriteExactFixed(magnitude, negative, width, digits, out)) return;
  char text[kFixedTextSize];
  const auto result = std::to_chars(text, text + sizeof text, magnitude,
                                    std::chars_format::fixed, digits);
  if (result.ec != std::errc()) {  // Cannot happen with the sizes above.
    FillAsterisks(width, out);
    return;
  }

  // to_chars writes "0" for an integer part that rounds to nothing; the
  // field shows that zero only when it has a position to spare. With no
  // decimals there is no point in the text, but the field always has one.
  const int text_length = static_cast<int>(result.ptr - text);
  int integer_length = digits > 0 ? text_length - 1 - digits : text_length;
  const bool integer_is_zero = integer_length == 1 && text[0] == '0';
  if (integer_is_zero) integer_length = 0;

  const int needed = (negative ? 1 : 0) + integer_length + 1 + digits;
  if (needed > width) {
    FillAsterisks(width, out);
    return;
  }
  int blanks = width - needed;
  const bool leading_zero = integer_length == 0 && blanks > 0;
  if (leading_zero) --blanks;

  char* p = out;
  std::memset(p, ' ', blanks);
  p += blanks;
  if (negative) *p++ = '-';
  if (leading_zero) *p++ = '0';
  std::memcpy(p, text, integer_length);
  p += integer_length;
  *p++ = '.';
  std::memcpy(p, text + text_length - digits, digits);
}

}  // namespace kestravoln
