#include "freeform/free_form_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "streams/byte_input.h"
#include "base/number_conversions.h"

namespace kestravoln {
namespace {

constexpr std::int32_t kIntegerSentinel = -777;
constexpr float kRealSentinel = -99.25f;
constexpr char kMark[] = "ir";
constexpr char kRoster[] = "i";

constexpr std::uint32_t kInfinity = 0x7F800000;
constexpr std::uint32_t kMinusInfinity = 0xFF800000;
constexpr std::uint32_t kNan = 0x7FC00000;
constexpr std::uint32_t kMinusNan = 0xFFC00000;
constexpr std::uint32_t kMinusZero = 0x80000000;

std::uint32_t Bits(float value) { return BitCast<std::uint32_t>(value); }

std::string Hex(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(bits));
  return text;
}

// What an item should hold after a read.
struct Want {
  enum How { kAny, kKept, kInteger, kReal } how;
  std::int64_t value;  // the integer, or the real's bit pattern
};
constexpr Want kAny{Want::kAny, 0};
constexpr Want kKept{Want::kKept, 0};
constexpr Want Int(std::int32_t value) { return {Want::kInteger, value}; }
constexpr Want RealBits(std::uint32_t bits) { return {Want::kReal, bits}; }
Want Real(float value) { return RealBits(Bits(value)); }

// One read from the start of `input`.
struct Row {
  std::string input;
  std::string kinds;  // one letter per item: i integer, r real
  ReadOutcome outcome;
  std::vector<Want> want;
  std::optional<std::string> rest = std::nullopt;  // bytes left afterwards
};

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The input as a readable one-line text, shortened when long.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 60)) {
    if (c == '\r') {
      out += "[CR]";
    } else if (c == '\n') {
      out += "[LF]";
    } else if (c == '\t') {
      out += "[TAB]";
    } else if (static_cast<unsigned char>(c) < 32 ||
               static_cast<unsigned char>(c) > 126) {
      out += "[" + Hex(static_cast<unsigned char>(c)).substr(8) + "]";
    } else {
      out += c;
    }
  }
  if (bytes.size() > 60)
    out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

// Hands out a string in blocks, as a file would.
struct Blocks {
  std::string_view data;
  std::size_t offset = 0;
};

std::ptrdiff_t FillFromBlocks(void* context, char* buffer,
                              std::size_t capacity) {
  auto* blocks = static_cast<Blocks*>(context);
  const std::size_t n =
      std::min(capacity, blocks->data.size() - blocks->offset);
  std::copy_n(blocks->data.data() + blocks->offset, n, buffer);
  blocks->offset += n;
  return static_cast<std::ptrdiff_t>(n);
}

// A ByteInput over `data`: straight over the memory when `block_size` is 0,
// else through a fill function in blocks of that size.
class Source {
 public:
  Source(std::string_view data, std::size_t block_size) : blocks_{data} {
    if (block_size == 0) {
      input_ = std::make_unique<ByteInput>(data);
    } else {
      input_ =
          std::make_unique<ByteInput>(&FillFromBlocks, &blocks_, block_size);
    }
  }
  ByteInput* input() { return input_.get(); }
  std::string Rest() {
    std::string rest;
    for (int c; (c = input_->Next()) != ByteInput::kEnd;)
      rest += static_cast<char>(c);
    return rest;
  }

 private:
  Blocks blocks_;
  std::unique_ptr<ByteInput> input_;
};

// The destinations of one read, preset to the sentinels.
class Destinations {
 public:
  explicit Destinations(std::string_view kinds)
      : kinds_(kinds),
        integers_(kinds.size(), kIntegerSentinel),
        reals_(kinds.size(), kRealSentinel) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      items_.push_back(kinds[i] == 'i' ? ReadItem::Integer(&integers_[i])
                                       : ReadItem::Real(&reals_[i]));
    }
  }
  std::span<const ReadItem> items() const { return items_; }

  void Expect(std::size_t i, const Want& want) const {
    SCOPED_TRACE("item " + std::to_string(i));
    const bool integer = kinds_[i] == 'i';
    switch (want.how) {
      case Want::kAny:
        break;
      case Want::kKept:
        if (integer) {
          EXPECT_EQ(integers_[i], kIntegerSentinel);
        } else {
          EXPECT_EQ(Hex(Bits(reals_[i])), Hex(Bits(kRealSentinel)));
        }
        break;
      case Want::kInteger:
        ASSERT_TRUE(integer);
        EXPECT_EQ(integers_[i], want.value);
        break;
      case Want::kReal:
        ASSERT_FALSE(integer);
        EXPECT_EQ(Hex(Bits(reals_[i])),
                  Hex(static_cast<std::uint32_t>(want.value)));
        break;
    }
  }

 private:
  std::string kinds_;
  std::vector<std::int32_t> integers_;
  std::vector<float> reals_;
  std::vector<ReadItem> items_;
};

// Runs every row straight from memory and through 3-byte blocks.
void RunRows(const std::vector<Row>& rows) {
  for (const std::size_t block_size : {std::size_t{0}, std::size_t{3}}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(Printable(row.input) + " into " + row.kinds + " block " +
                   std::to_string(block_size));
      ASSERT_EQ(row.want.size(), row.kinds.size());
      Source source(row.input, block_size);
      Destinations destinations(row.kinds);
      EXPECT_EQ(ReadFreeForm(source.input(), destinations.items()),
                row.outcome);
      for (std::size_t i = 0; i < row.want.size(); ++i) {
        destinations.Expect(i, row.want[i]);
      }
      if (row.rest) {
        EXPECT_EQ(source.Rest(), *row.rest);
      }
    }
  }
}

// The scores of the sample lines.
constexpr Want k630 = RealBits(0x40C9999A);
constexpr Want k305 = RealBits(0x40433333);

