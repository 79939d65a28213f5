#include "layout/numeric_field.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "base/number_conversions.h"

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

// The exact short path against std::to_chars: the binade of scores,
// every tie that the program's fields can show, every exponent, and random
// bit patterns. The proof over every bit pattern is `make prove-fixed`.
class FixedTextTest : public testing::Test {
 protected:
  // Compares the two paths on `value`; `must_take` says that Exact has to
  // take the value on. Counts the values compared, and reports the first
  // few differences only, so a broken path does not flood the output.
  void Compare(float value, int digits, bool must_take) {
    char exact[fixed_text::kExactTextSize];
    char general[fixed_text::kGeneralTextSize];
    const int exact_length = fixed_text::Exact(value, digits, exact);
    if (exact_length == 0) {
      if (must_take && ++failures_ <= 10) {
        ADD_FAILURE() << "Exact declined " << Describe(value, digits);
      }
      return;
    }
    ++compared_;
    const int general_length = fixed_text::General(value, digits, general);
    if (std::string_view(exact, exact_length) !=
            std::string_view(general, general_length) &&
        ++failures_ <= 10) {
      ADD_FAILURE() << Describe(value, digits) << ": exact \""
                    << std::string_view(exact, exact_length)
                    << "\", to_chars \""
                    << std::string_view(general, general_length) << "\"";
    }
  }

  static std::string Describe(float value, int digits) {
    char bits[16];
    std::snprintf(bits, sizeof bits, "%08x",
                  static_cast<unsigned>(BitCast<std::uint32_t>(value)));
    return "bits " + std::string(bits) + " (" + std::to_string(value) +
           "), " + std::to_string(digits) + " decimals";
  }

  static float FromBits(std::uint32_t bits) {
    return BitCast<float>(bits);
  }

  long compared_ = 0;
  int failures_ = 0;
};

// The binade [64, 128), where scores out of 100 lie, at three decimals:
// every float of its first eighth, [64, 72), and every eighth float of the
// rest, each significand's last three bits taking every value in turn. (The
// whole binade takes seconds in the sanitizer build and under qemu.)
TEST_F(FixedTextTest, BinadeOfScores) {
  const std::uint32_t first = BitCast<std::uint32_t>(64.0f);
  const std::uint32_t eighth = BitCast<std::uint32_t>(72.0f);
  const std::uint32_t end = BitCast<std::uint32_t>(128.0f);
  long count = 0;
  for (std::uint32_t bits = first; bits < eighth; ++bits, ++count) {
    Compare(FromBits(bits), 3, true);
  }
  for (std::uint32_t bits = eighth, i = 0; bits < end; bits += 8, ++i, ++count) {
    Compare(FromBits(bits | (i & 7)), 3, true);
  }
  EXPECT_EQ(compared_, count);
  EXPECT_EQ(count, (1L << 20) + (7L << 17));
}

// Every value halfway between two results of the program's decimals that
// its fields can show (f9.3 up to 99999.999, f6.1 up to 9999.9): the odd
// multiples of 2^-(digits + 1), 1/16 for three decimals and 1/4 for one.
TEST_F(FixedTextTest, EveryTieTheFieldsShow) {
  struct Ties {
    int digits;
    float limit;
  };
  long ties = 0;
  for (const Ties t : {Ties{3, 100000.0f}, Ties{1, 10000.0f}}) {
    const float step = std::ldexp(1.0f, -(t.digits + 1));
    for (std::uint32_t odd = 1;; odd += 2) {
      const float tie = static_cast<float>(odd) * step;  // Exact.
      if (tie >= t.limit) break;
      Compare(odd % 4 == 1 ? tie : -tie, t.digits, true);
      ++ties;
    }
  }
  EXPECT_EQ(compared_, ties);
  EXPECT_EQ(ties, 100000L * 8 + 10000L * 2);
}

// Every exponent, subnormals and zero included, for every number of
// decimals Exact takes on and one past it: the lowest, highest and a
// spread of significands between.
TEST_F(FixedTextTest, EveryExponentAndDigits) {
  for (int digits = 0; digits <= fixed_text::kExactMaxDigits + 1; ++digits) {
    for (std::uint32_t biased = 0; biased < 0xFF; ++biased) {
      for (std::uint32_t low = 0; low < 64; ++low) {
        for (const std::uint32_t significand :
             {low, 0x7FFFFFu - low, low * 131071u}) {
          const std::uint32_t bits = biased << 23 | significand;
          // Below 2^(63 - 4 digits), times 10^digits is below 2^64.
          const bool must_take =
              digits <= fixed_text::kExactMaxDigits &&
              biased < static_cast<std::uint32_t>(127 + 63 - 4 * digits);
          Compare(FromBits(bits), digits, must_take);
          Compare(FromBits(bits | 0x80000000u), digits, must_take);
        }
      }
    }
  }
  EXPECT_GT(compared_, 100000);
}

