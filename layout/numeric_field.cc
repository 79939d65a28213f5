#include "layout/numeric_field.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace kestravoln {
namespace {

// Integer digits of the largest finite float (3.4e38 has 39 of them).
constexpr int kMaxFloatIntegerDigits =
    std::numeric_limits<float>::max_exponent10 + 1;

// Room for the fixed text of any finite float magnitude: integer digits,
// the point and up to kMaxFieldWidth decimals.
constexpr int kFixedTextSize = kMaxFloatIntegerDigits + 1 + kMaxFieldWidth;

// Room for "-" and the ten digits of the largest 32-bit magnitude.
constexpr int kIntegerTextSize = 11;

void FillAsterisks(int width, char* out) { std::memset(out, '*', width); }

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
  char text[kIntegerTextSize];
  char* digits = text;
  if (negative) *digits++ = '-';
  const auto result = std::to_chars(digits, text + sizeof text, magnitude);
  WriteRightAligned(text, static_cast<int>(result.ptr - text), width, out);
}

void FormatFixed(float value, int width, int digits, char* out) {
  if (!std::isfinite(value)) {
    FormatNonFinite(value, width, out);
    return;
  }
  const bool negative = std::signbit(value);

  // Widening to double is exact, and to_chars rounds the exact value
  // correctly with ties to even, so the stored float decides the digits.
  const double magnitude = std::fabs(static_cast<double>(value));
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