// clang-format off
TEST(FreeFormReaderTest, WorkedExamples) {
  RunRows({
      {"14806, 6.30\r\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14807,204\r\nX", kMark, kReadOk, {Int(14807), RealBits(0x434C0000)},
       "X"},
      {"14808,11.9\r\nX", kMark, kReadOk, {Int(14808), RealBits(0x413E6666)},
       "X"},
      {"14809,3.05", kMark, kReadOk, {Int(14809), k305}, ""},
      {"14806\r\n14807,204\r\nX", kMark, kReadOk,
       {Int(14806), RealBits(0x46675C00)}, "X"},
      {"14806\r\n\r\n\t6.30\r\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806,\r\n6.30\r\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806\r\n,6.30\r\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806,\r\n,6.30\r\nX", kMark, kReadOk, {Int(14806), kKept}, "X"},
      {"14806 6.30 7 8\r\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      // The line end after the null is still put back when the read ends,
      // and is dropped with it, a CR LF whole.
      {"14806,,\r\nX", kMark, kReadOk, {Int(14806), kKept}, "X"},
      {"14806,,\nX", kMark, kReadOk, {Int(14806), kKept}, "X"},
      {",6.30\r\nX", kMark, kReadOk, {kKept, k630}, "X"},
      {"14806/6.30\r\nX", kMark, kReadOk, {Int(14806), kKept}, "X"},
      {"14806\r\n", kMark, kReadEnd, {kAny, kAny}},
      {"14806.0,6.30\r\n", kMark, kReadError, {kAny, kKept}},
      {"6.30\r\n", kRoster, kReadError, {kAny}},
      {"14806 and a name\r\nX", kRoster, kReadOk, {Int(14806)}, "X"},
  });
}

TEST(FreeFormReaderTest, RecordsAndFiles) {
  RunRows({
      // A last line without a line end.
      {"14809,3.05 \t, \t", kMark, kReadOk, {Int(14809), k305}, ""},
      {"14809,3.05;", kMark, kReadOk, {Int(14809), k305}, ""},
      {"14809,3.05,7", kMark, kReadEnd, {kAny, kAny}},
      {"14809,3.05/", kMark, kReadEnd, {kAny, kAny}},
      {"14809,3.05,,", kMark, kReadEnd, {kAny, kAny}},
      {"14806", kMark, kReadEnd, {kAny, kAny}},
      // Nothing left to read: no item is touched.
      {"", kMark, kReadEnd, {kKept, kKept}, ""},
      {" \t ", kMark, kReadEnd, {kKept, kKept}, ""},
      {"\n\n  \n", kMark, kReadEnd, {kKept, kKept}, ""},
      {"\r\n \t\r\n\r\n", kMark, kReadEnd, {kKept, kKept}, ""},
      // Headers, a byte-order mark and a Ctrl-Z are no numbers.
      {"\x94\xd4\x8d\x86,\x93\xbe\x93\x5f\r\n14806,6.30\r\n", kMark,
       kReadError, {kAny, kKept}},
      {"Number,Score\r\n14806,6.30\r\n", kMark, kReadError, {kAny, kKept}},
      {"\xEF\xBB\xBF" "14806,6.30\r\n", kMark, kReadError, {kAny, kKept}},
      {"\x1a", kMark, kReadError, {kAny, kKept}},
      // Separators.
      {"14806\t6.30\r\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806;6.30\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806 ; 6.30\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806\r\n;6.30\r\nX", kMark, kReadOk, {Int(14806), kKept}, "X"},
      {"14806,1,234\r\nX", kMark, kReadOk, {Int(14806), Real(1.0f)}, "X"},
      {"14806,6.30 14807,5.0\r\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"1 2 3\n", "iii", kReadOk, {Int(1), Int(2), Int(3)}, ""},
      // Line ends, empty lines and blank lines between the values.
      {"14806\n6.30\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806\r\n6.30\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806\n  \n\t\n\r\n6.30\r\nX", kMark, kReadOk, {Int(14806), k630},
       "X"},
      {"14806,\n\r\n\n,6.30\r\nX", kMark, kReadOk, {Int(14806), kKept}, "X"},
      {"14806 ,\n ,6.30\nX", kMark, kReadOk, {Int(14806), kKept}, "X"},
      {"14806 \n , 6.30\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"\n\n,14806,6.30\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      // A slash leaves the rest of the read's items as they are.
      {"/\nX", kMark, kReadOk, {kKept, kKept}, "X"},
      {"/ 1 2\nX", kMark, kReadOk, {kKept, kKept}, "X"},
      {"14806\r\n\r\n/ 5\r\nX", kMark, kReadOk, {Int(14806), kKept}, "X"},
      {"1,/,3\nX", "iii", kReadOk, {Int(1), kKept, kKept}, "X"},
      // A lone CR ends a line as an LF does, and what follows it is left
      // for the next read.
      {"14806\r6.30\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806\r,6.30\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806,\r,6.30\nX", kMark, kReadOk, {Int(14806), kKept}, "X"},
      {"\r14806,6.30\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806,\r\r6.30\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"1,2\r3,4\r5,6\r", kMark, kReadOk, {Int(1), Real(2.0f)}, "3,4\r5,6\r"},
      {"1 2\r3\nX", kRoster, kReadOk, {Int(1)}, "3\nX"},
      {"1\r", kRoster, kReadOk, {Int(1)}, ""},
      {"1\rX", kRoster, kReadOk, {Int(1)}, "X"},
      {"1\r\r\nX", kRoster, kReadOk, {Int(1)}, "\r\nX"},
      {"14806,,\rX", kMark, kReadOk, {Int(14806), kKept}, "X"},
      {"14806 6.30 7\rX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806 6.30 7\r\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"14806 6.30 7\r", kMark, kReadOk, {Int(14806), k630}, ""},
  });
}

TEST(FreeFormReaderTest, IntegerSyntax) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  RunRows({
      {"2147483647\n", kRoster, kReadOk, {Int(2147483647)}, ""},
      {"-2147483648\n", kRoster, kReadOk, {Int(kMin)}, ""},
      {"2147483648\n", kRoster, kReadError, {kAny}},
      {"-2147483649\n", kRoster, kReadError, {kAny}},
      {"99999999999999999999999999\n", kRoster, kReadError, {kAny}},
      {"007\n", kRoster, kReadOk, {Int(7)}, ""},
      {"+14806\n", kRoster, kReadOk, {Int(14806)}, ""},
      {"-0\n", kRoster, kReadOk, {Int(0)}, ""},
      {"-17,5\n", "ii", kReadOk, {Int(-17), Int(5)}, ""},
      {"1.5\n", kRoster, kReadError, {kAny}},
      {".5\n", kRoster, kReadError, {kAny}},
      {"1e5\n", kRoster, kReadError, {kAny}},
      {"1-2\n", kRoster, kReadError, {kAny}},
      {"1+\n", kRoster, kReadError, {kAny}},
      {"--1\n", kRoster, kReadError, {kAny}},
      {"- 1\n", kRoster, kReadError, {kAny}},
      {"+\n", kRoster, kReadError, {kAny}},
      {"-", kRoster, kReadEnd, {kAny}},
      {"12!\n", kRoster, kReadError, {kAny}},
      {"\"1\"\n", kRoster, kReadError, {kAny}},
      {"\xff\n", kRoster, kReadError, {kAny}},
      {"inf\n", kRoster, kReadError, {kAny}},
      {"1 x\n", "ii", kReadError, {Int(1), kAny}},
      {"1 x\n", kRoster, kReadOk, {Int(1)}, ""},
  });
}

TEST(FreeFormReaderTest, RealSyntax) {
  const Want k100 = Real(100.0f);
  RunRows({
      {"1.5+3\n", "r", kReadOk, {Real(1500.0f)}, ""},
      {"15-1\n", "r", kReadOk, {Real(1.5f)}, ""},
      {"2d2\n", "r", kReadOk, {Real(200.0f)}, ""},
      {".5\n", "r", kReadOk, {Real(0.5f)}, ""},
      {"5.\n", "r", kReadOk, {Real(5.0f)}, ""},
      {"1E2 1e2 1D2 1d2 1Q2 1q2\n", "rrrrrr", kReadOk,
       {k100, k100, k100, k100, k100, k100}, ""},
      {"1e+2 1E-2 -1.5+3 +.5 -.5e1 -2.5D-1\n", "rrrrrr", kReadOk,
       {k100, Real(0.01f), Real(-1500.0f), Real(0.5f), Real(-5.0f),
        Real(-0.25f)}, ""},
      {"0\n", "r", kReadOk, {RealBits(0)}, ""},
      {"-0\n", "r", kReadOk, {RealBits(kMinusZero)}, ""},
      {"-0.000e5\n", "r", kReadOk, {RealBits(kMinusZero)}, ""},
      {".\n", "r", kReadError, {kAny}},
      {"-.\n", "r", kReadError, {kAny}},
      {".e5\n", "r", kReadError, {kAny}},
      {"-.d5\n", "r", kReadError, {kAny}},
      {"5E\n", "r", kReadError, {kAny}},
      {"5E", "r", kReadEnd, {kAny}},
      {"5e+\n", "r", kReadError, {kAny}},
      {"5e+", "r", kReadEnd, {kAny}},
      {"5+", "r", kReadEnd, {kAny}},
      {"-", "r", kReadEnd, {kAny}},
      {"+\n", "r", kReadError, {kAny}},
      {"e5\n", "r", kReadError, {kAny}},
      {"1.2.3\n", "r", kReadError, {kAny}},
      {"2.*3\n", "r", kReadError, {kAny}},
      {"-2*3\n", "r", kReadError, {kAny}},
      {"1.5x\n", "r", kReadError, {kAny}},
      {"5e5x\n", "r", kReadError, {kAny}},
      {"5e5.0\n", "r", kReadError, {kAny}},
      {"5ee5\n", "r", kReadError, {kAny}},
      // Rounding to single precision, ties to even.
      {"0.1 3.4028235e38 1.17549435e-38\n", "rrr", kReadOk,
       {Real(0.1f), RealBits(0x7F7FFFFF), RealBits(0x00800000)}, ""},
      // 1 + 2^-24 and 1 + 3 * 2^-24, halfway between neighbours.
      {"1.000000059604644775390625\n", "r", kReadOk, {RealBits(0x3F800000)},
       ""},
      {"1.000000178813934326171875\n", "r", kReadOk, {RealBits(0x3F800002)},
       ""},
      // Overflow and underflow.
      {"1e39\n", "r", kReadOk, {RealBits(kInfinity)}, ""},
      {"-1e39\n", "r", kReadOk, {RealBits(kMinusInfinity)}, ""},
      {"1e-50\n", "r", kReadOk, {RealBits(0)}, ""},
      {"-1e-50\n", "r", kReadOk, {RealBits(kMinusZero)}, ""},
      {"3.4028235677973366e38\n", "r", kReadOk, {RealBits(0x7F7FFFFF)}, ""},
      {"-3.4028235677973367e38\n", "r", kReadOk, {RealBits(kMinusInfinity)},
       ""},
      // 2^128 - 2^103, halfway between the largest float and 2^128.
      {"340282356779733661637539395458142568448\n", "r", kReadOk,
       {RealBits(kInfinity)}, ""},
      {"340282356779733661637539395458142568447\n", "r", kReadOk,
       {RealBits(0x7F7FFFFF)}, ""},
      {"1e-45 -1.4e-45 7e-46 7.1e-46 1e-40\n", "rrrrr", kReadOk,
       {RealBits(1), RealBits(0x80000001), RealBits(0), RealBits(1),
        Real(1e-40f)}, ""},
      // 2^-150, halfway between zero and the smallest subnormal.
      {"7.00649232162408535461864791644958065640130970938257885878534141944"
       "895541342930300743319094181060791015625e-46\n",
       "r", kReadOk, {RealBits(0)}, ""},
      {"-7.0064923216240853546186479164495806564013097093825788587853414194"
       "4895541342930300743319094181060791015625000001e-46\n",
       "r", kReadOk, {RealBits(0x80000001)}, ""},
  });
}

TEST(FreeFormReaderTest, InfinityAndNan) {
  RunRows({
      {"inf -Infinity NaN nan(x1) -nan\n", "rrrrr", kReadOk,
       {RealBits(kInfinity), RealBits(kMinusInfinity), RealBits(kNan),
        RealBits(kNan), RealBits(kMinusNan)}, ""},
      {"+INF iNfInItY nan() +NAN(q_9) -NaN(abc)", "rrrrr", kReadOk,
       {RealBits(kInfinity), RealBits(kInfinity), RealBits(kNan),
        RealBits(kNan), RealBits(kMinusNan)}, ""},
      {"14806,infinity,7\nX", kMark, kReadOk,
       {Int(14806), RealBits(kInfinity)}, "X"},
      {"infx\n", "r", kReadError, {kAny}},
      {"infi\n", "r", kReadError, {kAny}},
      {"infinit\n", "r", kReadError, {kAny}},
      {"infinityy\n", "r", kReadError, {kAny}},
      {"inf(1)\n", "r", kReadError, {kAny}},
      {"in\n", "r", kReadError, {kAny}},
      {"in", "r", kReadEnd, {kAny}},
      {"-i", "r", kReadEnd, {kAny}},
      {"na\n", "r", kReadError, {kAny}},
      {"nan(a b)\n", "r", kReadError, {kAny}},
      {"nan(a,b)\n", "r", kReadError, {kAny}},
      {"nan(a\n)\n", "r", kReadError, {kAny}},
      {"nan(x)y\n", "r", kReadError, {kAny}},
      {"nanx\n", "r", kReadError, {kAny}},
      {"nan)\n", "r", kReadError, {kAny}},
      {"nan(abc", "r", kReadEnd, {kAny}},
  });
}

TEST(FreeFormReaderTest, RepeatCounts) {
  RunRows({
      {"2*\r\nX", kMark, kReadOk, {kKept, kKept}, "X"},
      {"1*14806,1*6.30\r\nX", kMark, kReadOk, {Int(14806), k630}, "X"},
      {"3*7\r\nX", kRoster, kReadOk, {Int(7)}, "X"},
      {"2*7\n8\n", kRoster, kReadOk, {Int(7)}, "8\n"},
      {"0*7\n", kRoster, kReadError, {kAny}},
      {"2*7\n", kMark, kReadError, {kAny, kKept}},
      {"2*5\n", "ri", kReadError, {kAny, kKept}},
      {"3*7\n", "iir", kReadError, {kAny, kAny, kKept}},
      {"2*7\n", "ii", kReadOk, {Int(7), Int(7)}, ""},
      {"2*-7 8\n", "iii", kReadOk, {Int(-7), Int(-7), Int(8)}, ""},
      {"2*+5\n", "ii", kReadOk, {Int(5), Int(5)}, ""},
      {"2*,5\n", "iii", kReadOk, {kKept, kKept, Int(5)}, ""},
      {"3*7/\n", "iii", kReadOk, {Int(7), Int(7), Int(7)}, ""},
      {"2*/\nX", "iii", kReadOk, {kKept, kKept, kKept}, "X"},
      {"1 2*\n3\n", "iiii", kReadOk, {Int(1), kKept, kKept, Int(3)}, ""},
      {"2*6.3\n", "rr", kReadOk, {Real(6.3f), Real(6.3f)}, ""},
      {"2*-1.5 2*.5\n", "rrrr", kReadOk,
       {Real(-1.5f), Real(-1.5f), Real(0.5f), Real(0.5f)}, ""},
      {"2*inf 2*-nan\n", "rrrr", kReadOk,
       {RealBits(kInfinity), RealBits(kInfinity), RealBits(kMinusNan),
        RealBits(kMinusNan)}, ""},
      {"200000000*7\n", kRoster, kReadOk, {Int(7)}, ""},
      {"000000000000000000002*7\n", "ii", kReadOk, {Int(7), Int(7)}, ""},
      {"200000001*7\n", kRoster, kReadError, {kAny}},
      {"99999999999999999999*7\n", kRoster, kReadError, {kAny}},
      {"0*1.5\n", "r", kReadError, {kAny}},
      {"200000001*1\n", "r", kReadError, {kAny}},
      {"0*", kRoster, kReadError, {kAny}},
      {"2*", kRoster, kReadEnd, {kAny}},
      {"2*", "r", kReadEnd, {kAny}},
      {"2*-", "r", kReadEnd, {kAny}},
      {"2**\n", kRoster, kReadError, {kAny}},
      {"1*2*3\n", kRoster, kReadError, {kAny}},
      {"2*x\n", "r", kReadError, {kAny}},
      {"2*-\n", "r", kReadError, {kAny}},
      {"2*1.5*\n", "r", kReadError, {kAny}},
  });
}

TEST(FreeFormReaderTest, LongTexts) {
  const std::string zeros(5000, '0');
  const std::string midpoint = "1.000000059604644775390625";  // 1 + 2^-24
  const std::string tail = Repeat(", 1.25", 20000);
  RunRows({
      {zeros + "7\n", kRoster, kReadOk, {Int(7)}, ""},
      {"-" + zeros + "2147483648\n", kRoster, kReadOk,
       {Int(std::numeric_limits<std::int32_t>::min())}, ""},
      {zeros + "2147483648\n", kRoster, kReadError, {kAny}},
      {zeros + "6.30\n", "r", kReadOk, {k630}, ""},
      {"0." + zeros + "1e5001\n", "r", kReadOk, {Real(1.0f)}, ""},
      {"0." + zeros + "1e4963\n", "r", kReadOk, {Real(1e-38f)}, ""},
      {"0." + zeros + "1e400\n", "r", kReadOk, {RealBits(0)}, ""},
      {"1" + zeros + "e-5000\n", "r", kReadOk, {Real(1.0f)}, ""},
      {"1" + std::string(9999, '0') + "\n", "r", kReadOk,
       {RealBits(kInfinity)}, ""},
      {"1" + std::string(9999, '0') + "e-9990\n", "r", kReadOk,
       {Real(1e9f)}, ""},
      {"0." + std::string(10000, '9') + "\n", "r", kReadOk, {Real(1.0f)},
       ""},
      {"0." + std::string(300, '3') + "\n", "r", kReadOk,
       {Real(1.0f / 3.0f)}, ""},
      {Repeat("1234567890", 30) + "e-299\n", "r", kReadOk,
       {Real(1.23456789012345678901f)}, ""},
      // Digits far beyond a halfway point decide the rounding.
      {midpoint + zeros + "\n", "r", kReadOk, {RealBits(0x3F800000)}, ""},
      {midpoint + zeros + "1\n", "r", kReadOk, {RealBits(0x3F800001)}, ""},
      {"1.000000059604644775390624" + std::string(9000, '9') + "\n", "r",
       kReadOk, {RealBits(0x3F800000)}, ""},
      // Long exponents.
      {"1e" + zeros + "5\n", "r", kReadOk, {Real(100000.0f)}, ""},
      {"0e99999999999999\n", "r", kReadOk, {RealBits(0)}, ""},
      {"-0e99999999999999\n", "r", kReadOk, {RealBits(kMinusZero)}, ""},
      {"1e99999999999999999999999\n", "r", kReadOk, {RealBits(kInfinity)},
       ""},
      {"-1e-99999999999999999999999\n", "r", kReadOk,
       {RealBits(kMinusZero)}, ""},
      {"nan(" + std::string(10000, 'a') + ")\n", "r", kReadOk,
       {RealBits(kNan)}, ""},
      // A long tail of further columns is passed over.
      {"14806,6.30" + tail + "\r\nX", kMark, kReadOk, {Int(14806), k630},
       "X"},
      {"14806,6.30" + tail, kMark, kReadEnd, {kAny, kAny}},
  });
}
// clang-format on

// Reads records until the first read that is not ok; it must fail with an
// error on `line`.
struct ErrorLineRow {
  std::string input;
  std::string kinds;
  std::int64_t line;
};

TEST(FreeFormReaderTest, ErrorLineIsWhereTheFailingValueBegins) {
  // clang-format off
  const std::vector<ErrorLineRow> rows = {
      {"x\n", kMark, 1},
      {"\xEF\xBB\xBF" "1,2\n", kMark, 1},
      {"1,2\n3,4\n\n5,x\n", kMark, 4},
      // Lines passed over behind a record's values count too; in 1-byte
      // blocks each such pass ends exactly at the end of a block.
      {"1,2 more columns\n3,4,5\n\n6,x\n", kMark, 4},
      {"14806 and a name\n14807 x\n6.30\n", kRoster, 3},
      {"1,2\n\x1a", kMark, 2},
      {"14806\n\nx\n", kMark, 3},
      {"1\n\n\n2.5.5\n", kMark, 4},
      {"1\n5e\n", kMark, 2},          // the bad character is the LF
      {"1\n.e5\n", kMark, 2},         // no digit before the exponent
      {"1\n99999999999\n", "ii", 2},  // out of range
      {"1\r\n\r\n-2147483649\r\n", "ii", 3},
      {"1\n0*5\n", "ii", 2},          // bad repeat count
      {"1\n\n3*7\n", "iir", 3},      // repeated value meets a real
      {"1\n\nnan(a\n)\n", kMark, 3},
  };
  // clang-format on
  for (const std::size_t block_size : {std::size_t{0}, std::size_t{1}}) {
    for (const ErrorLineRow& row : rows) {
      SCOPED_TRACE(Printable(row.input) + " block " +
                   std::to_string(block_size));
      Source source(row.input, block_size);
      Destinations destinations(row.kinds);
      ReadOutcome outcome;
      std::int64_t line = -1;
      do {
        outcome = ReadFreeForm(source.input(), destinations.items(), &line);
      } while (outcome == kReadOk);
      EXPECT_EQ(outcome, kReadError);
      EXPECT_EQ(line, row.line);
    }
  }
}

// A file read record by record, and where each item of each read that
// ended ok found its value: "3" is a value on line 3, "3n" a null there.
struct SourcesRow {
  std::string input;
  std::string kinds;
  std::vector<std::vector<std::string>> reads;
};

std::string Shown(const ItemSource& source) {
  return std::to_string(source.line) + (source.null ? "n" : "");
}

TEST(FreeFormReaderTest, SourcesNameTheLineOfEachValueOrNull) {
  // clang-format off
  const std::vector<SourcesRow> rows = {
      {"24116,57\n24117,\n24118,68\n24119,62\n", kMark,
       {{"1", "1"}, {"2", "3"}, {"4", "4"}}},                // blank score cell
      {"24117\t\r\n24118\t68\r\n", kMark, {{"1", "2"}}},     // pasted with a tab
      {"24117\n24118,68\n", kMark, {{"1", "2"}}},             // number alone
      {"24116,57\n,\n24118,68\n", kMark,
       {{"1", "1"}, {"2n", "3"}}},                           // empty row
      {"24116,57\r\n,\r\n,\r\n", kMark,
       {{"1", "1"}, {"2n", "3n"}}},                          // empty rows at the end
      {"24117\n\n \n\t\n57\n", kMark, {{"1", "5"}}},        // over blank lines
      {"14806,\r\n6.30\r\n", kMark, {{"1", "2"}}},
      {"14806,\r\n,6.30\r\n", kMark, {{"1", "2n"}}},
      {"24105/\n24106\n/\n", kMark, {{"1", "1n"}, {"2", "3n"}}},
      {"2*\n24105,1*,93\n24106,,\n", kMark,
       {{"1n", "1n"}, {"2", "2n"}, {"3", "3n"}}},
      {"\n\n24117,5\n,80\n", kMark, {{"3", "3"}, {"4n", "4"}}},
      {"\r5,6\n", kMark, {{"2", "2"}}},                    // a lone CR: an empty line
      {"24116,\r57\r24117\r\r60\r", kMark, {{"1", "2"}, {"3", "5"}}},
      {"1,2*7\n", "iii", {{"1", "1", "1"}}},
      {"14806\n,\n;\n14807 x\n", kRoster, {{"1"}, {"2n"}, {"3n"}, {"4"}}},
  };
  // clang-format on
  for (const std::size_t block_size : {std::size_t{0}, std::size_t{1}}) {
    for (const SourcesRow& row : rows) {
      SCOPED_TRACE(Printable(row.input) + " block " + std::to_string(block_size));
      Source source(row.input, block_size);
      Destinations destinations(row.kinds);
      std::vector<std::vector<std::string>> reads;
      for (;;) {
        std::vector<ItemSource> sources(row.kinds.size());
        if (ReadFreeForm(source.input(), destinations.items(), nullptr, sources) != kReadOk) {
          break;
        }
        std::vector<std::string> shown;
        for (const ItemSource& item : sources) shown.push_back(Shown(item));
        reads.push_back(shown);
      }
      EXPECT_EQ(reads, row.reads);
    }
  }
}

TEST(FreeFormReaderTest, StreamForWritingOnlyIsAnError) {
  Destinations destinations(kMark);
  std::int64_t line = -1;
  EXPECT_EQ(ReadFreeForm(nullptr, destinations.items(), &line), kReadError);
  EXPECT_EQ(line, 1);
  destinations.Expect(0, kKept);
  destinations.Expect(1, kKept);
}

// The short path for plain reals (digits with at most one point, ended by a
// separator in the read-ahead block) against the general scanner: each text
// is read as a mark record behind a number, then a second record after it,
// by both paths, from memory and through blocks of several sizes (a block
// edge inside the value sends it to the general scanner); the outcome, the
// values as bits, the error line, the sources and the bytes left must agree,
// and the score must be `want` where that is given.
struct PlainRealRow {
  std::string text;  // the score and what follows it
  ReadOutcome outcome;
  Want want;
};

struct PathResult {
  ReadOutcome outcome;
  std::int64_t error_line = 0;
  std::vector<std::uint32_t> bits;
  std::vector<ItemSource> sources;
  ReadOutcome second_outcome;
  std::int32_t second_number = kIntegerSentinel;
  std::string rest;
};

PathResult ReadBothRecords(const std::string& input, std::size_t block_size,
                           bool general) {
  const auto read = general ? &ReadFreeFormGeneral : &ReadFreeForm;
  Source source(input, block_size);
  PathResult result;
  std::int32_t number = kIntegerSentinel;
  float score = kRealSentinel;
  const ReadItem items[] = {ReadItem::Integer(&number),
                            ReadItem::Real(&score)};
  result.sources.resize(2);
  result.outcome = read(source.input(), std::span<const ReadItem>(items),
                        &result.error_line, result.sources);
  result.bits = {static_cast<std::uint32_t>(number), Bits(score)};
  const ReadItem second[] = {ReadItem::Integer(&result.second_number)};
  result.second_outcome = read(source.input(), std::span<const ReadItem>(second),
                               nullptr, std::span<ItemSource>());
  result.rest = source.Rest();
  return result;
}

TEST(FreeFormReaderTest, PlainRealsAsTheGeneralScannerReadsThem) {
  const std::vector<PlainRealRow> rows = {
      // The plain forms and every separator after them.
      {"6.30\r\n", kReadOk, k630},
      {"3.05\n", kReadOk, k305},
      {"5.\n", kReadOk, Real(5.0f)},
      {".5\n", kReadOk, Real(0.5f)},
      {"204,", kReadOk, Real(204.0f)},
      {"2.5 ", kReadOk, Real(2.5f)},
      {"2.5\t", kReadOk, Real(2.5f)},
      {"2.5;", kReadOk, Real(2.5f)},
      {"2.5/", kReadOk, Real(2.5f)},
      {"2.5\r7\n", kReadOk, Real(2.5f)},
      {"0\n", kReadOk, RealBits(0)},
      {"0.000\n", kReadOk, RealBits(0)},
      // Leading and trailing zeros.
      {"0005.2500\n", kReadOk, Real(5.25f)},
      {"00000000000000000000.5\n", kReadOk, Real(0.5f)},
      {".00000000000000000000001\n", kReadOk, Real(1e-23f)},
      // A point alone, two points.
      {".\n", kReadError, kAny},
      {"..5\n", kReadError, kAny},
      {"1.2.3\n", kReadError, kAny},
      // Ties between two floats, to even: 2^24 + 1 and 2^24 + 3,
      // 2^23 + 0.5 and 2^23 + 1.5.
      {"16777217\n", kReadOk, RealBits(0x4B800000)},
      {"16777219\n", kReadOk, RealBits(0x4B800002)},
      {"8388608.5\n", kReadOk, RealBits(0x4B000000)},
      {"8388609.5\n", kReadOk, RealBits(0x4B000002)},
      // Just above and below a tie, 16 and more significant digits.
      {"16777217.00000001\n", kReadOk, RealBits(0x4B800001)},
      {"16777216.99999999\n", kReadOk, RealBits(0x4B800000)},
      {"0.1000000000000000055511\n", kReadOk, Real(0.1f)},
      {"3.333333333333333333333\n", kReadOk, Real(3.3333333f)},
      // 24 bytes, the longest text of the short path, and 25 and more,
      // which the general scanner takes.
      {"123456789012345678901234\n", kReadOk,
       Real(123456789012345678901234.0f)},
      {"1234567890123456789012345\n", kReadOk,
       Real(1234567890123456789012345.0f)},
      {"1.000000178813934326171875\n", kReadOk, RealBits(0x3F800002)},
      {std::string(300, '9') + "\n", kReadOk, RealBits(kInfinity)},
      {"0." + std::string(60, '0') + "1\n", kReadOk, RealBits(0)},
      // Not plain: a sign, an exponent, a repeat count, a letter, and a
      // value that ends the file.
      {"-2.5\n", kReadOk, Real(-2.5f)},
      {"+2.5\n", kReadOk, Real(2.5f)},
      {"1.5e3\n", kReadOk, Real(1500.0f)},
      {"1.5+3\n", kReadOk, Real(1500.0f)},
      {"1.5d\n", kReadError, kAny},
      {"2*1.5\n", kReadOk, Real(1.5f)},
      {"1.5x\n", kReadError, kAny},
      {"1.5", kReadOk, Real(1.5f)},
  };
  for (const PlainRealRow& row : rows) {
    const std::string input = "14806, " + row.text + "\n14807\n";
    constexpr std::size_t kBlocks[] = {0, 1, 3, 4, 8, 11, 4096};
    for (const std::size_t block : kBlocks) {
      SCOPED_TRACE(Printable(input) + " block " + std::to_string(block));
      const PathResult fast = ReadBothRecords(input, block, false);
      const PathResult general = ReadBothRecords(input, block, true);
      EXPECT_EQ(fast.outcome, row.outcome);
      EXPECT_EQ(fast.outcome, general.outcome);
      if (fast.outcome == kReadError) {
        EXPECT_EQ(fast.error_line, general.error_line);
      }
      if (row.want.how == Want::kReal) {
        EXPECT_EQ(Hex(fast.bits[1]), Hex(static_cast<std::uint32_t>(row.want.value)));
      }
      EXPECT_EQ(Hex(fast.bits[1]), Hex(general.bits[1]));
      EXPECT_EQ(fast.bits[0], general.bits[0]);
      if (fast.outcome == kReadOk) {
        for (std::size_t i = 0; i < 2; ++i) {
          EXPECT_EQ(fast.sources[i].line, general.sources[i].line);
          EXPECT_EQ(fast.sources[i].null, general.sources[i].null);
        }
      }
      EXPECT_EQ(fast.second_outcome, general.second_outcome);
      EXPECT_EQ(fast.second_number, general.second_number);
      EXPECT_EQ(fast.rest, general.rest);
    }
  }
}

// Every read of `input`, record after record with the items `kinds`, by
// ReadFreeForm or by the general path alone, as text: outcome, error line,
// values as bits, sources and the line ends taken after each read, then
// the bytes left.
std::string ReadAllRecords(const std::string& input, std::string_view kinds,
                           std::size_t block_size, bool general) {
  const auto read = general ? &ReadFreeFormGeneral : &ReadFreeForm;
  Source source(input, block_size);
  std::string log;
  for (int n = 0; n < 40; ++n) {
    Destinations destinations(kinds);
    std::vector<ItemSource> sources(kinds.size());
    std::int64_t error_line = 0;
    const ReadOutcome outcome =
        read(source.input(), destinations.items(), &error_line, sources);
    log += std::to_string(outcome) + ":";
    if (outcome == kReadError) log += " line " + std::to_string(error_line);
    for (const ReadItem& item : destinations.items()) {
      log += item.kind == ReadItem::kInteger ? " i" + std::to_string(*item.integer)
                                             : " r" + Hex(Bits(*item.real));
    }
    if (outcome == kReadOk) {
      for (const ItemSource& s : sources) log += " " + Shown(s);
    }
    log += " lines " + std::to_string(source.input()->line_ends()) + "\n";
    if (outcome != kReadOk) break;
  }
  return log + "rest " + Printable(source.Rest());
}

// The short path for whole plain records (a number and a score, or a
// number, on a line of their own, as data files hold them) against the
// general path: each file is read record by record with the item lists of
// the program and longer ones, from memory and through blocks of several
// sizes (a block edge inside the record sends it the general way).
// Files of plain records, and of records that are not quite plain.
const std::vector<std::string>& PlainAndNearlyPlainFiles() {
  static const std::vector<std::string> files = {
      // The plain shapes: separators, blanks, line ends.
      "14806, 6.30\r\n14807,204\r\n14808 11.9\n14809\t3.05\t\r\n",
      "  14806 ,  6.30  \r\n14807;.5\n14808 ;5.\n14809 \t, \t0\n",
      "14806\r\n14807\n  14808  \r\n0000014809\n",
      // Integers at the edges of their range and of ten digits.
      "2147483647, 1\n2147483648, 1\n0000000001,1\n00000000001,1\n9999999999,1\n",
      // Past ten digits on a line after the first, where plain records are
      // read many at a time: 2^64 + 5 and 2^64, whose digits taken modulo
      // 2^64 would fit, and 2^32 + 5.
      "1, 1\n2 2\n18446744073709551621, 1\n3 3\n",
      "1, 1\n18446744073709551616 1\n2 2\n",
      "1 1\n2, 2\n4294967301,1\n3 3\n",
      // Integers of every length up to eleven digits, ended by the bytes
      // just outside the digits and by bytes above 127.
      "1 1\n12 1\n123 1\n1234 1\n12345 1\n123456 1\n1234567 1\n12345678 1\n"
      "123456789 1\n1234567890 1\n12345678901 1\n",
      "12345678\n87654321,1\n9 1\n",
      "7: 1\n14806 1\n",
      "7/ 1\n14806 1\n",
      "7. 1\n14806 1\n",
      "1234567\xff 1\n14806 1\n",
      "12\xba 1\n14806 1\n",
      "123456789\x80 1\n14806 1\n",
      // Reals of the score's short conversion and beyond it: 2^24, 2^24 + 1,
      // ties, ten and eleven decimals, 24 and 25 bytes.
      "1,16777216\n2,16777217\n3,16777218\n4,8388608.5\n5,8388609.5\n6,1677721.7\n",
      "1,0.0000000001\n2,0.00000000001\n3,9.9999999999\n4,1.00000005960464477539\n",
      "1,123456789012345678901234\n2,1234567890123456789012345\n3,0.1000000000000000055511\n",
      "1,0\n2,0.000\n3,.0\n4,00000000000000000000.5\n5,3.333333333333333333333\n",
      // Not plain: null values, values over two lines, more values, a
      // slash, a lone CR, signs, exponents, repeat counts, bad values, an
      // empty line, and the end of the file in several places.
      "14806,,6.3\n14807,\r\n6.3\n14808 6.3 7\n14809 6.3,\n14810 6.3/\n14811 6.3\r7\n",
      "-14806 6.3\n14807 -6.3\n14808 6.3e1\n2*14809\n14810 2*1.5\n14811 +1\n",
      "14806.5 1\n",
      "14806x 1\n",
      "14806 1.2.3\n",
      "14806 .\n",
      ", 14806 6.3\n\n14807 6.3\n14808\n6.3\n14809 6.3 \t \r\n",
      "14806 6.3",
      "14806 6.3\r",
      "14806 6.3 \r\n14807 7.5",
      "14806 nan\n14807 inf\n14808 6.3(\n",
  };
  return files;
}

// The item lists of the program and longer ones, and the block sizes the
// files are read through (0: from memory).
constexpr std::string_view kItemLists[] = {"ir", "i", "rr", "iri", "ri", "iiiii"};
constexpr std::size_t kPlainBlocks[] = {0, 1, 3, 5, 8, 13, 4096};

TEST(FreeFormReaderTest, PlainRecordsAsTheGeneralPathReadsThem) {
  for (const std::string& file : PlainAndNearlyPlainFiles()) {
    for (const std::string_view kinds : kItemLists) {
      for (const std::size_t block : kPlainBlocks) {
        SCOPED_TRACE(Printable(file) + " items " + std::string(kinds) + " block " +
                     std::to_string(block));
        EXPECT_EQ(ReadAllRecords(file, kinds, block, false),
                  ReadAllRecords(file, kinds, block, true));
      }
    }
  }
}

// The slots of a table for the tests of ReadPlainRecords: room for the
// items of every list, preset to the sentinels.
struct TableSlot {
  std::int32_t integers[5] = {kIntegerSentinel, kIntegerSentinel, kIntegerSentinel,
                              kIntegerSentinel, kIntegerSentinel};
  float reals[5] = {kRealSentinel, kRealSentinel, kRealSentinel, kRealSentinel, kRealSentinel};
};

std::vector<ReadItem> ItemsOfSlot(TableSlot& slot, std::string_view kinds) {
  std::vector<ReadItem> items;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    items.push_back(kinds[i] == 'i' ? ReadItem::Integer(&slot.integers[i])
                                    : ReadItem::Real(&slot.reals[i]));
  }
  return items;
}

// A file loaded into the slots of a table, as text: every slot's values as
// bits, how many records were read, the outcome of the read that ended it
// and its error line, the line feeds taken, then the bytes left. One by
// one with ReadFreeForm, or as the loading does it: the plain records that
// come next with ReadPlainRecords (at most `most` of them a call), then one
// record with ReadFreeForm, and so on. `calls` counts the calls of
// ReadPlainRecords that read something.
std::string LoadTable(const std::string& file, std::string_view kinds, std::size_t block,
                      bool in_rows, int most, int* calls) {
  constexpr int kSlots = 40;
  Source source(file, block);
  std::vector<TableSlot> slots(kSlots);
  int read = 0;
  ReadOutcome outcome = kReadOk;
  std::int64_t error_line = 0;
  while (read < kSlots) {
    if (in_rows) {
      const int limit = std::min(most, kSlots - read);
      const int n = ReadPlainRecords(source.input(), ItemsOfSlot(slots[read], kinds),
                                     sizeof(TableSlot), limit);
      EXPECT_GE(n, 0);
      EXPECT_LE(n, limit);
      if (n > 0) ++*calls;
      read += n;
      if (read == kSlots) break;
    }
    outcome = ReadFreeForm(source.input(), ItemsOfSlot(slots[read], kinds), &error_line);
    if (outcome != kReadOk) break;
    ++read;
  }
  std::string log;
  for (const TableSlot& slot : slots) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      log += kinds[i] == 'i' ? " i" + std::to_string(slot.integers[i])
                             : " r" + Hex(Bits(slot.reals[i]));
    }
    log += "\n";
  }
  log += "read " + std::to_string(read) + " outcome " + std::to_string(outcome);
  if (outcome == kReadError) log += " line " + std::to_string(error_line);
  log += " lines " + std::to_string(source.input()->line_ends()) + "\n";
  return log + "rest " + Printable(source.Rest());
}

// Plain records read many at a time into the slots of a table, as the
// loading reads them, against ReadFreeForm one at a time: the same values
// in the same slots, the same records read and the same record left for the
// free-form read, whatever the list, the block size and the most a call
// may read. Within one block, a file of plain records is read in one call.
TEST(FreeFormReaderTest, PlainRecordsInARowAsReadOneByOne) {
  for (const std::string& file : PlainAndNearlyPlainFiles()) {
    for (const std::string_view kinds : kItemLists) {
      for (const std::size_t block : kPlainBlocks) {
        int unused = 0;
        const std::string one_by_one = LoadTable(file, kinds, block, false, 0, &unused);
        for (const int most : {0, 1, 2, 40}) {
          SCOPED_TRACE(Printable(file) + " items " + std::string(kinds) + " block " +
                       std::to_string(block) + " most " + std::to_string(most));
          int calls = 0;
          EXPECT_EQ(LoadTable(file, kinds, block, true, most, &calls), one_by_one);
        }
      }
    }
  }
  const std::string plain = "14806, 6.30\r\n14807,204\r\n14808 11.9\n14809\t3.05\t\r\n12\n";
  for (const std::string_view kinds : {"ir", "i"}) {
    const std::string file = kinds == "i" ? "14806\r\n14807\n  14808  \r\n0000014809\n" : plain;
    int calls = 0;
    const std::string log = LoadTable(file, kinds, 4096, true, 40, &calls);
    EXPECT_EQ(calls, 1) << kinds;
    EXPECT_NE(log.find("read 4 "), std::string::npos) << log;
  }
}

// `file` with each LF written as the line end `style` gives: "\r\n", "\r",
// "\n", or "mixed" (CR LF, LF and CR in turn, so that no lone CR stands
// before an LF).
std::string WithLineEnds(const std::string& file, std::string_view style) {
  static constexpr std::string_view kMixed[] = {"\r\n", "\n", "\r"};
  std::string out;
  std::size_t ends = 0;
  for (const char c : file) {
    if (c != '\n') {
      out += c;
    } else if (style == "mixed") {
      out += kMixed[ends++ % 3];
    } else {
      out += style;
    }
  }
  return out;
}

// A file whose lines end in CR alone, in CR LF or in a mixture reads as its
// twin with LF line ends: the same records, values, sources and error lines,
// the same lines counted, by the loading's paths and by the general one,
// with a CR at the end of a block and the LF behind it in the next. The
// files hold a lone line end between the values of a record, at the end of
// a read that passes over the rest of its line, and before the end of the
// file, with and without a last line end.
TEST(FreeFormReaderTest, LineEndsOfEveryKindReadAsLineFeeds) {
  const std::vector<std::string> files = {
      "24116,57\n24117,60\n24118,68\n",
      "24116,57\n24117,60\n24118,68",
      "24116,57 Aoki\n24117,60,Inoue\n\n24118,68, Ueda\n24119,70\n",
      "24116,\n57\n24117\n\n60\n24118,\n,68\n,\n24119 70\n",
      "24116,57\n24117,60\n24118,x\n24119,70\n",
      "\n\n24116 57\n\n24117 6e\n",
      "24116,57,\n24117,60/\n24118,,\n24119,3*\n24120,1\n",
      "24116,,\n,57\n24117,60\n",
  };
  const std::vector<std::string> rosters = {
      "24116\n24117 name\n\n24118\n",
      "24116\n24117\n\n\n24118",
      "24116\n24117\n24118,x\n",
  };
  // What follows the last read, and the line ends counted behind a value
  // that could not be read: a CR LF counts at its LF, which a read that
  // stops at the CR leaves.
  const auto without_rest = [](const std::string& log) {
    static const std::regex error_lines("(2:.*|outcome 2.*) lines [0-9]+\n");
    return std::regex_replace(log.substr(0, log.rfind("rest ")), error_lines, "$1\n");
  };
  const auto read = [&](const std::string& file, std::string_view kinds, std::size_t block,
                        bool general) {
    return without_rest(ReadAllRecords(file, kinds, block, general));
  };
  const auto compare = [&](const std::vector<std::string>& twins, std::string_view kinds) {
    for (const std::string& lf : twins) {
      for (const std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{2},
                                      std::size_t{3}, std::size_t{7}}) {
        for (const bool general : {false, true}) {
          const std::string want = read(lf, kinds, 0, true);
          for (const std::string_view style : {"\r", "\r\n", "mixed"}) {
            const std::string file = WithLineEnds(lf, style);
            SCOPED_TRACE(Printable(file) + " block " + std::to_string(block) +
                         (general ? " general" : ""));
            EXPECT_EQ(read(file, kinds, block, general), want);
          }
        }
      }
    }
  };
  compare(files, kMark);
  compare(rosters, kRoster);
  // Loaded in rows as the loading loads them, into the same slots.
  for (const std::string& lf : files) {
    int unused = 0;
    const std::string want = without_rest(LoadTable(lf, kMark, 0, false, 0, &unused));
    for (const std::string_view style : {"\r", "\r\n", "mixed"}) {
      for (const std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        const std::string file = WithLineEnds(lf, style);
        SCOPED_TRACE(Printable(file) + " block " + std::to_string(block));
        EXPECT_EQ(without_rest(LoadTable(file, kMark, block, true, 40, &unused)), want);
      }
    }
  }
}

