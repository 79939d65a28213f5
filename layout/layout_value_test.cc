#include "layout/layout_value.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "layout/numeric_field.h"
#include "layout/remembered_fields.h"

namespace kestravoln {
namespace {

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// The field WriteNumericField writes for `value`, with the bytes it says it
// took and nothing beyond them: the room around it is a pattern that must
// stay where the field does not reach.
std::string Field(LayoutStep::Kind kind, int width, int digits, const LayoutValue& value,
                  RememberedFields* remembered = nullptr, FixedFieldWriter fixed = nullptr) {
  std::string room(NumericFieldRoom(kind, width) + 4, '#');
  const std::size_t took =
      WriteNumericField(kind, width, digits, value, remembered, room.data(), fixed);
  EXPECT_EQ(room.substr(took), std::string(room.size() - took, '#'));
  return room.substr(0, took);
}

// The rule, case by case, against the field writers it is made of.
TEST(NumericFieldValue, EachKindOfValueInEachKindOfField) {
  const auto integer = [](std::int32_t v, int width) {
    std::string field(static_cast<std::size_t>(width), ' ');
    FormatInteger(v, width, field.data());
    return field;
  };
  const auto fixed = [](float v, int width, int digits) {
    std::string field(static_cast<std::size_t>(width), ' ');
    FormatFixed(v, width, digits, field.data());
    return field;
  };
  const struct {
    LayoutValue value;
    int width;
    std::string field;
  } integer_fields[] = {
      // An integer: right-aligned, asterisks where it does not fit.
      {std::int32_t{14806}, 5, "14806"},
      {std::int32_t{123}, 5, "  123"},
      {std::int32_t{100000}, 5, "*****"},
      {std::int32_t{-10000}, 5, "*****"},
      {kIntMin, 11, "-2147483648"},
      // A real: truncated towards zero.
      {6.9f, 3, "  6"},
      {-6.9f, 3, " -6"},
      {-0.5f, 3, "  0"},
      {123456.7f, 5, "*****"},
      // An identity number: as an integer where it fits, else whole.
      {IdentityNumber{99999}, 5, "99999"},
      {IdentityNumber{123}, 5, "  123"},
      {IdentityNumber{100000}, 5, "100000"},
      {IdentityNumber{-10000}, 5, "-10000"},
      {IdentityNumber{kIntMax}, 5, "2147483647"},
      {IdentityNumber{kIntMin}, 1, "-2147483648"},
      {IdentityNumber{kIntMin}, 12, " -2147483648"},
      // A text: the integer 0.
      {std::string_view("12"), 3, "  0"},
  };
  RememberedFields remembered;
  for (const auto& c : integer_fields) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(Field(LayoutStep::kInteger, c.width, 0, c.value), c.field);
    // Remembered fields give the same, converted and then copied.
    EXPECT_EQ(Field(LayoutStep::kInteger, c.width, 0, c.value, &remembered), c.field);
    EXPECT_EQ(Field(LayoutStep::kInteger, c.width, 0, c.value, &remembered), c.field);
    if (c.value.kind() != LayoutValue::kIdentity) {
      const std::int32_t as_integer = c.value.kind() == LayoutValue::kReal
                                          ? static_cast<std::int32_t>(c.value.real())
                                          : c.value.integer();
      EXPECT_EQ(c.field, integer(as_integer, c.width));
    }
  }
  const struct {
    LayoutValue value;
    int width;
    int digits;
    std::string field;
  } fixed_fields[] = {
      {6.3f, 7, 3, "  6.300"},
      {-0.0f, 5, 3, "-.000"},
      {std::numeric_limits<float>::infinity(), 7, 3, "    Inf"},
      // Either kind of integer: converted to a real, never widened.
      {std::int32_t{7}, 6, 1, "   7.0"},
      {IdentityNumber{2024001}, 12, 1, "   2024001.0"},
      {IdentityNumber{2024001}, 5, 1, "*****"},
      {kIntMax, 14, 1, "  2147483648.0"},
      // A text: the real 0.
      {std::string_view("1.5"), 5, 3, "0.000"},
  };
  for (const auto& c : fixed_fields) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(Field(LayoutStep::kFixed, c.width, c.digits, c.value), c.field);
    EXPECT_EQ(Field(LayoutStep::kFixed, c.width, c.digits, c.value, &remembered), c.field);
    EXPECT_EQ(Field(LayoutStep::kFixed, c.width, c.digits, c.value, &remembered), c.field);
    EXPECT_EQ(Field(LayoutStep::kFixed, c.width, c.digits, c.value, nullptr,
                    FixedWriterFor(c.digits)),
              c.field);
    const float as_real = c.value.kind() == LayoutValue::kReal  ? c.value.real()
                          : c.value.kind() == LayoutValue::kText ? 0.0f
                                                                 : static_cast<float>(c.value.integer());
    EXPECT_EQ(c.field, fixed(as_real, c.width, c.digits));
  }
}

// Two values with the same number bits give the same field, whatever their
// kinds: what the writer's memory of a record's fields relies on.
TEST(NumericFieldValue, TheSameNumberBitsGiveTheSameField) {
  const LayoutValue values[] = {std::int32_t{0},    std::int32_t{7},    IdentityNumber{0},
                                IdentityNumber{7},  IdentityNumber{-1}, std::int32_t{-1},
                                0.0f,               -0.0f,              7.0f,
                                std::string_view("7"), std::string_view(""),
                                IdentityNumber{1084227584},  // the bits of 5.0f
                                5.0f};
  for (const LayoutValue& a : values) {
    for (const LayoutValue& b : values) {
      if (a.number_bits() != b.number_bits()) continue;
      for (const int width : {1, 3, 12}) {
        EXPECT_EQ(Field(LayoutStep::kInteger, width, 0, a), Field(LayoutStep::kInteger, width, 0, b))
            << a.number_bits() << " width " << width;
        EXPECT_EQ(Field(LayoutStep::kFixed, width, 1, a), Field(LayoutStep::kFixed, width, 1, b))
            << a.number_bits() << " width " << width;
      }
    }
  }
}

}  // namespace
}  // namespace kestravoln
