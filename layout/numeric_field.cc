#include "layout/numeric_field.h"

#include <bit>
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

// The integer field itself; FormatInteger below adds the memory of recent
// fields.
void ComposeInteger(std::int32_t value, int width, char* out) {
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

// The fixed-point field itself; FormatFixed below adds the memory of recent
// fields.
void ComposeFixed(float value, int width, int digits, char* out) {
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

// Fields remembered while a RememberFields is active, by value, width and
// decimals: the conversion is the costly part of a field. Direct-mapped on
// the value's bits, one table for each kind of field; a slot holds the last
// field that fell on it. The tables are only touched while remembering, so
// a run that never remembers gives them no memory.
constexpr int kMaxRememberedWidth = 16;
constexpr int kRememberedFieldsLog2 = 12;

// Without member initializers, so that the tables are plain zeroed memory
// that no code runs over at start-up: a slot is empty while its width is 0.
struct RememberedField {
  std::uint32_t bits;
  std::uint8_t width;
  std::uint8_t digits;
  char bytes[kMaxRememberedWidth];
};

using RememberedFields = RememberedField[1 << kRememberedFieldsLog2];

RememberedFields remembered_integers;
RememberedFields remembered_fixed;
int remembering = 0;  // how many active RememberFields live

// Writes the field of the value with `bits` to `out`: the remembered one
// when `table` holds it, else the one `compose` writes, which is then kept.
template <typename Compose>
void WriteRemembered(RememberedFields& table, std::uint32_t bits, int width,
                     int digits, char* out, Compose compose) {
  if (remembering == 0 || width > kMaxRememberedWidth) {
    compose();
    return;
  }
  RememberedField& slot = table[(bits * 2654435761u) >> (32 - kRememberedFieldsLog2)];
  if (slot.width == width && slot.digits == digits && slot.bits == bits) {
    std::memcpy(out, slot.bytes, static_cast<std::size_t>(width));
    return;
  }
  compose();
  slot.bits = bits;
  slot.width = static_cast<std::uint8_t>(width);
  slot.digits = static_cast<std::uint8_t>(digits);
  std::memcpy(slot.bytes, out, static_cast<std::size_t>(width));
}

}  // namespace

void FormatInteger(std::int32_t value, int width, char* out) {
  WriteRemembered(remembered_integers, static_cast<std::uint32_t>(value), width, 0,
                  out, [&] { ComposeInteger(value, width, out); });
}

void FormatFixed(float value, int width, int digits, char* out) {
  WriteRemembered(remembered_fixed, std::bit_cast<std::uint32_t>(value), width,
                  digits, out, [&] { ComposeFixed(value, width, digits, out); });
}

RememberFields::RememberFields(bool active) : active_(active) {
  if (active_) ++remembering;
}

RememberFields::~RememberFields() {
  if (active_) --remembering;
}

}  // namespace kestravoln
