/*
 * Converts a field the tables lack straight into the caller's buffer, then copies it from there
 * into its slot, replacing whatever field the slot held.
 */
#include "layout/remembered_fields.h"

#include "base/number_conversions.h"
#include "layout/numeric_field.h"

namespace kestravoln {

void RememberedFields::Keep(Table& table, std::uint32_t bits, int width, int digits,
                            const char* out) {
  // A width of 0 marks an empty slot, and one of 17 would run past the slot's 16 bytes.
  if (width < 1 || width > kMaxWidth) return;
  Slot& slot = SlotOf(table, bits);
  slot.bits = bits;
  slot.width = static_cast<std::uint8_t>(width);
  slot.digits = static_cast<std::uint8_t>(digits);
  CopyBytes(slot.bytes, out, static_cast<std::size_t>(width));
}

void RememberedFields::Convert(std::int32_t value, int width, char* out) {
  FormatInteger(value, width, out);
  Keep(integers_, static_cast<std::uint32_t>(value), width, 0, out);
}

void RememberedFields::Convert(float value, int width, int digits, char* out) {
  FormatFixed(value, width, digits, out);
  Keep(fixed_, BitCast<std::uint32_t>(value), width, digits, out);
}

}  // namespace kestravoln
