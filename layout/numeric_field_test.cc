#include "layout/numeric_field.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace kestravoln {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr float kFloatTrueMin = std::numeric_limits<float>::denorm_min();

// The field is written into a larger buffer pre-filled with a marker; any
// byte touched past the field fails the test.
constexpr int kBufferSize = 300;

std::string Untouched(const char* buffer, int width) {
  return std::string(buffer + width, buffer + kBufferSize);
}

std::string Fixed(float value, int width, int digits) {
  char buffer[kBufferSize];
  std::fill(buffer, buffer + kBufferSize, '#');
  FormatFixed(value, width, digits, buffer);
  EXPECT_EQ(Untouched(buffer, width), std::string(kBufferSize - width, '#'))
      << "wrote past a field of width " << width;
  return std::string(buffer, width);
}

std::string Integer(std::int32_t value, int width) {
  char buffer[kBufferSize];
  std::fill(buffer, buffer + kBufferSize, '#');
  FormatInteger(value, width, buffer);
  EXPECT_EQ(Untouched(buffer, width), std::string(kBufferSize - width, '#'))
      << "wrote past a field of width " << width;
  return std::string(buffer, width);
}

// The fixed-point fields the program uses, in the column order below.
struct FixedField {
  int width;
  int digits;
};
constexpr FixedField kFixedFields[] = {{5, 3}, {6, 3}, {7, 3}, {9, 3}, {6, 1}};

struct FixedRow {
  float value;
  const char* expected[5];  // f5.3, f6.3, f7.3, f9.3, f6.1
};

TEST(FormatFixedTest, ProgramFields) {
  const FixedRow rows[] = {
      {6.30f, {"6.300", " 6.300", "  6.300", "    6.300", "   6.3"}},
      {11.9f, {"*****", "11.900", " 11.900", "   11.900", "  11.9"}},
      {204.0f, {"*****", "******", "204.000", "  204.000", " 204.0"}},
      {3.05f, {"3.050", " 3.050", "  3.050", "    3.050", "   3.0"}},
      {0.5f, {"0.500", " 0.500", "  0.500", "    0.500", "   0.5"}},
      {0.0f, {"0.000", " 0.000", "  0.000", "    0.000", "   0.0"}},
      {-0.0f, {"-.000", "-0.000", " -0.000", "   -0.000", "  -0.0"}},
      {0.0005f, {"0.001", " 0.001", "  0.001", "    0.001", "   0.0"}},
      {0.0004f, {"0.000", " 0.000", "  0.000", "    0.000", "   0.0"}},
      {0.0625f, {"0.062", " 0.062", "  0.062", "    0.062", "   0.1"}},
      {0.1875f, {"0.188", " 0.188", "  0.188", "    0.188", "   0.2"}},
      {2.25f, {"2.250", " 2.250", "  2.250", "    2.250", "   2.2"}},
      {2.75f, {"2.750", " 2.750", "  2.750", "    2.750", "   2.8"}},
      {9.9994f, {"9.999", " 9.999", "  9.999", "    9.999", "  10.0"}},
      {9.9995f, {"*****", "10.000", " 10.000", "   10.000", "  10.0"}},
      {99.9995f, {"*****", "99.999", " 99.999", "   99.999", " 100.0"}},
      {99.9996f, {"*****", "******", "100.000", "  100.000", " 100.0"}},
      {999.9995f, {"*****", "******", "*******", " 1000.000", "1000.0"}},
      {1000.0f, {"*****", "******", "*******", " 1000.000", "1000.0"}},
      {-0.04f, {"-.040", "-0.040", " -0.040", "   -0.040", "  -0.0"}},
      {-0.5f, {"-.500", "-0.500", " -0.500", "   -0.500", "  -0.5"}},
      {-1.5f, {"*****", "-1.500", " -1.500", "   -1.500", "  -1.5"}},
      {-9.0f, {"*****", "-9.000", " -9.000", "   -9.000", "  -9.0"}},
      {-100.0f, {"*****", "******", "*******", " -100.000", "-100.0"}},
      {12345.678f, {"*****", "******", "*******", "12345.678", "******"}},
      {100000.0f, {"*****", "******", "*******", "*********", "******"}},
      {kInf, {"  Inf", "   Inf", "    Inf", " Infinity", "   Inf"}},
      {-kInf, {" -Inf", "  -Inf", "   -Inf", "-Infinity", "  -Inf"}},
      {kNaN, {"  NaN", "   NaN", "    NaN", "      NaN", "   NaN"}},
  };
  for (const FixedRow& row : rows) {
    for (int i = 0; i < 5; ++i) {
      const FixedField field = kFixedFields[i];
      EXPECT_EQ(Fixed(row.value, field.width, field.digits), row.expected[i])
          << "f" << field.width << "." << field.digits << " of " << row.value;
    }
  }
}

struct FixedCase {
  float value;
  int width;
  int digits;
  std::string expected;
};

