// Integer and fixed-point fields remembered by value, width and decimals, so
// that a field written before is copied instead of converted again. That
// pays where the same values come back many times, as each record's
// position and score do in the pair lines of a number that many records
// carry; elsewhere filling the tables would cost more than it saves. Every
// field it gives is the one FormatInteger or FormatFixed gives.
#ifndef KESTRAVOLN_LAYOUT_REMEMBERED_FIELDS_H_
#define KESTRAVOLN_LAYOUT_REMEMBERED_FIELDS_H_

#include <cstdint>
#include <cstring>

#include "base/copy_bytes.h"

namespace kestravoln {

class RememberedFields {
 public:
  // As FormatInteger and FormatFixed. A field remembered is copied here;
  // any other is converted, and remembered, out of line.
  void Integer(std::int32_t value, int width, char* out) {
    const auto bits = static_cast<std::uint32_t>(value);
    if (!CopyRemembered(integers_, bits, width, 0, out)) Convert(value, width, out);
  }
  void Fixed(float value, int width, int digits, char* out) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (!CopyRemembered(fixed_, bits, width, digits, out)) Convert(value, width, digits, out);
  }

 private:
  // Fields wider than this are always converted.
  static constexpr int kMaxWidth = 16;
  static constexpr int kSlotsLog2 = 12;

  // Direct-mapped on the value's bits: a slot holds the last field that
  // fell on it, and is empty while its width is 0. The tables start as
  // zeros, so an instance in static storage is initialized at compile time:
  // no code runs over it at start-up, and it takes no memory until used.
  struct Slot {
    std::uint32_t bits;
    std::uint8_t width;
    std::uint8_t digits;
    char bytes[kMaxWidth];
  };
  using Table = Slot[1 << kSlotsLog2];

  static Slot& SlotOf(Table& table, std::uint32_t bits) {
    return table[(bits * 2654435761u) >> (32 - kSlotsLog2)];
  }
  // Copies the field of the value with `bits` to `out` when `table` holds
  // it; false when it does not (a field wider than kMaxWidth never is).
  static bool CopyRemembered(Table& table, std::uint32_t bits, int width, int digits, char* out) {
    const Slot& slot = SlotOf(table, bits);
    if (slot.width != width || slot.digits != digits || slot.bits != bits) return false;
    CopyBytes(out, slot.bytes, static_cast<std::size_t>(width));
    return true;
  }
  [[gnu::noinline]] void Convert(std::int32_t value, int width, char* out);
  [[gnu::noinline]] void Convert(float value, int width, int digits, char* out);
  // Keeps the field `out` of `width` bytes for the value with `bits`.
  static void Keep(Table& table, std::uint32_t bits, int width, int digits, const char* out);

  Table integers_{};
  Table fixed_{};
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_REMEMBERED_FIELDS_H_