TEST_F(FixedTextTest, RandomBitPatterns) {
  std::mt19937 random(20261216);
  for (int i = 0; i < 1000000; ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    Compare(FromBits(bits), i % (fixed_text::kExactMaxDigits + 1), false);
  }
  EXPECT_GT(compared_, 500000);
}

TEST(FixedTextExactTest, DeclinesWhatItDoesNotCover) {
  char text[fixed_text::kExactTextSize];
  EXPECT_EQ(fixed_text::Exact(kNaN, 3, text), 0);
  EXPECT_EQ(fixed_text::Exact(kInf, 3, text), 0);
  EXPECT_EQ(fixed_text::Exact(-kInf, 1, text), 0);
  EXPECT_EQ(fixed_text::Exact(1.5f, fixed_text::kExactMaxDigits + 1, text), 0);
  EXPECT_EQ(fixed_text::Exact(1.5f, -1, text), 0);
  EXPECT_EQ(fixed_text::Exact(kFloatMax, 3, text), 0);
  // 2^54 times 1000 is 125 * 2^57, below 2^64; 2^55 times 1000 is not.
  EXPECT_GT(fixed_text::Exact(std::ldexp(1.0f, 54), 3, text), 0);
  EXPECT_EQ(fixed_text::Exact(std::ldexp(1.0f, 55), 3, text), 0);
  EXPECT_EQ(fixed_text::Exact(std::ldexp(1.0f, 64), 0, text), 0);
  EXPECT_GT(fixed_text::Exact(std::nextafter(std::ldexp(1.0f, 64), 0.0f), 0,
                              text), 0);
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

// Bytes before a field in the tests that compare whole buffers.
constexpr int kGuard = 8;

// The short way of a fixed-point field against the general way, every
// byte of a buffer larger than the field: on fields of 1 to 13, 20 and 255
// bytes with 0 to 10 decimals, over both signs of every exponent (its
// lowest, highest and some other significands), the ties of 0 to 9
// decimals, the edges of 32 bits, NaN, the infinities and random bit
// patterns. Where the short way declines it must leave the buffer as it
// was; the program's fields must never make it decline.
TEST(FormatFixedShortTest, AsTheGeneralWay) {
  std::mt19937 random(1612);
  std::vector<float> values = {0.0f,          -0.0f,         kFloatTrueMin, kFloatMax,
                               kNaN,          kInf,          -kInf,         0.0005f,
                               99.9995f,      999.9995f,     0.9999999f,    4294967040.0f,
                               4294967296.0f, 429496.7295f,  42949672.0f,   4294967.5f};
  for (std::uint32_t biased = 0; biased < 256; ++biased) {
    for (std::uint32_t significand : {0u, 1u, 0x400000u, 0x7FFFFFu,
                                      static_cast<std::uint32_t>(random()) & 0x7FFFFFu}) {
      values.push_back(BitCast<float>(biased << 23 | significand));
    }
  }
  for (int digits = 0; digits <= 9; ++digits) {
    const float step = std::ldexp(1.0f, -(digits + 1));
    for (int odd = 1; odd < 2000; odd += 2) values.push_back(static_cast<float>(odd) * step);
    // Ties whose scaled value is near 2^32.
    const double top = 4294967296.0 / std::pow(10.0, digits);
    for (int k = 1; k < 40; ++k) {
      values.push_back(static_cast<float>(top * (1.0 - k / 4096.0)));
    }
  }
  for (int i = 0; i < 5000; ++i) values.push_back(BitCast<float>(
                                      static_cast<std::uint32_t>(random())));
  const std::size_t before_signs = values.size();
  for (std::size_t i = 0; i < before_signs; ++i) values.push_back(-values[i]);

  long taken = 0;
  int failures = 0;
  for (const float value : values) {
    for (const int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 255}) {
      for (int digits = 0; digits <= std::min(width, 10); ++digits) {
        // Each field at kGuard in its buffer: a byte written before it or
        // after it shows too.
        char short_way[kGuard + kBufferSize], general[kGuard + kBufferSize];
        std::fill_n(short_way, kGuard + kBufferSize, '#');
        std::fill_n(general, kGuard + kBufferSize, '#');
        const bool took = FormatFixedShort(value, width, digits, short_way + kGuard);
        if (took) {
          ++taken;
          FormatFixedByText(value, width, digits, general + kGuard);
        }
        if (std::string_view(short_way, kGuard + kBufferSize) !=
                std::string_view(general, kGuard + kBufferSize) &&
            ++failures <= 10) {
          ADD_FAILURE() << "f" << width << "." << digits << " of bits " << std::hex
                        << BitCast<std::uint32_t>(value) << std::dec << " ("
                        << value << "): short \"" << std::string_view(short_way, kGuard + width)
                        << "\", general \"" << std::string_view(general, kGuard + width) << "\""
                        << (took ? "" : " (declined)");
        }
      }
    }
  }
  EXPECT_GT(taken, 1000000);
  // Every score the program's fields show, at three decimals.
  for (int w = 5; w <= 7; ++w) {
    for (float x : {0.0f, 0.0005f, 9.9995f, 10.0f, 99.99f, 100.0f, 999.9995f, 1000.0f}) {
      char field[kBufferSize];
      EXPECT_TRUE(FormatFixedShort(x, w, 3, field)) << w << " " << x;
    }
  }
}