// Reads every mark record of `file` by both paths side by side; gives the
// first record where they differ, or nothing.
std::string ReadAllRecordsCompared(const std::string& file) {
  Source fast(file, 0);
  Source general(file, 0);
  for (int n = 1;; ++n) {
    Destinations a(kMark);
    Destinations b(kMark);
    std::vector<ItemSource> a_sources(2);
    std::vector<ItemSource> b_sources(2);
    const ReadOutcome a_outcome = ReadFreeForm(fast.input(), a.items(), nullptr, a_sources);
    const ReadOutcome b_outcome =
        ReadFreeFormGeneral(general.input(), b.items(), nullptr, b_sources);
    const std::string record = "record " + std::to_string(n);
    if (a_outcome != b_outcome) return record + ": outcome";
    if (a_outcome != kReadOk) return "";
    for (std::size_t i = 0; i < 2; ++i) {
      const ReadItem& x = a.items()[i];
      const ReadItem& y = b.items()[i];
      const bool same = x.kind == ReadItem::kInteger ? *x.integer == *y.integer
                                                     : Bits(*x.real) == Bits(*y.real);
      if (!same || a_sources[i].line != b_sources[i].line ||
          a_sources[i].null != b_sources[i].null) {
        return record + ": item " + std::to_string(i);
      }
    }
  }
}

