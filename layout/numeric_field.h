// Integer and fixed-point fields: one number turned into exactly `width`
// bytes of a record, right-aligned, asterisks when it does not fit.
#ifndef KESTRAVOLN_LAYOUT_NUMERIC_FIELD_H_
#define KESTRAVOLN_LAYOUT_NUMERIC_FIELD_H_

#include <cstdint>

namespace kestravoln {

// Writes `value` as an integer field of `width` bytes (1 to 255) to `out`.
void FormatInteger(std::int32_t value, int width, char* out);

// Writes `value` as a fixed-point field of `width` bytes (1 to 255) with
// `digits` digits after the point (0 to width) to `out`.
void FormatFixed(float value, int width, int digits, char* out);

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_NUMERIC_FIELD_H_
