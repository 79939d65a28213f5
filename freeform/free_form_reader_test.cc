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

#include "base/number_conversions.h"
#include "freeform/plain_records.h"
#include "freeform/reading_test_support.h"
#include "streams/byte_input.h"

namespace kestravoln {
namespace {

using namespace reading_test;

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

// Runs every row straight from memory and through 3-byte blocks: by
// ReadFreeForm, by the general path alone, and as the loading reads a
// record, by ReadPlainRecords where the record is plain and else by
// ReadFreeForm.
void RunRows(const std::vector<Row>& rows) {
  enum Way { kFreeForm, kGeneral, kLoading };
  for (const Way way : {kFreeForm, kGeneral, kLoading}) {
    for (const std::size_t block_size : {std::size_t{0}, std::size_t{3}}) {
      for (const Row& row : rows) {
        SCOPED_TRACE(Printable(row.input) + " into " + row.kinds + " block " +
                     std::to_string(block_size) + " way " + std::to_string(way));
        ASSERT_EQ(row.want.size(), row.kinds.size());
        Source source(row.input, block_size);
        Destinations destinations(row.kinds);
        ReadOutcome outcome;
        if (way == kLoading && ReadPlainRecords(source.input(), destinations.items(), 0, 1) == 1) {
          outcome = kReadOk;
        } else {
          outcome = (way == kGeneral ? &ReadFreeFormGeneral : &ReadFreeForm)(
              source.input(), destinations.items(), nullptr, {});
        }
        EXPECT_EQ(outcome, row.outcome);
        for (std::size_t i = 0; i < row.want.size(); ++i) {
          destinations.Expect(i, row.want[i]);
        }
        if (row.rest) {
          EXPECT_EQ(source.Rest(), *row.rest);
        }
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

// Files of plain records (a number and a score, or a number, on a line of
// their own, as data files hold them) and of nearly plain ones, read record
// by record by ReadFreeForm, whose plain reals take their short path,
// against the general path, with the item lists of the program and longer
// ones, from memory and through blocks of several sizes (a block edge
// inside a value sends it the general way). How the loading reads them,
// many at a time, is compared in plain_records_test.cc.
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
