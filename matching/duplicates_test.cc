#include "matching/duplicates.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "layout/recording_sink.h"
#include "matching/edge_numbers.h"

namespace kestravoln {
namespace {

std::string Right(long long value, std::size_t width) { return RightAligned(value, width); }

// A pair line of records m and o (from 1), both numbered `number`, as the
// report writes it; "行目:" in Shift_JIS.
std::string PairLine(int m, std::int32_t number, const char* m_score, int o,
                     const char* o_score) {
  const std::string at = " \x8d\x73\x96\xda:";
  return Right(m, 8) + at + Right(number, 7) + m_score + "   <- - ->" + Right(o, 8) + at +
         Right(number, 7) + o_score;
}

struct Marks {
  std::unique_ptr<MarkTable> table = std::make_unique<MarkTable>();
  std::unique_ptr<MarkIndex> index = std::make_unique<MarkIndex>();
  explicit Marks(const std::vector<MarkRecord>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) table->slots[i] = records[i];
    table->count = static_cast<int>(records.size());
    index->Build(*table);
  }
};

// A result file that refuses the record of its `fail_at`-th statement, as
// a full disk would.
class FailingSink : public RecordingSink {
 public:
  FailingSink(std::vector<RecordedLine>* log, int fail_at)
      : RecordingSink("file", log), fail_at_(fail_at) {}
  void EndStatement(std::string_view record, ValueRuns values, bool hold,
                    const Statement& where) override {
    if (++statements_ == fail_at_) {
      throw RuntimeFailure(2, "data.MATCH.csv", "No space left on device", where);
    }
    RecordingSink::EndStatement(record, values, hold, where);
  }

 private:
  int fail_at_;
  int statements_ = 0;
};

TEST(Duplicates, EachPairOnTheConsoleThenInTheFile) {
  // One number in records 2, 5 and 9: the pairs (2, 5), (2, 9), (5, 9).
  const Marks marks({{100, 1.0f}, {14806, 6.3f}, {7, 2.0f}, {8, 3.0f}, {14806, 7.0f},
                     {9, 4.0f}, {10, 5.0f}, {11, 6.0f}, {14806, 8.5f}});
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log), file("file", &log);
  ReportDuplicates(*marks.table, *marks.index, console, file);

  const std::vector<std::string> sinks = {
      // The count and the request to check the data, each in its wording.
      "console", "console", "console", "console", "console", "file", "file", "file",
      // The pairs, each on the console first.
      "console", "file", "console", "file", "console", "file",
      // The closing text.
      "console", "console", "file", "file"};
  ASSERT_EQ(log.size(), sinks.size()) << Describe(log);
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].sink, sinks[i]) << "record " << i << "\n" << Describe(log);
  }
  EXPECT_TRUE(log[2].bytes.ends_with("   3")) << log[2].bytes;
  EXPECT_TRUE(log[6].bytes.ends_with("   3")) << log[6].bytes;
  const std::string pairs[] = {PairLine(2, 14806, "    6.300", 5, "    7.000"),
                               PairLine(2, 14806, "    6.300", 9, "    8.500"),
                               PairLine(5, 14806, "    7.000", 9, "    8.500")};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(log[8 + 2 * k].bytes, pairs[k]);
    EXPECT_EQ(log[9 + 2 * k].bytes, pairs[k]);
  }
}

// The pair line with numbers at the edges of its field of 7 and beyond:
// one that fits keeps its 7 positions, a wider one takes the columns it
// needs and the line grows by them; positions and scores keep their fields.
TEST(Duplicates, NumbersAtTheEdgesOfTheirField) {
  std::vector<MarkRecord> records;
  for (const std::int32_t number : kEdgeNumbers) {
    records.push_back({number, 6.3f});
    records.push_back({number, 7.0f});
  }
  const Marks marks(records);
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log), file("file", &log);
  ReportDuplicates(*marks.table, *marks.index, console, file);
  const std::size_t pairs = std::size(kEdgeNumbers);
  ASSERT_EQ(log.size(), 8 + 2 * pairs + 4) << Describe(log);
  for (std::size_t k = 0; k < pairs; ++k) {
    const int m = static_cast<int>(2 * k + 1);
    const std::string line = PairLine(m, kEdgeNumbers[k], "    6.300", m + 1, "    7.000");
    EXPECT_EQ(log[8 + 2 * k].bytes, line);
    EXPECT_EQ(log[9 + 2 * k].bytes, line);
  }
  // 2024001 fits; 10000000 is one column wider on each side.
  const std::string at = " \x8d\x73\x96\xda:";
  EXPECT_EQ(PairLine(25, 2024001, "    6.300", 26, "    7.000"),
            "      25" + at + "2024001    6.300   <- - ->      26" + at + "2024001    7.000");
  EXPECT_EQ(PairLine(13, 10000000, "    6.300", 14, "    7.000"),
            "      13" + at + "10000000    6.300   <- - ->      14" + at + "10000000    7.000");
}

TEST(Duplicates, NoPairNoOutput) {
  const Marks marks({{14806, 6.3f}, {14807, 6.3f}, {0, 0.0f}, {-1, 1.0f}});
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log), file("file", &log);
  ReportDuplicates(*marks.table, *marks.index, console, file);
  EXPECT_EQ(Describe(log), "");
}

TEST(Duplicates, MorePairsThanRecordsComeOutRight) {
  // Five records of one number give ten pairs, more than there are
  // records: the fields of positions and scores are then remembered.
  const Marks marks({{0, 1.5f}, {0, 2.5f}, {0, 1.5f}, {0, 2.5f}, {0, 1.5f}});
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log), file("file", &log);
  ReportDuplicates(*marks.table, *marks.index, console, file);
  std::vector<std::string> expected;
  for (int m = 1; m <= 5; ++m) {
    for (int o = m + 1; o <= 5; ++o) {
      expected.push_back(PairLine(m, 0, m % 2 ? "    1.500" : "    2.500", o,
                                  o % 2 ? "    1.500" : "    2.500"));
    }
  }
  ASSERT_EQ(log.size(), 8 + 2 * expected.size() + 4) << Describe(log);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(log[8 + 2 * k].bytes, expected[k]) << "pair " << k;
    EXPECT_EQ(log[9 + 2 * k].bytes, expected[k]) << "pair " << k;
  }
}

TEST(Duplicates, AFileThatRefusesAPairLeavesItOnTheConsole) {
  const Marks marks({{14806, 6.3f}, {14806, 7.0f}, {14806, 8.5f}});
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log);
  // The file's statements: its count, its request, then the pairs; the
  // second pair is refused.
  FailingSink file(&log, 4);
  try {
    ReportDuplicates(*marks.table, *marks.index, console, file);
    FAIL() << "the refusal did not end the report";
  } catch (const RuntimeFailure& failure) {
    // The failure names the statement that wrote the pair line, on the
    // line that the reports name for it.
    EXPECT_STREQ(failure.statement().file, "matching/duplicates.cc");
    EXPECT_EQ(failure.statement().line, 48);
  }
  ASSERT_GE(log.size(), 2u) << Describe(log);
  const std::string second = PairLine(1, 14806, "    6.300", 3, "    8.500");
  EXPECT_EQ(log.back().sink, "console") << Describe(log);
  EXPECT_EQ(log.back().bytes, second);
  EXPECT_EQ(log[log.size() - 2].sink, "file") << Describe(log);
}

}  // namespace
}  // namespace kestravoln
