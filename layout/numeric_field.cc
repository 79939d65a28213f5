#include "layout/numeric_field.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>

#include "base/number_conversions.h"
#include "layout/numeric_digits.h"

namespace kestravoln {
namespace {

using numeric_digits::BlanksBefore;
using numeric_digits::DigitsBefore;
using numeric_digits::IntegerThatFits;
using numeric_digits::kDigitPairs;
using numeric_digits::kPowersOf10Below2To32;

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
  if (!IntegerThatFits(value, width, out)) FillAsterisks(width, out);
}

bool FormatIntegerNoFit(int width, char* out) {
  FillAsterisks(width, out);
  return false;
}


int IntegerLength(std::int32_t value) {
  const bool negative = value < 0;
  const std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value)
                                           : static_cast<std::uint32_t>(value);
  int digits = 1;
  while (digits < 10 && magnitude >= kPowersOf10Below2To32[digits]) ++digits;
  return digits + (negative ? 1 : 0);
}

namespace {


constexpr std::uint64_t kPowersOf5[fixed_text::kExactMaxDigits + 1] = {
    1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125};

// The magnitude of `value` times 10^digits (0 to kExactMaxDigits) rounded to
// an integer, into `scaled`; false for NaN, the infinities and a result
// above `limit`. The magnitude is significand * 2^exponent exactly, the
// significand below 2^24; times 10^digits it is significand * 5^digits
// (below 2^45) times 2^(exponent + digits). The rounding is to nearest on
// that exact value, a tie to the even neighbour: what a correctly rounded
// conversion gives. No floating-point operation takes part, so the rounding
// mode and precision of the processor's arithmetic do not matter.
// Inlined into both callers, which each row of the result file passes.
[[gnu::always_inline]] inline bool ScaledMagnitude(float value, int digits, std::uint64_t limit,
                                                   std::uint64_t& scaled) {
  const std::uint32_t bits = BitCast<std::uint32_t>(value);
  const std::uint32_t biased = (bits >> 23) & 0xFF;
  if (biased == 0xFF) return false;  // NaN and the infinities.
  std::uint64_t significand = bits & 0x7FFFFF;
  int exponent = -149;  // Zero and the subnormals.
  if (biased != 0) {
    significand |= std::uint64_t{1} << 23;
    exponent = static_cast<int>(biased) - 150;
  }
  const std::uint64_t product = significand * kPowersOf5[digits];
  const int shift = exponent + digits;
  if (shift >= 0) {
    if (shift > 63 || product > (limit >> shift)) return false;
    scaled = product << shift;
    return true;
  }
  if (-shift > 45) {
    scaled = 0;  // Below half a unit of the last decimal (product < 2^45).
    return true;
  }
  // Half a unit less one, and one more where the unit's digit is odd: a
  // rest above half carries, and so does half itself towards an even unit.
  const int right = -shift;
  const std::uint64_t half = std::uint64_t{1} << (right - 1);
  scaled = (product + (half - 1) + ((product >> right) & 1)) >> right;
  return scaled <= limit;
}

}  // namespace

namespace {

// FormatFixedShort for `kDigits` decimals, which the compiler then divides
// by with multiplications.
template <int kDigits>
[[gnu::always_inline]] inline bool FixedShort(float value, int width, char* out) {
  // The scaled magnitude as fixed_text::Exact finds it, here only when it
  // fits 32 bits.
  std::uint64_t scaled;
  if (!ScaledMagnitude(value, kDigits, 0xFFFFFFFF, scaled)) return false;
  const std::uint32_t bits = BitCast<std::uint32_t>(value);
  const auto scaled32 = static_cast<std::uint32_t>(scaled);
  constexpr std::uint32_t kUnit = kPowersOf10Below2To32[kDigits];
  const std::uint32_t integer = scaled32 / kUnit;
  std::uint32_t fraction = scaled32 % kUnit;

  // From the field's right end: the decimals, the point, the integer
  // digits (none for an integer part of zero), then a "0" when a position
  // is spare after the sign, the sign, the blanks; asterisks over all of it
  // when the sign, the integer digits, the point and the decimals do not
  // fit.
  const bool negative = (bits >> 31) != 0;
  // Places for the integer digits, after the sign; none of them for an
  // integer part of zero.
  const int room = width - kDigits - 1 - (negative ? 1 : 0);
  if (room < 0 || (integer != 0 && room < 10 && integer >= kPowersOf10Below2To32[room])) {
    FillAsterisks(width, out);
    return true;
  }
  char* p = out + width;
  if constexpr (kDigits % 2 != 0) {
    const std::uint32_t rest = fraction / 10;
    *--p = static_cast<char>('0' + (fraction - rest * 10));
    fraction = rest;
  }
  for (int left = kDigits - kDigits % 2; left > 0; left -= 2) {
    const std::uint32_t rest = fraction / 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (fraction - rest * 100), 2);
    fraction = rest;
  }
  *--p = '.';
  if (integer != 0) {
    p = DigitsBefore(p, integer);
  } else if (room > 0) {
    *--p = '0';
  }
  if (negative) *--p = '-';
  BlanksBefore(p, out);
  return true;
}

