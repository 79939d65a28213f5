// The values of output statements, and the rule by which a numeric field
// takes one.
#ifndef KESTRAVOLN_LAYOUT_LAYOUT_VALUE_H_
#define KESTRAVOLN_LAYOUT_LAYOUT_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "layout/layout_program.h"
#include "layout/numeric_field.h"
#include "layout/remembered_fields.h"

namespace kestravoln {

// A number that names someone, a roster or mark number, as against a count,
// a position or a line number: a value of its own kind (see LayoutValue).
struct IdentityNumber {
  std::int32_t number;
};

// One value of an output statement: an integer, an identity number, a
// real or a text. Which field takes which, and how, is WriteNumericField's
// rule; a text field takes a text (of a number, no bytes).
class LayoutValue {
 public:
  enum Kind { kInteger, kIdentity, kReal, kText };
  LayoutValue(std::int32_t value) : kind_(kInteger) { number_.integer = value; }
  // The number's bits stand in the real's place too: see number_bits.
  LayoutValue(IdentityNumber value) : kind_(kIdentity) {
    number_.integer = value.number;
    std::memcpy(&number_.real, &value.number, sizeof number_.real);
  }
  LayoutValue(float value) : kind_(kReal) { number_.real = value; }
  LayoutValue(std::string_view value) : kind_(kText), text_(value) {}

  Kind kind() const { return kind_; }
  std::int32_t integer() const { return number_.integer; }
  float real() const { return number_.real; }
  std::string_view text() const { return text_; }

  // The integer and the real side by side, as bits (the one of the other
  // kind, and both of a text, 0; an identity number's in both): what a
  // numeric field shows of the value follows from them alone, so two
  // values with the same number bits give the same field. An identity
  // number other than 0 has bits no other value has; 0 those of the
  // integer 0, which every field holds.
  std::uint64_t number_bits() const {
    std::uint64_t bits;
    std::memcpy(&bits, &number_, sizeof bits);
    return bits;
  }

 private:
  Kind kind_;
  struct {
    std::int32_t integer = 0;
    float real = 0;
  } number_;
  static_assert(sizeof number_ == sizeof(std::uint64_t));
  std::string_view text_;
};

using LayoutValues = std::initializer_list<LayoutValue>;

// The room a numeric field of `width` may take: an integer field holds an
// identity number of any length.
constexpr std::size_t NumericFieldRoom(LayoutStep::Kind kind, int width) {
  return static_cast<std::size_t>(kind == LayoutStep::kInteger && width < kLongestInteger
                                      ? kLongestInteger
                                      : width);
}

// An identity number too wide for its field, written whole: its digits and
// sign, no blanks. Returns their length.
std::size_t WriteWholeNumber(std::int32_t number, char* out);

// How a numeric field takes a value: writes the field of `kind` (an
// integer or fixed-point field of `width`, `digits` decimals) for `value`
// to `out`, which has NumericFieldRoom bytes, and returns how many bytes it
// took.
//
// An integer field takes an integer or an identity number, or a real
// truncated towards zero; it is exactly its width wide, an integer whose
// digits and sign do not fit showing as asterisks. An identity number that
// does not fit takes as many columns as its digits and sign need instead,
// with no blanks, so that it is always readable; one that fits is written
// as an integer would be. A fixed-point field takes a real, or either kind
// of integer converted to a real. With `remembered`, a field it holds is
// copied rather than converted again; a fixed-point field is written by
// `fixed` where that is not null (FixedWriterFor(digits)).
[[gnu::always_inline]] inline std::size_t WriteNumericField(LayoutStep::Kind kind, int width,
                                                            int digits, const LayoutValue& value,
                                                            RememberedFields* remembered,
                                                            char* out,
                                                            FixedFieldWriter fixed = nullptr) {
  const auto field_width = static_cast<std::size_t>(width);
  if (kind == LayoutStep::kInteger) {
    const std::int32_t integer = value.kind() == LayoutValue::kReal
                                     ? static_cast<std::int32_t>(value.real())
                                     : value.integer();
    if (remembered == nullptr) {
      // Whether the value is an identity number matters only where it does
      // not fit.
      if (FormatIntegerFits(integer, width, out) || value.kind() != LayoutValue::kIdentity) {
        return field_width;
      }
    } else if (value.kind() != LayoutValue::kIdentity || IntegerLength(integer) <= width) {
      remembered->Integer(integer, width, out);
      return field_width;
    }
    return WriteWholeNumber(integer, out);
  }
  // The two kinds of integer come first.
  const float real = value.kind() <= LayoutValue::kIdentity ? static_cast<float>(value.integer())
                                                            : value.real();
  if (remembered != nullptr) {
    remembered->Fixed(real, width, digits, out);
  } else if (fixed != nullptr) {
    fixed(real, width, out);
  } else {
    FormatFixed(real, width, digits, out);
  }
  return field_width;
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_LAYOUT_VALUE_H_
