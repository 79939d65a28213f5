#include "matching/unmatched_marks.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "layout/layout_program.h"
#include "layout/recording_sink.h"
#include "matching/edge_numbers.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The slots after the given records keep their defaults. The list must fit kMaxRecords, as the
// index is not checked.
std::unique_ptr<MarkTable> Table(const std::vector<MarkRecord>& records) {
  auto table = std::make_unique<MarkTable>();
  for (std::size_t i = 0; i < records.size(); ++i) table->slots[i] = records[i];
  table->count = static_cast<int>(records.size());
  return table;
}

TEST(UnmatchedMarks, NumbersAboveZeroInTheFileThenOnTheConsole) {
  // Used records carry kUsedMark; numbers of 0 or below are never listed.
  const auto marks = Table({{kUsedMark, 6.3f}, {14809, 3.5f}, {0, 1.0f}, {-5, 2.0f},
                            {14810, 204.0f}});
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log), file("file", &log);
  ReportUnmatchedMarks(*marks, console, file);
  const std::string title = "\x96\xbc\x95\xeb\x82\xc9\x82\xc8\x82\xc1\x82\xa9\x82\xbd"
                            "\x94\xd4\x8d\x86";  // 名簿になっかた番号
  // The two layouts differ in decimals: a score of 3.5 reads 3.500 in the file and 3.5 on the
  // console.
  EXPECT_EQ(Describe(log),
            "file: \n"
            "file: " + title + "\n"
            "console: \n"
            "console: " + title + "\n"
            "file: 14809,  3.500\n"
            "console:   14809,   3.5\n"
            "file: 14810,204.000\n"
            "console:   14810, 204.0\n");
}

// The numbers at the edges of the lists' field of 5 and beyond: one that
// fits keeps its 5 positions, a wider one takes the columns it needs; the
// score keeps its field.
TEST(UnmatchedMarks, NumbersAtTheEdgesOfTheirField) {
  std::vector<MarkRecord> records;
  for (const std::int32_t number : kEdgeNumbers) records.push_back({number, 77.0f});
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log), file("file", &log);
  ReportUnmatchedMarks(*Table(records), console, file);
  std::string expected;
  for (const std::int32_t number : kEdgeNumbers) {
    if (number <= 0) continue;  // never listed
    expected += "file: " + RightAligned(number, 5) + ", 77.000\n";
    expected += "console:   " + RightAligned(number, 5) + ",  77.0\n";
  }
  ASSERT_GE(log.size(), 4u);
  log.erase(log.begin(), log.begin() + 4);  // the title in each
  EXPECT_EQ(Describe(log), expected);
  EXPECT_NE(expected.find("file: 2024001, 77.000\n"), std::string::npos);
  EXPECT_NE(expected.find("console:   2024001,  77.0\n"), std::string::npos);

  // The lines' layouts with the negative numbers too, which the list never
  // holds.
  const Layout file_line(texts::kUnmatchedFileLine);
  const Layout console_line(texts::kUnmatchedConsoleLine);
  for (const std::int32_t number : kEdgeNumbers) {
    log.clear();
    WriteLayout(file, file_line, {IdentityNumber{number}, 3.5f});
    WriteLayout(console, console_line, {IdentityNumber{number}, 3.5f});
    EXPECT_EQ(Describe(log), "file: " + RightAligned(number, 5) + ",  3.500\n"
                             "console:   " + RightAligned(number, 5) + ",   3.5\n");
  }
}

TEST(UnmatchedMarks, NothingWhenNoNumberIsAboveZero) {
  const auto marks = Table({{kUsedMark, 6.3f}, {0, 1.0f}, {-5, 2.0f}});
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log), file("file", &log);
  ReportUnmatchedMarks(*marks, console, file);
  EXPECT_EQ(Describe(log), "");
  // An empty table follows on the same log, which must still be empty after both calls.
  ReportUnmatchedMarks(*Table({}), console, file);
  EXPECT_EQ(Describe(log), "");
}

}  // namespace
}  // namespace kestravoln
