#include "layout/remembered_fields.h"

#include <bit>
#include <cstring>

#include "base/copy_bytes.h"
#include "layout/numeric_field.h"
#include "base/number_conversions.h"

namespace kestravoln {

// Writes the field of the value with `bits` to `out`: the remembered one
// when `table` holds it, else the one `compose` writes, which is then kept.
template <typename Compose>
void RememberedFields::Write(Table& table, std::uint32_t bits, int width, int digits,
                             char* out, Compose compose) {
  if (width < 1 || width > kMaxWidth) {
    compose();
    return;
  }
  Slot& slot = table[(bits * 2654435761u) >> (32 - kSlotsLog2)];
  if (slot.width == width && slot.digits == digits && slot.bits == bits) {
    CopyBytes(out, slot.bytes, static_cast<std::size_t>(width));
    return;
  }
  compose();
  slot.bits = bits;
  slot.width = static_cast<std::uint8_t>(width);
  slot.digits = static_cast<std::uint8_t>(digits);
  CopyBytes(slot.bytes, out, static_cast<std::size_t>(width));
}

void RememberedFields::Integer(std::int32_t value, int width, char* out) {
  Write(integers_, static_cast<std::uint32_t>(value), width, 0, out,
        [&] { FormatInteger(value, width, out); });
}

void RememberedFields::Fixed(float value, int width, int digits, char* out) {
  Write(fixed_, BitCast<std::uint32_t>(value), width, digits, out,
        [&] { FormatFixed(value, width, digits, out); });
}

}  // namespace kestravoln