// The short way for each number of decimals it takes, each a function of
// its own.
constexpr bool (*kFixedShort[])(float, int, char*) = {
    FixedShort<0>, FixedShort<1>, FixedShort<2>, FixedShort<3>, FixedShort<4>,
    FixedShort<5>, FixedShort<6>, FixedShort<7>, FixedShort<8>, FixedShort<9>};
static_assert(std::size(kFixedShort) == fixed_text::kExactMaxDigits + 1);

}  // namespace

// A fixed-point field of kDigits decimals, the short way where it takes
// the value.
template <int kDigits>
void FormatFixedDigits(float value, int width, char* out) {
  if (!FixedShort<kDigits>(value, width, out)) FormatFixedByText(value, width, kDigits, out);
}
template void FormatFixedDigits<0>(float, int, char*);
template void FormatFixedDigits<1>(float, int, char*);
template void FormatFixedDigits<2>(float, int, char*);
template void FormatFixedDigits<3>(float, int, char*);
template void FormatFixedDigits<4>(float, int, char*);
template void FormatFixedDigits<5>(float, int, char*);
template void FormatFixedDigits<6>(float, int, char*);
template void FormatFixedDigits<7>(float, int, char*);
template void FormatFixedDigits<8>(float, int, char*);
template void FormatFixedDigits<9>(float, int, char*);
static_assert(std::size(kFixedFieldWriters) == fixed_text::kExactMaxDigits + 1);

bool FormatFixedShort(float value, int width, int digits, char* out) {
  return static_cast<unsigned>(digits) < std::size(kFixedShort) &&
         kFixedShort[digits](value, width, out);
}

void FormatFixed(float value, int width, int digits, char* out) {
  if (const FixedFieldWriter writer = FixedWriterFor(digits)) {
    writer(value, width, out);
  } else {
    FormatFixedByText(value, width, digits, out);
  }
}

void FormatFixedByText(float value, int width, int digits, char* out) {
  if (!std::isfinite(value)) {
    FormatNonFinite(value, width, out);
    return;
  }
  const bool negative = std::signbit(value);

  // The exact short path covers the fields of every layout the program has
  // and any magnitude a score can take; the general one the rest.
  char text[fixed_text::kGeneralTextSize];
  int text_length = fixed_text::Exact(value, digits, text);
  if (text_length == 0) text_length = fixed_text::General(value, digits, text);
  if (text_length == 0) {  // Cannot happen with the sizes above.
    FillAsterisks(width, out);
    return;
  }

  // The text is "0" for an integer part that rounds to nothing; the field
  // shows that zero only when it has a position to spare. With no decimals
  // there is no point in the text, but the field always has one.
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

  // Byte by byte: the fields are a few bytes wide, shorter than what a
  // call of memset or memcpy costs.
  char* p = out;
  for (int i = 0; i < blanks; ++i) *p++ = ' ';
  if (negative) *p++ = '-';
  if (leading_zero) *p++ = '0';
  for (int i = 0; i < integer_length; ++i) *p++ = text[i];
  *p++ = '.';
  const char* decimals = text + text_length - digits;
  for (int i = 0; i < digits; ++i) *p++ = decimals[i];
}

namespace fixed_text {
namespace {

constexpr std::uint64_t kPowersOf10[kExactMaxDigits + 1] = {
    1,      10,      100,      1000,      10000,
    100000, 1000000, 10000000, 100000000, 1000000000};

}  // namespace

int Exact(float value, int digits, char* text) {
  if (digits < 0 || digits > kExactMaxDigits) return 0;
  std::uint64_t scaled;
  if (!ScaledMagnitude(value, digits, std::numeric_limits<std::uint64_t>::max(), scaled)) {
    return 0;
  }

  const std::uint64_t unit = kPowersOf10[digits];
  // Below 10^9: 32-bit arithmetic, which costs less per digit.
  auto fraction = static_cast<std::uint32_t>(scaled % unit);
  const auto integer =
      std::to_chars(text, text + kExactTextSize, scaled / unit);
  char* p = integer.ptr;
  if (digits == 0) return static_cast<int>(p - text);
  *p = '.';
  for (int i = digits; i > 0; --i) {
    p[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return static_cast<int>(p + 1 + digits - text);
}

int General(float value, int digits, char* text) {
  // Widening to double is exact, and to_chars rounds the exact value
  // correctly with ties to even, so the stored float decides the digits.
  const double magnitude = std::fabs(static_cast<double>(value));
  const auto result = FixedToChars(text, text + kGeneralTextSize, magnitude, digits);
  if (result.ec != std::errc()) return 0;
  return static_cast<int>(result.ptr - text);
}

}  // namespace fixed_text
}  // namespace kestravoln
