// Integer and fixed-point fields: one number turned into exactly `width`
// bytes of a record, right-aligned, asterisks when it does not fit.
#ifndef KESTRAVOLN_LAYOUT_NUMERIC_FIELD_H_
#define KESTRAVOLN_LAYOUT_NUMERIC_FIELD_H_

#include <cstdint>
#include <iterator>
#include <limits>

#include "layout/numeric_digits.h"

namespace kestravoln {

// The widest field a layout may give; the program's widest is 9.
inline constexpr int kMaxFieldWidth = 255;

// Writes `value` as an integer field of `width` bytes (1 to kMaxFieldWidth)
// to `out`: a minus sign for a negative value, no leading zeros.
void FormatInteger(std::int32_t value, int width, char* out);

// The same, telling whether the value's digits and sign fit the field:
// false where they do not, and the field is asterisks. Inline, as the
// writer of a fixed record takes it.
bool FormatIntegerNoFit(int width, char* out);  // asterisks, and false
[[gnu::always_inline]] inline bool FormatIntegerFits(std::int32_t value, int width, char* out) {
  return numeric_digits::IntegerThatFits(value, width, out) || FormatIntegerNoFit(width, out);
}

// The most bytes an integer takes: the ten digits of -2147483648 and its
// sign.
inline constexpr int kLongestInteger = 11;

// The bytes of `value`'s digits and sign alone, 1 to kLongestInteger: the
// narrowest integer field that holds it.
int IntegerLength(std::int32_t value);

// Writes `value` as a fixed-point field of `width` bytes (1 to
// kMaxFieldWidth) with `digits` digits after the point (0 to width) to
// `out`: the stored value correctly rounded, ties to even; a minus sign
// whenever the sign bit is set; a "0" before the point only when a position
// is spare; NaN, Inf and Infinity for the values that are no numbers.
void FormatFixed(float value, int width, int digits, char* out);

// FormatFixed with a number of decimals fixed beforehand (the writer of a
// layout's field): FixedWriterFor(digits) writes as FormatFixed(value,
// width, digits, out) does, for 0 to 9 (fixed_text::kExactMaxDigits)
// decimals; null for more. A layout's program keeps it for each of its
// fixed record's fields when the program is built.
using FixedFieldWriter = void (*)(float value, int width, char* out);
template <int kDigits>
void FormatFixedDigits(float value, int width, char* out);
inline constexpr FixedFieldWriter kFixedFieldWriters[] = {
    &FormatFixedDigits<0>, &FormatFixedDigits<1>, &FormatFixedDigits<2>, &FormatFixedDigits<3>,
    &FormatFixedDigits<4>, &FormatFixedDigits<5>, &FormatFixedDigits<6>, &FormatFixedDigits<7>,
    &FormatFixedDigits<8>, &FormatFixedDigits<9>};
constexpr FixedFieldWriter FixedWriterFor(int digits) {
  return static_cast<unsigned>(digits) < std::size(kFixedFieldWriters) ? kFixedFieldWriters[digits]
                                                                       : nullptr;
}

// The two ways FormatFixed takes. FormatFixedShort writes the field
// straight from the value's scaled magnitude (as fixed_text::Exact finds
// it) when that fits 32 bits and `digits` is at most
// fixed_text::kExactMaxDigits, and returns whether it did; it writes
// nothing when it declines. FormatFixedByText, the general way, lays out
// the text of fixed_text::Exact or fixed_text::General, for every value.
bool FormatFixedShort(float value, int width, int digits, char* out);
void FormatFixedByText(float value, int width, int digits, char* out);

// The two ways FormatFixed gets the digits of a value's magnitude, in the
// text std::to_chars gives in fixed notation with `digits` decimals ("0.500",
// "12", "204.000"); each returns the length of the text it wrote to `text`.
namespace fixed_text {

// The most decimals that Exact takes on.
inline constexpr int kExactMaxDigits = 9;

// Room that Exact needs: twenty digits, the point and the decimals.
inline constexpr int kExactTextSize = 20 + 1 + kExactMaxDigits;

// Exact integer arithmetic on the float's bits: the magnitude times
// 10^digits, rounded to an integer with ties to even, then split at the
// point. Returns 0, and writes nothing, for NaN, the infinities, `digits`
// outside 0 to kExactMaxDigits, and a magnitude whose scaled value does not
// fit 64 bits.
int Exact(float value, int digits, char* text);

// Room that General needs: the integer digits of the largest finite float
// (3.4e38 has 39 of them), the point and up to kMaxFieldWidth decimals.
inline constexpr int kGeneralTextSize =
    std::numeric_limits<float>::max_exponent10 + 1 + 1 + kMaxFieldWidth;

// std::to_chars on the magnitude widened to double, for every finite value
// and `digits` from 0 to kMaxFieldWidth; `text` holds kGeneralTextSize
// bytes. Returns 0 only if the text does not fit them.
int General(float value, int digits, char* text);

}  // namespace fixed_text

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_NUMERIC_FIELD_H_