// The integer field against std::to_chars right-aligned, asterisks when it
// does not fit: every width to 12 and 255, powers of ten and their
// neighbours of both signs, the extremes and random values.
TEST(FormatIntegerTest, AsToCharsRightAligned) {
  std::mt19937 random(1216);
  std::vector<std::int32_t> values = {0, INT32_MIN, INT32_MIN + 1, INT32_MAX};
  for (std::int64_t power = 1; power <= INT32_MAX; power *= 10) {
    for (std::int64_t v : {power - 1, power, power + 1}) {
      values.push_back(static_cast<std::int32_t>(v));
      values.push_back(static_cast<std::int32_t>(-v));
    }
  }
  for (int i = 0; i < 5000; ++i) {
    values.push_back(static_cast<std::int32_t>(random()));
    values.push_back(static_cast<std::int32_t>(random() % 200000) - 100000);
  }
  for (const std::int32_t value : values) {
    char text[16];
    const auto length = static_cast<int>(std::to_chars(text, text + sizeof text, value).ptr - text);
    for (const int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 255}) {
      std::string expected = length > width ? std::string(static_cast<std::size_t>(width), '*')
                                            : std::string(static_cast<std::size_t>(width - length), ' ') +
                                                  std::string(text, static_cast<std::size_t>(length));
      expected = std::string(kGuard, '#') + expected +
                 std::string(static_cast<std::size_t>(kBufferSize - width), '#');
      char field[kGuard + kBufferSize];
      std::fill_n(field, kGuard + kBufferSize, '#');
      FormatInteger(value, width, field + kGuard);
      ASSERT_EQ(std::string_view(field, kGuard + kBufferSize), expected) << "i" << width << " of " << value;
      // The same field, and whether the value fit it.
      std::fill_n(field, kGuard + kBufferSize, '#');
      ASSERT_EQ(FormatIntegerFits(value, width, field + kGuard), length <= width)
          << "i" << width << " of " << value;
      ASSERT_EQ(std::string_view(field, kGuard + kBufferSize), expected)
          << "FormatIntegerFits, i" << width << " of " << value;
    }
    // The narrowest field that holds the value.
    ASSERT_EQ(IntegerLength(value), length) << value;
  }
}

TEST(FormatIntegerTest, LengthOfTheDigitsAndTheSign) {
  const struct {
    std::int32_t value;
    int length;
  } cases[] = {{0, 1},        {9, 1},         {10, 2},          {-1, 2},         {-9, 2},
               {-10, 3},      {99999, 5},     {100000, 6},      {-9999, 5},      {-10000, 6},
               {9999999, 7},  {10000000, 8},  {-999999, 7},     {-1000000, 8},   {999999999, 9},
               {1000000000, 10}, {INT32_MAX, 10}, {-999999999, 10}, {-1000000000, 11},
               {INT32_MIN, kLongestInteger}};
  for (const auto& c : cases) EXPECT_EQ(IntegerLength(c.value), c.length) << c.value;
}

// The writers of fixed-point fields with their decimals fixed: each writes
// what the general way writes with those decimals, and there is none
// beyond the decimals the short way takes.
TEST(FixedWriterForTest, WritesAsTheGeneralWay) {
  const float values[] = {0.0f, -0.0f, 0.5f, 6.3f, 23.25f, -2.5f, 113.61f, 999.9995f,
                          1e-7f, 1e10f, kFloatMax, kNaN, kInf, -kInf, 4294967.5f};
  for (int digits = 0; digits <= fixed_text::kExactMaxDigits; ++digits) {
    const FixedFieldWriter writer = FixedWriterFor(digits);
    ASSERT_NE(writer, nullptr) << digits;
    for (const float value : values) {
      for (const int width : {1, 3, 5, 7, 9, 13, 40}) {
        if (digits > width) continue;
        char a[kGuard + kBufferSize], b[kGuard + kBufferSize];
        std::fill_n(a, kGuard + kBufferSize, '#');
        std::fill_n(b, kGuard + kBufferSize, '#');
        writer(value, width, a + kGuard);
        FormatFixedByText(value, width, digits, b + kGuard);
        EXPECT_EQ(std::string_view(a, sizeof a), std::string_view(b, sizeof b))
            << "f" << width << "." << digits << " of " << value;
      }
    }
  }
  EXPECT_EQ(FixedWriterFor(fixed_text::kExactMaxDigits + 1), nullptr);
  EXPECT_EQ(FixedWriterFor(-1), nullptr);
}

}  // namespace
}  // namespace kestravoln
