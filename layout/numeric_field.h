// Integer and fixed-point fields: one number turned into exactly `width`
// bytes of a record, right-aligned, asterisks when it does not fit.
#ifndef KESTRAVOLN_LAYOUT_NUMERIC_FIELD_H_
#define KESTRAVOLN_LAYOUT_NUMERIC_FIELD_H_

#include <cstdint>

namespace kestravoln {

// The widest field a layout may give; the program's widest is 9.
inline constexpr int kMaxFieldWidth = 255;

// Writes `value` as an integer field of `width` bytes (1 to kMaxFieldWidth)
// to `out`: a minus sign for a negative value, no leading zeros.
void FormatInteger(std::int32_t value, int width, char* out);

// Writes `value` as a fixed-point field of `width` bytes (1 to
// kMaxFieldWidth) with `digits` digits after the point (0 to width) to
// `out`: the stored value correctly rounded, ties to even; a minus sign
// whenever the sign bit is set; a "0" before the point only when a position
// is spare; NaN, Inf and Infinity for the values that are no numbers.
void FormatFixed(float value, int width, int digits, char* out);

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_NUMERIC_FIELD_H_
