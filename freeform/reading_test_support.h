// What the tests of the free-form reader and of its short path for plain
// records share: sources of bytes in blocks, destinations preset to
// sentinels, the files of plain and nearly plain records, and whole files
// read or loaded as text to compare the paths by. For the tests only.
#ifndef KESTRAVOLN_FREEFORM_READING_TEST_SUPPORT_H_
#define KESTRAVOLN_FREEFORM_READING_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_conversions.h"
#include "freeform/free_form_reader.h"
#include "freeform/plain_records.h"
#include "streams/byte_input.h"

namespace kestravoln::reading_test {

constexpr std::int32_t kIntegerSentinel = -777;
constexpr float kRealSentinel = -99.25f;
constexpr char kMark[] = "ir";
constexpr char kRoster[] = "i";

constexpr std::uint32_t kInfinity = 0x7F800000;
constexpr std::uint32_t kMinusInfinity = 0xFF800000;
constexpr std::uint32_t kNan = 0x7FC00000;
constexpr std::uint32_t kMinusNan = 0xFFC00000;
constexpr std::uint32_t kMinusZero = 0x80000000;

inline std::uint32_t Bits(float value) { return BitCast<std::uint32_t>(value); }

inline std::string Hex(std::uint32_t bits) {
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
inline Want Real(float value) { return RealBits(Bits(value)); }

// The input as a readable one-line text, shortened when long.
inline std::string Printable(std::string_view bytes) {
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

inline std::ptrdiff_t FillFromBlocks(void* context, char* buffer,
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

inline std::string Shown(const ItemSource& source) {
  return std::to_string(source.line) + (source.null ? "n" : "");
}

// Every read of `input`, record after record with the items `kinds`, by
// ReadFreeForm or by the general path alone, as text: outcome, error line,
// values as bits, sources and the line ends taken after each read, then
// the bytes left.
inline std::string ReadAllRecords(const std::string& input, std::string_view kinds,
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

// Files of plain records, and of records that are not quite plain.
inline const std::vector<std::string>& PlainAndNearlyPlainFiles() {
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

// The slots of a table for the tests of ReadPlainRecords: room for the
// items of every list, preset to the sentinels.
struct TableSlot {
  std::int32_t integers[5] = {kIntegerSentinel, kIntegerSentinel, kIntegerSentinel,
                              kIntegerSentinel, kIntegerSentinel};
  float reals[5] = {kRealSentinel, kRealSentinel, kRealSentinel, kRealSentinel, kRealSentinel};
};

inline std::vector<ReadItem> ItemsOfSlot(TableSlot& slot, std::string_view kinds) {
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
// one with ReadFreeFormGeneral, the reference, or as the loading does it:
// the plain records that come next with ReadPlainRecords (at most `most`
// of them a call), then one record with ReadFreeForm, and so on. `calls`
// counts the calls of ReadPlainRecords that read something.
inline std::string LoadTable(const std::string& file, std::string_view kinds, std::size_t block,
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
    const auto read_one = in_rows ? &ReadFreeForm : &ReadFreeFormGeneral;
    outcome = read_one(source.input(), ItemsOfSlot(slots[read], kinds), &error_line, {});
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

}  // namespace kestravoln::reading_test

#endif  // KESTRAVOLN_FREEFORM_READING_TEST_SUPPORT_H_