// The score's short conversion (an integer of at most 2^24 divided
// by a power of ten up to 10^10) against the general scanner, on every
// number of decimals and random digits, around 2^24 and on the ties of the
// scores' range.
TEST(FreeFormReaderTest, ShortDecimalsAsTheGeneralScannerReadsThem) {
  std::vector<std::string> texts;
  std::uint64_t state = 0x5eed;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (int n = 0; n < 40000; ++n) {
    const std::uint32_t m = n % 4 == 0 ? (16777216 - 64 + next() % 128) : next() % 16777300;
    std::string digits = std::to_string(m);
    const std::size_t decimals = next() % 12;
    if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
    texts.push_back(digits.substr(0, digits.size() - decimals) + "." +
                    digits.substr(digits.size() - decimals));
  }
  // Ties at two and three decimals: odd multiples of 1/8 and 1/16 as text.
  for (int k = 1; k < 4000; k += 2) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", k / 16.0);
    texts.push_back(text);
  }
  std::string file;
  for (const std::string& text : texts) file += "1, " + text + "\n";
  EXPECT_EQ(ReadAllRecordsCompared(file), "");
}

// A whole mark-data file read record by record into preset slots, straight
// from memory and through tiny blocks.
class WholeFileTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(WholeFileTest, ReadsEveryRecordThenEnds) {
  const std::string file =
      "14806, 6.30\r\n"
      "14807,204\n"
      "\r\n"
      " \t \n"
      "14808;11.9\r\n"
      "14809,\r\n"
      "  3.05  \n"
      "14810,,\r\n"
      "14811 2.5 more columns here\n"
      ",\t1e1\r\n"
      "14813\r\n"
      "\n"
      "7.5\n"
      "14814,-0.25";
  struct Record {
    std::int32_t number;
    float score;
  };
  const std::vector<Record> expected = {
      {14806, 6.30f},
      {14807, 204.0f},
      {14808, 11.9f},
      {14809, 3.05f},
      {14810, kRealSentinel},
      {14811, 2.5f},
      {kIntegerSentinel, 10.0f},
      {14813, 7.5f},
      {14814, -0.25f},
  };
  Source source(file, GetParam());
  std::vector<Record> read;
  for (;;) {
    Record slot{kIntegerSentinel, kRealSentinel};
    const ReadItem items[] = {ReadItem::Integer(&slot.number),
                              ReadItem::Real(&slot.score)};
    const ReadOutcome outcome = ReadFreeForm(source.input(), items);
    if (outcome != kReadOk) {
      EXPECT_EQ(outcome, kReadEnd);
      break;
    }
    read.push_back(slot);
    ASSERT_LE(read.size(), expected.size());
  }
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    EXPECT_EQ(read[i].number, expected[i].number);
    EXPECT_EQ(Hex(Bits(read[i].score)), Hex(Bits(expected[i].score)));
  }
  std::int32_t number = kIntegerSentinel;
  const ReadItem roster[] = {ReadItem::Integer(&number)};
  EXPECT_EQ(ReadFreeForm(source.input(), roster), kReadEnd);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, WholeFileTest,
                         ::testing::Values(std::size_t{0}, std::size_t{1},
                                           std::size_t{3}, std::size_t{4096}));

}  // namespace
}  // namespace kestravoln
