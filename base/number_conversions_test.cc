#include "base/number_conversions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"

namespace kestravoln {
namespace {

std::string Fixed(double value, int decimals) {
  char text[400];
  const std::to_chars_result result =
      c_library::FixedToChars(text, text + sizeof text, value, decimals);
  if (result.ec != std::errc()) return "error";
  return std::string(text, result.ptr);
}

struct Read {
  float value;
  std::errc ec;
  std::ptrdiff_t taken;
  bool operator==(const Read&) const = default;
};

Read FromText(std::string_view text) {
  Read read{-7.0f, std::errc(), 0};  // a value that no case reads
  const std::from_chars_result result =
      c_library::FloatFromChars(text.data(), text.data() + text.size(), read.value);
  read.ec = result.ec;
  read.taken = result.ptr - text.data();
  return read;
}

std::string Bits(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(BitCast<std::uint32_t>(value)));
  return text;
}

// Exact ties among them: a tie goes to the even neighbour.
TEST(NumberConversions, FixedTextsRoundTheExactValue) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } const cases[] = {
      {0.5, 0, "0"},          {1.5, 0, "2"},
      {2.5, 0, "2"},          {-2.5, 0, "-2"},
      {0.125, 2, "0.12"},     {0.375, 2, "0.38"},
      {1.0625, 3, "1.062"},   {1.1875, 3, "1.188"},
      {99.9995, 3, "99.999"},  // the double lies below the tie
      {0.0005, 3, "0.001"},    // ... and this one above it
      {-0.0, 3, "-0.000"},    {0.0, 0, "0"},
      {1e22, 0, "10000000000000000000000"},
      {4.9406564584124654e-324, 3, "0.000"},
      {65.25f, 1, "65.2"},    {65.75f, 1, "65.8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << c.value << ", " << c.decimals << " decimals";
  }
  char small[4];
  EXPECT_EQ(c_library::FixedToChars(small, small + sizeof small, 123.5, 1).ec,
            std::errc::value_too_large);
  EXPECT_EQ(c_library::FixedToChars(small, small + sizeof small, 2.5, 1).ptr, small + 3);
}

TEST(NumberConversions, FloatsReadFromTextsRoundTheExactValue) {
  const float min = std::numeric_limits<float>::denorm_min();
  struct Case {
    const char* text;
    Read read;
  } const cases[] = {
      {"0.5", {0.5f, std::errc(), 3}},
      {"-1.5e0", {-1.5f, std::errc(), 6}},
      {"16777217", {16777216.0f, std::errc(), 8}},  // a tie, to the even one
      {"16777219", {16777220.0f, std::errc(), 8}},
      {"16777217.000000000000000001", {16777218.0f, std::errc(), 27}},
      {"65.25", {65.25f, std::errc(), 5}},
      {"1e-45", {min, std::errc(), 5}},
      {"7.1e-46", {min, std::errc(), 7}},
      {"1e-50", {-7.0f, std::errc::result_out_of_range, 5}},
      {"0e-50", {0.0f, std::errc(), 5}},
      {"1e39", {-7.0f, std::errc::result_out_of_range, 4}},
      {"3.4028235e38", {std::numeric_limits<float>::max(), std::errc(), 12}},
      {"1e", {1.0f, std::errc(), 1}},
      {"12x", {12.0f, std::errc(), 2}},
      {"+1", {-7.0f, std::errc::invalid_argument, 0}},
      {" 1", {-7.0f, std::errc::invalid_argument, 0}},
      {".", {-7.0f, std::errc::invalid_argument, 0}},
      {"inf", {-7.0f, std::errc::invalid_argument, 0}},
      {"0x10", {0.0f, std::errc(), 1}},
  };
  for (const Case& c : cases) {
    const Read expected = c.read;
    const Read read = FromText(c.text);
    EXPECT_EQ(read, expected) << c.text << ": " << read.value << " (" << Bits(read.value)
                              << "), taken " << read.taken;
  }
}

#if defined(__cpp_lib_to_chars)
// Against the C++ library's own conversions: every float of a few binades
// in steps, random doubles, and for reading, each float's exact text and
// the exact midpoints between neighbours (ties), a hair above and below.
TEST(NumberConversions, FixedTextsAsTheLibraryHasThem) {
  std::mt19937_64 random(20261216);
  std::vector<double> values;
  for (std::uint32_t bits = BitCast<std::uint32_t>(0.0001f);
       bits < BitCast<std::uint32_t>(1e9f); bits += 997) {
    values.push_back(BitCast<float>(bits));
  }
  // Doubles of every exponent below 2, subnormals included.
  for (int i = 0; i < 20000; ++i) values.push_back(BitCast<double>(random() >> 2));
  std::uniform_real_distribution<double> scores(-200.0, 200.0);
  for (int i = 0; i < 20000; ++i) values.push_back(scores(random));
  // Ties at every number of decimals up to three: k/16 is exact.
  for (int k = -4000; k <= 4000; ++k) values.push_back(k / 16.0);
  int failures = 0;
  long compared = 0;
  for (const double value : values) {
    for (int decimals : {0, 1, 3, 6, 17}) {
      char expected[400];
      const auto reference = std::to_chars(expected, expected + sizeof expected, value,
                                           std::chars_format::fixed, decimals);
      ASSERT_EQ(reference.ec, std::errc());
      ++compared;
      if (Fixed(value, decimals) != std::string(expected, reference.ptr) && ++failures <= 10) {
        ADD_FAILURE() << value << " at " << decimals << ": " << Fixed(value, decimals)
                      << ", to_chars " << std::string(expected, reference.ptr);
      }
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(compared, 300000);
}

TEST(NumberConversions, FloatsReadAsTheLibraryReadsThem) {
  std::vector<std::string> texts;
  char text[128];
  for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 65521) {
    const float value = BitCast<float>(bits);
    const float next = std::nextafter(value, std::numeric_limits<float>::infinity());
    // Doubles hold each float and each midpoint exactly; "%.*e" with enough
    // digits writes them exactly.
    const double middle = (static_cast<double>(value) + next) / 2;
    std::snprintf(text, sizeof text, "%.60e", static_cast<double>(value));
    texts.push_back(text);
    std::snprintf(text, sizeof text, "%.60e", middle);
    texts.push_back(text);
    std::snprintf(text, sizeof text, "%.9e", middle);  // rounded: off the tie
    texts.push_back(text);
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    texts.push_back(text);
  }
  for (const char* extreme : {"1e-46", "7e-46", "8e-46", "3.4028236e38", "3.40282357e38",
                              "3.4028235677973366e38", "1e38", "-0", "-1e-60", "00012.500"}) {
    texts.push_back(extreme);
  }
  int failures = 0;
  for (const std::string& t : texts) {
    Read expected{-7.0f, std::errc(), 0};
    const auto reference = std::from_chars(t.data(), t.data() + t.size(), expected.value);
    expected.ec = reference.ec;
    expected.taken = reference.ptr - t.data();
    const Read read = FromText(t);
    if (!(read == expected) && ++failures <= 10) {
      ADD_FAILURE() << t << ": " << Bits(read.value) << " errc " << static_cast<int>(read.ec)
                    << ", from_chars " << Bits(expected.value) << " errc "
                    << static_cast<int>(expected.ec);
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(texts.size(), 100000u);
}
#endif

}  // namespace
}  // namespace kestravoln
