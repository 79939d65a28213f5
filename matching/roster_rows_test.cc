#include "matching/roster_rows.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "layout/recording_sink.h"
#include "matching/edge_numbers.h"
#include "streams/streams.h"
#include "system/memory_system.h"

namespace kestravoln {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(RosterRow, ScoreDecidesTheRow) {
  const struct {
    float score;
    const char* row;
  } cases[] = {
      {6.30f, "14806,6.300"},
      {11.9f, "14806,11.900"},
      {204.0f, "14806,204.000"},
      // Each threshold belongs to the wider row; just below it, the narrower
      // field cannot hold the rounded score.
      {100.0f, "14806,100.000"},
      {std::nextafter(100.0f, 0.0f), "14806,******"},
      {10.0f, "14806,10.000"},
      {std::nextafter(10.0f, 0.0f), "14806,*****"},
      {0.0f, "14806,0.000"},
      {-0.0f, "14806,-.000"},
      {-std::numeric_limits<float>::denorm_min(), "14806,K"},
      {-0.5f, "14806,K"},
      {kAbsentScore, "14806,K"},
      {1000.0f, "14806,*******"},
      {9.9996f, "14806,*****"},
      {99.9996f, "14806,******"},
      {9.9994f, "14806,9.999"},
      {kInf, "14806,    Inf"},
      {-kInf, "14806,K"},
      {kNaN, "14806,K"},
  };
  for (const auto& c : cases) {
    // The score is added to the failure message because several cases expect the same row.
    EXPECT_EQ(ComposeRosterRow({14806, c.score}), c.row) << c.score;
  }
}

TEST(RosterRow, NumberTakesFivePositionsOrAsManyAsItNeeds) {
  EXPECT_EQ(ComposeRosterRow({123, 55.5f}), "  123,55.500");
  EXPECT_EQ(ComposeRosterRow({-999, kAbsentScore}), " -999,K");
  EXPECT_EQ(ComposeRosterRow({123456, 1.0f}), "123456,1.000");
}

// Each of the four rows with numbers at the edges of its field of 5 and
// beyond: one that fits keeps its 5 positions, a wider one takes the
// columns it needs and the row grows by them, with no blanks.
TEST(RosterRow, NumbersAtTheEdgesOfTheirField) {
  for (const std::int32_t number : kEdgeNumbers) {
    const std::string shown = RightAligned(number, 5);
    EXPECT_EQ(ComposeRosterRow({number, 204.0f}), shown + ",204.000");
    EXPECT_EQ(ComposeRosterRow({number, 11.9f}), shown + ",11.900");
    EXPECT_EQ(ComposeRosterRow({number, 6.3f}), shown + ",6.300");
    EXPECT_EQ(ComposeRosterRow({number, kAbsentScore}), shown + ",K");
    // A score too wide for its field keeps its asterisks beside it.
    EXPECT_EQ(ComposeRosterRow({number, 1000.0f}), shown + ",*******");
  }
  EXPECT_EQ(ComposeRosterRow({99999, 98.0f}), "99999,98.000");
  EXPECT_EQ(ComposeRosterRow({100000, 98.0f}), "100000,98.000");
  EXPECT_EQ(ComposeRosterRow({-9999, kAbsentScore}), "-9999,K");
  EXPECT_EQ(ComposeRosterRow({-10000, kAbsentScore}), "-10000,K");
  EXPECT_EQ(ComposeRosterRow({2024001, 98.0f}), "2024001,98.000");
  EXPECT_EQ(ComposeRosterRow({2147483647, 100.0f}), "2147483647,100.000");
  EXPECT_EQ(ComposeRosterRow({-2147483647 - 1, 0.5f}), "-2147483648,0.500");
}

// What the rows of a roster of these entries write, line by line.
std::string RowsOf(std::initializer_list<RosterEntry> entries) {
  auto roster = std::make_unique<RosterTable>();
  for (const RosterEntry& entry : entries) roster->slots[roster->count++] = entry;
  std::vector<RecordedLine> log;
  RecordingSink file("file", &log);
  WriteRosterRows(*roster, file);
  return Describe(log);
}

TEST(RosterRows, SeparatorThenOneRowPerEntryInRosterOrder) {
  EXPECT_EQ(RowsOf({{14806, 6.3f}, {14807, kAbsentScore}, {123, 204.0f}}),
            "file: \n"
            "file: " + std::string(40, '=') + "\n"
            "file: 14806,6.300\n"
            "file: 14807,K\n"
            "file:   123,204.000\n");
  EXPECT_EQ(RowsOf({}), "file: \nfile: " + std::string(40, '=') + "\n");
}

TEST(RosterRows, AClassOfSevenDigitNumbers) {
  EXPECT_EQ(RowsOf({{2024001, 98.0f}, {2024002, kAbsentScore}, {2024003, 7.5f},
                    {2024004, 100.0f}, {14806, 6.3f}}),
            "file: \n"
            "file: " + std::string(40, '=') + "\n"
            "file: 2024001,98.000\n"
            "file: 2024002,K\n"
            "file: 2024003,7.500\n"
            "file: 2024004,100.000\n"
            "file: 14806,6.300\n");
}

// The rows on a stream: straight into the result file's block while it has
// room for a row, the general way where they reach its end; the bytes are
// those of the rows one after another, whatever the room left in the block
// before them. A disk that refuses the block there ends the run at the
// rows' statement, which the runtime error report names.
TEST(RosterRows, IntoTheResultFilesBlockAndAcrossItsEnd) {
  constexpr std::size_t kBlock = 64 * 1024;
  auto roster = std::make_unique<RosterTable>();
  const float scores[] = {6.3f, 204.0f, kAbsentScore, 11.9f, 1000.0f, -0.0f};
  for (int i = 0; i < 600; ++i) {
    const std::int32_t number = i % 7 == 0 ? 2024000 + i : 10000 + i;
    roster->slots[roster->count++] = RosterEntry{number, scores[i % 6]};
  }
  std::string rows = "\r\n" + std::string(40, '=') + "\r\n";
  for (int m = 0; m < roster->count; ++m) {
    rows += std::string(ComposeRosterRow(roster->slots[m])) + "\r\n";
  }
  ASSERT_GT(rows.size(), 8000u);
  // The room the block has left after the separator, where the rows begin.
  for (const std::size_t room : {std::size_t{8000}, std::size_t{4000}, std::size_t{60},
                                 std::size_t{19}, std::size_t{16}, std::size_t{15},
                                 std::size_t{4}, std::size_t{3}, std::size_t{1}}) {
    SCOPED_TRACE("room for the rows " + std::to_string(room));
    const std::string filler(kBlock - 44 - room - 2, 'f');
    for (const bool full : {false, true}) {
      MemorySystem twin;
      ConnectConsole(twin);
      OpenStream(kResultUnit, "r.csv", OpenStatus::kUnknown);
      WriteRecord(kResultUnit, filler);
      if (full) twin.space = static_cast<std::int64_t>(kBlock / 2);
      StreamSink result(kResultUnit);
      try {
        WriteRosterRows(*roster, result);
        CloseStream(kResultUnit);
        EXPECT_FALSE(full);
        EXPECT_EQ(twin.files["r.csv"], filler + "\r\n" + rows);
      } catch (const RuntimeFailure& failure) {
        EXPECT_TRUE(full) << failure.message();
        EXPECT_EQ(failure.unit(), kResultUnit);
        EXPECT_EQ(std::string(failure.statement().file), "matching/roster_rows.cc");
        EXPECT_EQ(failure.statement().line, 50);
        EXPECT_EQ(twin.files["r.csv"], (filler + "\r\n" + rows).substr(0, kBlock / 2));
        CloseAllStreams();
      }
    }
  }
}

}  // namespace
}  // namespace kestravoln
