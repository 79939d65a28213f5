#include "layout/remembered_fields.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "layout/numeric_field.h"

namespace kestravoln {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr float kFloatTrueMin = std::numeric_limits<float>::denorm_min();

struct FixedField {
  int width;
  int digits;
};

std::string Fresh(float value, FixedField f) {
  std::string field(f.width, '#');
  FormatFixed(value, f.width, f.digits, field.data());
  return field;
}
std::string Fresh(std::int32_t value, int width) {
  std::string field(width, '#');
  FormatInteger(value, width, field.data());
  return field;
}

// A field copied from memory must be the one a fresh conversion gives: for
// every width, the same value met at another width just before, the signs
// of zero and NaN, the widest values, asterisks, and fields too wide to be
// remembered.
TEST(RememberedFields, EqualFreshlyConvertedFields) {
  const float reals[] = {0.0f, -0.0f, 3.0f, 6.3f, 14806.0f, 99999.999f, -9999.999f,
                         1e30f, kFloatMax, -kFloatMax, kFloatTrueMin, kInf, -kInf,
                         kNaN, -kNaN};
  const std::int32_t integers[] = {0, 3, 8, -999, 14806, 99999999, -9999999,
                                   100000000, INT32_MIN, INT32_MAX};
  const FixedField fixed_fields[] = {{9, 3}, {7, 3}, {6, 3}, {5, 3}, {6, 1}, {16, 3}, {17, 3}};
  const int integer_widths[] = {8, 7, 5, 4, 16, 17};

  RememberedFields remembered;
  for (int pass = 0; pass < 2; ++pass) {  // the second pass meets every field again
    for (const float value : reals) {
      for (const FixedField& f : fixed_fields) {
        std::string field(f.width, '#');
        remembered.Fixed(value, f.width, f.digits, field.data());
        EXPECT_EQ(field, Fresh(value, f))
            << "f" << f.width << "." << f.digits << " of " << value << ", pass " << pass;
      }
    }
    for (const std::int32_t value : integers) {
      for (const int width : integer_widths) {
        std::string field(width, '#');
        remembered.Integer(value, width, field.data());
        EXPECT_EQ(field, Fresh(value, width)) << "i" << width << " of " << value << ", pass " << pass;
      }
    }
  }
}

// Many values at one width: more of them than the tables have slots, so
// that different values must meet in one slot; each field must still be
// its own value's, whichever value the slot held before.
TEST(RememberedFields, DifferentValuesInOneSlotKeepTheirOwnFields) {
  constexpr int kValues = 3 * 4096;
  RememberedFields remembered;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kValues; ++i) {
      const std::int32_t number = 1 + 7 * i;
      std::string integer(8, '#');
      remembered.Integer(number, 8, integer.data());
      ASSERT_EQ(integer, Fresh(number, 8)) << "i8 of " << number << ", pass " << pass;
      const float score = static_cast<float>(i) * 0.25f;
      std::string fixed(9, '#');
      remembered.Fixed(score, 9, 3, fixed.data());
      ASSERT_EQ(fixed, Fresh(score, FixedField{9, 3})) << "f9.3 of " << score << ", pass " << pass;
    }
  }
}

// Every width a field may be remembered at, and the first one past it,
// each field between guard bytes: met once and met again, it is the fresh
// field, and no byte around it changes.
TEST(RememberedFields, EveryWidthCopiedWhole) {
  constexpr int kGuard = 8;
  RememberedFields remembered;
  for (int width = 1; width <= 17; ++width) {
    for (int pass = 0; pass < 2; ++pass) {  // the second pass copies from memory
      for (const std::int32_t value : {0, 7, -42, 123456789, INT32_MIN}) {
        std::string buffer(kGuard + width + kGuard, '#');
        remembered.Integer(value, width, buffer.data() + kGuard);
        EXPECT_EQ(buffer, std::string(kGuard, '#') + Fresh(value, width) + std::string(kGuard, '#'))
            << "i" << width << " of " << value << ", pass " << pass;
      }
      for (const float value : {0.5f, -3.25f, 12345.678f, kNaN}) {
        const FixedField f{width, width > 3 ? 2 : 0};
        std::string buffer(kGuard + width + kGuard, '#');
        remembered.Fixed(value, f.width, f.digits, buffer.data() + kGuard);
        EXPECT_EQ(buffer, std::string(kGuard, '#') + Fresh(value, f) + std::string(kGuard, '#'))
            << "f" << width << "." << f.digits << " of " << value << ", pass " << pass;
      }
    }
  }
}

}  // namespace
}  // namespace kestravoln
