#include "freeform/plain_records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "freeform/free_form_reader.h"
#include "freeform/reading_test_support.h"
#include "streams/byte_input.h"

namespace kestravoln {
namespace {

using namespace reading_test;

// Plain records read many at a time into the slots of a table, as the
// loading reads them, against the general path one at a time: the same
// values in the same slots, the same records read and the same record left
// for the free-form read, whatever the list, the block size and the most a
// call may read. Within one block, a file of plain records is read in one
// call.
TEST(PlainRecordsTest, PlainRecordsInARowAsReadOneByOne) {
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

// Integers of every length up to eleven digits, ended by every byte there
// is, at every distance from the end of the block: the loading's way (which
// takes up to eight digits at once where eight bytes can be read before the
// block ends, and one at a time nearer its end) reads each file as the
// general path does.
TEST(PlainRecordsTest, IntegersEndedByEveryByteAsTheGeneralPathReadsThem) {
  const std::string digits = "98765432109";
  for (int b = 0; b < 256; ++b) {
    for (std::size_t length = 1; length <= digits.size(); ++length) {
      // The number alone, then as a mark record's number, then the
      // number of a plain record behind it.
      const std::string number = digits.substr(digits.size() - length);
      const std::string file = number + static_cast<char>(b) + "5\n" + number + " 1\n";
      for (const std::size_t block : {std::size_t{0}, length + 1, length + 4, length + 9}) {
        for (const std::string_view kinds : {kMark, kRoster}) {
          SCOPED_TRACE(Printable(file) + " items " + std::string(kinds) + " block " +
                       std::to_string(block));
          int unused = 0;
          ASSERT_EQ(LoadTable(file, kinds, block, true, 40, &unused),
                    LoadTable(file, kinds, block, false, 0, &unused));
        }
      }
    }
  }
}

// Reads every mark record of `file` side by side as the loading reads it
// (by ReadPlainRecords where it is plain, else by ReadFreeForm) and by the
// general path; gives the first record where they differ, or nothing.
// `*plain` counts the records that ReadPlainRecords read.
std::string ReadAllRecordsCompared(const std::string& file, int* plain) {
  Source fast(file, 0);
  Source general(file, 0);
  for (int n = 1;; ++n) {
    Destinations a(kMark);
    Destinations b(kMark);
    std::vector<ItemSource> a_sources(2);
    std::vector<ItemSource> b_sources(2);
    const std::int64_t line = fast.input()->line_ends() + 1;
    ReadOutcome a_outcome;
    if (ReadPlainRecords(fast.input(), a.items(), 0, 1) == 1) {
      // Every value of a plain record on the record's own line.
      a_outcome = kReadOk;
      a_sources.assign(2, ItemSource{line, false});
      ++*plain;
    } else {
      a_outcome = ReadFreeForm(fast.input(), a.items(), nullptr, a_sources);
    }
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
// scores' range; every record is plain.
TEST(PlainRecordsTest, ShortDecimalsAsTheGeneralScannerReadsThem) {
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
  int plain = 0;
  EXPECT_EQ(ReadAllRecordsCompared(file, &plain), "");
  EXPECT_EQ(plain, static_cast<int>(texts.size()));
}

}  // namespace
}  // namespace kestravoln