TEST(FormatFixedTest, Edges) {
  const FixedCase cases[] = {
      // Largest values that fit each field, and the first that do not.
      {9.999f, 5, 3, "9.999"},
      {10.0f, 5, 3, "*****"},
      {99.999f, 6, 3, "99.999"},
      {100.0f, 6, 3, "******"},
      {999.999f, 7, 3, "999.999"},
      {1000.0f, 7, 3, "*******"},
      {99999.99f, 9, 3, "99999.992"},  // Stored as 99999.9921875.
      {9999.9f, 6, 1, "9999.9"},
      {9999.95f, 6, 1, "******"},  // Stored above the tie, rounds up.
      // Negative: the minus takes a position.
      {-0.9994f, 5, 3, "-.999"},
      {-0.9996f, 5, 3, "*****"},  // Reaches 1.000 by rounding.
      {-9.999f, 6, 3, "-9.999"},
      {-9.9995f, 6, 3, "******"},
      {-99.999f, 7, 3, "-99.999"},
      {-99.9996f, 7, 3, "*******"},
      {-9999.999f, 9, 3, "-9999.999"},
      {-10000.0f, 9, 3, "*********"},
      {-999.9f, 6, 1, "-999.9"},
      {-999.95f, 6, 1, "******"},
      // A negative value that rounds to zero keeps its minus.
      {-0.0004f, 5, 3, "-.000"},
      {-0.0004f, 6, 3, "-0.000"},
      // No decimals: the point stays, ties go to even.
      {2.5f, 3, 0, " 2."},
      {3.5f, 3, 0, " 4."},
      {0.4f, 2, 0, "0."},
      {0.4f, 1, 0, "."},
      {-0.4f, 2, 0, "-."},
      {5.0f, 1, 0, "*"},
      // As many decimals as the width.
      {0.0f, 3, 3, "***"},
      // A NaN never shows its sign.
      {-kNaN, 5, 3, "  NaN"},
      // The long name of an infinity only when all of it fits, and
      // asterisks when not even the short one does.
      {kInf, 8, 0, "Infinity"},
      {kInf, 7, 0, "    Inf"},
      {-kInf, 9, 0, "-Infinity"},
      {-kInf, 8, 0, "    -Inf"},
      {kInf, 3, 0, "Inf"},
      {kInf, 2, 0, "**"},
      {-kInf, 4, 0, "-Inf"},
      {-kInf, 3, 0, "***"},
      {kNaN, 3, 0, "NaN"},
      {kNaN, 2, 0, "**"},
      // The widest fields: every integer digit of the largest float, and
      // the exact decimal expansion of the smallest one.
      {kFloatMax, 255, 200,
       std::string(15, ' ') + "340282346638528859811704183484516925440." +
           std::string(200, '0')},
      {-kFloatMax, 255, 214,
       "-340282346638528859811704183484516925440." + std::string(214, '0')},
      {-kFloatMax, 255, 215, std::string(255, '*')},
      {kFloatTrueMin, 255, 254,
       "." + std::string(44, '0') +
           "1401298464324817070923729583289916131280261941876515771757068283"
           "88979108268586060148663818836212158203125" +
           std::string(254 - 149, '0')},
      {kFloatTrueMin, 255, 255, std::string(255, '*')},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(Fixed(c.value, c.width, c.digits), c.expected)
        << "f" << c.width << "." << c.digits << " of " << c.value;
  }
}

struct IntegerRow {
  std::int32_t value;
  const char* expected[4];  // i4, i5, i7, i8
};

TEST(FormatIntegerTest, ProgramFields) {
  constexpr int kWidths[] = {4, 5, 7, 8};
  const IntegerRow rows[] = {
      {0, {"   0", "    0", "      0", "       0"}},
      {120, {" 120", "  120", "    120", "     120"}},
      {2000, {"2000", " 2000", "   2000", "    2000"}},
      {14806, {"****", "14806", "  14806", "   14806"}},
      {100000, {"****", "*****", " 100000", "  100000"}},
      {-999, {"-999", " -999", "   -999", "    -999"}},
      {-10000, {"****", "*****", " -10000", "  -10000"}},
      {INT32_MIN, {"****", "*****", "*******", "********"}},
  };
  for (const IntegerRow& row : rows) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Integer(row.value, kWidths[i]), row.expected[i])
          << "i" << kWidths[i] << " of " << row.value;
    }
  }
}

struct IntegerCase {
  std::int32_t value;
  int width;
  std::string expected;
};

TEST(FormatIntegerTest, Edges) {
  const IntegerCase cases[] = {
      // Largest values that fit each field and the first that do not; the
      // minus counts.
      {9999, 4, "9999"},
      {10000, 4, "****"},
      {-999, 4, "-999"},
      {-1000, 4, "****"},
      {99999, 5, "99999"},
      {100000, 5, "*****"},
      {-9999, 5, "-9999"},
      {-10000, 5, "*****"},
      {9999999, 7, "9999999"},
      {10000000, 7, "*******"},
      {-999999, 7, "-999999"},
      {-1000000, 7, "*******"},
      {99999999, 8, "99999999"},
      {100000000, 8, "********"},
      {-9999999, 8, "-9999999"},
      {-10000000, 8, "********"},
      // The extremes of 32 bits, in fields that hold them.
      {INT32_MIN, 10, "**********"},
      {INT32_MIN, 11, "-2147483648"},
      {INT32_MIN, 12, " -2147483648"},
      {INT32_MAX, 10, "2147483647"},
      {0, 1, "0"},
      {-1, 1, "*"},
      {7, 255, std::string(254, ' ') + "7"},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(Integer(c.value, c.width), c.expected)
        << "i" << c.width << " of " << c.value;
  }
}

}  // namespace
}  // namespace kestravoln
