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

// While an active instance lives, the two functions above remember the
// fields they write (up to 16 bytes wide), by value, width and decimals,
// and copy a field written before instead of converting the value again.
// That pays where the same values come back many times, as each record's
// position and score do in the pair lines of a number that many records
// carry; elsewhere the memory the tables take would cost more than it saves.
class RememberFields {
 public:
  explicit RememberFields(bool active);
  ~RememberFields();
  RememberFields(const RememberFields&) = delete;
  RememberFields& operator=(const RememberFields&) = delete;

 private:
  bool active_;
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_NUMERIC_FIELD_H_
