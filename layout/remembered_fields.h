// Integer and fixed-point fields remembered by value, width and decimals, so
// that a field written before is copied instead of converted again. That
// pays where the same values come back many times, as each record's
// position and score do in the pair lines of a number that many records
// carry; elsewhere filling the tables would cost more than it saves. Every
// field it gives is the one FormatInteger or FormatFixed gives.
#ifndef KESTRAVOLN_LAYOUT_REMEMBERED_FIELDS_H_
#define KESTRAVOLN_LAYOUT_REMEMBERED_FIELDS_H_

#include <cstdint>

namespace kestravoln {

class RememberedFields {
 public:
  // As FormatInteger and FormatFixed.
  void Integer(std::int32_t value, int width, char* out);
  void Fixed(float value, int width, int digits, char* out);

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

  template <typename Compose>
  static void Write(Table& table, std::uint32_t bits, int width, int digits, char* out,
                    Compose compose);

  Table integers_{};
  Table fixed_{};
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_REMEMBERED_FIELDS_H_
