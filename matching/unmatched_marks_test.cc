/*
 * Runs ReportUnmatchedMarks on small tables and compares everything it wrote. Both sinks append to
 * one log, so the comparison covers the order between file and console as well as the text.
 */
#include "matching/unmatched_marks.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "layout/recording_sink.h"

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
